#pragma once

#include <QByteArray>

namespace launcher {

// The settings window's click: a RIFF WAVE, PCM, 2 channels, 44,100 frames per
// second, 16 bits, 16,576 frames (about 0.38 s). Made from a formula rather than
// carried as a file; the same bytes on every call.
inline constexpr int ClickSampleRate = 44100;
inline constexpr int ClickChannels = 2;
inline constexpr int ClickBitsPerSample = 16;
inline constexpr int ClickFrames = 16576;

QByteArray clickSoundWav();

} // namespace launcher
