#include "platform/netmodule.h"

#include "platform/plugin.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>

namespace launcher {

namespace {
std::atomic<NetModule *> g_module{nullptr};
} // namespace

NetModule *netModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QObject *root = loadProgramModule(QStringLiteral("launcher_net"), "LAUNCHER_NET_PLUGIN");
        // Loaded on a worker thread, the module's object would belong to a thread that
        // ends; it belongs to the program's main thread like every other module.
        if (root && QCoreApplication::instance() && root->thread() != QCoreApplication::instance()->thread())
            root->moveToThread(QCoreApplication::instance()->thread());
        g_module.store(qobject_cast<NetModule *>(root));
    });
    return g_module.load();
}

bool netModuleLoaded()
{
    return g_module.load() != nullptr;
}

} // namespace launcher
