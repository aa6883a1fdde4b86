/*
 * Both functions ask one file-wide loader, so the loaded state they report concerns the same sound
 * module.
 */
#include "core/sound.h"

#include "core/moduleloader.h"

namespace launcher {

namespace {
constinit ModuleLoader<SoundModule> g_loader{u"launcher_sound", "LAUNCHER_SOUND_PLUGIN",
                                             "sounds are skipped"};
} // namespace

SoundModule *soundModule()
{
    return g_loader.get();
}

bool soundModuleLoaded()
{
    return g_loader.loaded();
}

} // namespace launcher
