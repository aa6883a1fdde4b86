/*
 * Hands the address, as wireUrl writes it, to the network module; without a module the probe is
 * default-constructed.
 */
#include "catalogue/probe.h"

namespace launcher {

AddressProbe probeAddress(const QString &address, const HttpClient::Options &options)
{
    NetModule *module = netModule();
    if (!module)
        return AddressProbe();
    return module->probeAddress(wireUrl(address), options);
}

} // namespace launcher
