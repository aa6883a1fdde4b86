#pragma once

#include "core/plugin.h"

#include <QObject>

#include <atomic>
#include <mutex>

namespace launcher {

// Loads one of the program's own modules the first time any thread asks for it and
// hands out its interface from then on. The load runs exactly once per process, even
// when several threads ask at the same moment (the others wait for it); a missing or
// broken module stays missing for the rest of the run, so callers fall back to doing
// without it (`withoutIt` says how, for the log line).
template <class Interface> class ModuleLoader
{
public:
    // `fileBaseName`: the module's file name without suffix; `pathVariable`: the
    // environment variable that may name the module file instead. `beforeLoad`, when
    // given, runs once before the load, on the thread that loads; returning false
    // leaves the module unloaded.
    constexpr ModuleLoader(const char16_t *fileBaseName, const char *pathVariable, const char *withoutIt,
                           bool (*beforeLoad)() = nullptr)
        : m_fileBaseName(fileBaseName), m_pathVariable(pathVariable), m_withoutIt(withoutIt),
          m_beforeLoad(beforeLoad)
    {}
    ModuleLoader(const ModuleLoader &) = delete;
    ModuleLoader &operator=(const ModuleLoader &) = delete;

    // The module's interface, or nullptr when it is missing or disabled.
    Interface *get()
    {
        std::call_once(m_once, [this] {
            if (m_beforeLoad && !m_beforeLoad())
                return;
            QObject *root =
                loadProgramModule(QString::fromUtf16(m_fileBaseName), m_pathVariable, m_withoutIt);
            m_module.store(qobject_cast<Interface *>(root), std::memory_order_release);
        });
        return m_module.load(std::memory_order_acquire);
    }

    // True once the module has been loaded into the process.
    bool loaded() const { return m_module.load(std::memory_order_acquire) != nullptr; }

private:
    const char16_t *m_fileBaseName;
    const char *m_pathVariable;
    const char *m_withoutIt;
    bool (*m_beforeLoad)();
    std::once_flag m_once;
    std::atomic<Interface *> m_module{nullptr};
};

} // namespace launcher
