#include "modules/sound/soundplugin.h"

#include <QDir>
#include <QList>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>

namespace launcher {

namespace {

class EffectPlayer : public SoundPlayer
{
public:
    ~EffectPlayer() override { qDeleteAll(m_sounds); }

    void play(const QByteArray &wav) override
    {
        if (wav.isEmpty())
            return;
        // Sounds that have finished give back their file and effect.
        for (qsizetype i = m_sounds.size() - 1; i >= 0; --i) {
            if (!m_sounds[i]->isPlaying() && m_sounds[i]->status() != QSoundEffect::Loading) {
                delete m_sounds[i];
                m_sounds.removeAt(i);
            }
        }
        auto *effect = new QSoundEffect();
        // The effect reads from a file; the file lives as long as the effect.
        auto *file = new QTemporaryFile(QDir::tempPath() + u"/launcher-sound-XXXXXX.wav", effect);
        if (!file->open() || file->write(wav) != wav.size() || !file->flush()) {
            qWarning("sound not played: no temporary file (%s)", qPrintable(file->errorString()));
            delete effect;
            return;
        }
        effect->setSource(QUrl::fromLocalFile(file->fileName()));
        effect->setLoopCount(1);
        effect->play();
        m_sounds.append(effect);
    }

private:
    // Sounds still playing keep their file and effect alive until they finish.
    QList<QSoundEffect *> m_sounds;
};

} // namespace

SoundPlayer *SoundPlugin::createPlayer()
{
    return new EffectPlayer();
}

} // namespace launcher
