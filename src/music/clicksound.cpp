#include "music/clicksound.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace launcher {

namespace {

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// One sample of the click at time t (seconds), in -1..1: a bright tick that dies
// within a few milliseconds over a short, soft knock; a 1 ms rise keeps the
// start from popping.
double clickSample(double t)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    const double rise = std::min(1.0, t / 0.001);
    const double tick =
        (0.55 * std::sin(twoPi * 2400.0 * t) + 0.25 * std::sin(twoPi * 3700.0 * t)) * std::exp(-t / 0.006);
    const double knock = 0.3 * std::sin(twoPi * 190.0 * t) * std::exp(-t / 0.025);
    return rise * (tick + knock);
}

} // namespace

QByteArray clickSoundWav()
{
    constexpr int blockAlign = ClickChannels * ClickBitsPerSample / 8;
    constexpr quint32 dataSize = quint32(ClickFrames) * blockAlign;

    QByteArray wav;
    wav.reserve(44 + int(dataSize));
    wav.append("RIFF", 4);
    putU32(wav, 36 + dataSize);
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    putU32(wav, 16);
    putU16(wav, 1); // PCM
    putU16(wav, ClickChannels);
    putU32(wav, ClickSampleRate);
    putU32(wav, quint32(ClickSampleRate) * blockAlign);
    putU16(wav, blockAlign);
    putU16(wav, ClickBitsPerSample);
    wav.append("data", 4);
    putU32(wav, dataSize);

    for (int frame = 0; frame < ClickFrames; ++frame) {
        const double value = clickSample(double(frame) / ClickSampleRate);
        const auto sample = qint16(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
        for (int channel = 0; channel < ClickChannels; ++channel)
            putU16(wav, quint16(sample));
    }
    return wav;
}

} // namespace launcher
