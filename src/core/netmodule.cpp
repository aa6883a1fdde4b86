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

} // namespace launcher
