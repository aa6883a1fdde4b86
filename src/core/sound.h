#pragma once

#include <QByteArray>
#include <QtPlugin>

namespace launcher {

// Plays WAV sounds. Sounds overlap; each keeps what it needs until it has finished,
// and destroying the player stops them and gives everything back.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QByteArray &wav) = 0;
};

// Interface of the separately loaded sound module (the only part of the program that
// links the multimedia library, which costs start-up time and memory otherwise).
class SoundModule
{
public:
    virtual ~SoundModule() = default;
    virtual SoundPlayer *createPlayer() = 0;
};

// The module, loaded on the first call; nullptr when it is missing (a log line says
// why), in which case sounds are skipped.
SoundModule *soundModule();
// True once the module has been loaded into the process.
bool soundModuleLoaded();

} // namespace launcher

#define LAUNCHER_SOUND_IID "launcher.SoundModule/1"
Q_DECLARE_INTERFACE(launcher::SoundModule, LAUNCHER_SOUND_IID)
