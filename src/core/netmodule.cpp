/*
 * Holds the process's one loader of the network module and passes requests on to it; the wait at
 * the program's end first asks whether the module was loaded, so shutting down never loads it.
 */
#include "core/netmodule.h"

#include "core/moduleloader.h"

namespace launcher {

namespace {
constinit ModuleLoader<NetModule> g_loader{u"launcher_net", "LAUNCHER_NET_PLUGIN",
                                           "no network, downloads or signature checks"};
} // namespace

NetModule *netModule()
{
    return g_loader.get();
}

bool netModuleLoaded()
{
    return g_loader.loaded();
}

void waitForStoppedDownloads(int timeoutMs)
{
    if (!netModuleLoaded())
        return;
    if (NetModule *module = netModule(); module && !module->waitForStoppedDownloads(timeoutMs))
        qWarning("downloads: a stopped download was still running after %d ms at the program's end",
                 timeoutMs);
}

} // namespace launcher
