/*
 * Declares the Qt plugin that hands out SoundPlayer objects through the SoundModule interface.
 */
#pragma once

#include "core/sound.h"

#include <QObject>

namespace launcher {

class SoundPlugin : public QObject, public SoundModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LAUNCHER_SOUND_IID)
    Q_INTERFACES(launcher::SoundModule)
public:
    SoundPlayer *createPlayer() override;
};

} // namespace launcher
