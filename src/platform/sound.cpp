/*
 * Loads the sound module at the first request and shares it afterwards; soundModuleLoaded() never
 * triggers loading.
 */
#include "platform/sound.h"

#include "platform/plugin.h"

#include <QObject>
#include <QString>

namespace launcher {

namespace {
bool g_tried = false;
SoundModule *g_module = nullptr;
} // namespace

SoundModule *soundModule()
{
    // A failed load is remembered too, so it is not tried again.
    if (g_tried)
        return g_module;
    g_tried = true;
    g_module = qobject_cast<SoundModule *>(
        loadProgramModule(QStringLiteral("launcher_sound"), "LAUNCHER_SOUND_PLUGIN"));
    return g_module;
}

bool soundModuleLoaded()
{
    return g_module != nullptr;
}

} // namespace launcher
