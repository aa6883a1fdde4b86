#include "modules/sound/soundplugin.h"

#include <QList>
#include <QtEndian>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mmsystem.h>

#include <cstring>
#include <memory>

namespace launcher {

namespace {

// The format and the samples of a RIFF WAVE file, as waveOut takes them.
struct Wave
{
    QByteArray format; // WAVEFORMATEX or larger, at least 18 bytes
    QByteArray samples;
};

// Walks the file's chunks; false when it is no WAVE file with a format and samples.
bool parseWave(const QByteArray &wav, Wave &out)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return false;
    qsizetype pos = 12;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + pos + 4);
        const qsizetype body = pos + 8;
        if (size > quint32(wav.size() - body))
            return false;
        if (id == "fmt ") {
            if (size < 16)
                return false;
            out.format = wav.mid(body, qsizetype(size));
            // waveOutOpen reads cbSize: a plain 16-byte PCM header gets a zero one.
            if (out.format.size() < qsizetype(sizeof(WAVEFORMATEX)))
                out.format.append(QByteArray(qsizetype(sizeof(WAVEFORMATEX)) - out.format.size(), '\0'));
        } else if (id == "data") {
            out.samples = wav.mid(body, qsizetype(size));
        }
        pos = body + qsizetype(size) + qsizetype(size & 1);
    }
    return !out.format.isEmpty() && !out.samples.isEmpty();
}

// One sound on its own waveOut device, so that sounds overlap. The device keeps reading
// the samples until the header says it is done.
class Voice
{
public:
    ~Voice()
    {
        if (!m_device)
            return;
        waveOutReset(m_device);
        if (m_prepared)
            waveOutUnprepareHeader(m_device, &m_header, sizeof(m_header));
        waveOutClose(m_device);
    }

    bool start(Wave wave)
    {
        m_wave = std::move(wave);
        const auto *format = reinterpret_cast<const WAVEFORMATEX *>(m_wave.format.constData());
        MMRESULT result = waveOutOpen(&m_device, WAVE_MAPPER, format, 0, 0, CALLBACK_NULL);
        if (result != MMSYSERR_NOERROR) {
            m_device = nullptr;
            qWarning("sound not played: no audio device takes this format (waveOutOpen %u)",
                     unsigned(result));
            return false;
        }
        std::memset(&m_header, 0, sizeof(m_header));
        m_header.lpData = m_wave.samples.data();
        m_header.dwBufferLength = DWORD(m_wave.samples.size());
        result = waveOutPrepareHeader(m_device, &m_header, sizeof(m_header));
        m_prepared = result == MMSYSERR_NOERROR;
        if (m_prepared)
            result = waveOutWrite(m_device, &m_header, sizeof(m_header));
        if (result != MMSYSERR_NOERROR) {
            qWarning("sound not played: the audio device refused it (%u)", unsigned(result));
            return false;
        }
        return true;
    }

    bool finished() const { return !m_device || (m_header.dwFlags & WHDR_DONE) != 0; }

private:
    Wave m_wave;
    HWAVEOUT m_device = nullptr;
    WAVEHDR m_header{};
    bool m_prepared = false;
};

class WaveOutPlayer : public SoundPlayer
{
public:
    ~WaveOutPlayer() override { qDeleteAll(m_voices); }

    void play(const QByteArray &wav) override
    {
        if (wav.isEmpty())
            return;
        // Voices that have finished give back their device and samples.
        for (qsizetype i = m_voices.size() - 1; i >= 0; --i) {
            if (m_voices[i]->finished()) {
                delete m_voices[i];
                m_voices.removeAt(i);
            }
        }
        Wave wave;
        if (!parseWave(wav, wave)) {
            qWarning("sound not played: not a WAVE file with a format and samples");
            return;
        }
        auto voice = std::make_unique<Voice>();
        if (voice->start(std::move(wave)))
            m_voices.append(voice.release());
    }

private:
    QList<Voice *> m_voices;
};

} // namespace

SoundPlayer *SoundPlugin::createPlayer()
{
    return new WaveOutPlayer();
}

} // namespace launcher
