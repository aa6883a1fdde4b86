#pragma once

#include <QColor>

namespace launcher {

// Colours are packed as red + green * 256 + blue * 65536, as the program stores them.
constexpr int packRgb(int red, int green, int blue)
{
    return red + green * 256 + blue * 65536;
}

inline QColor unpackRgb(int packed)
{
    return QColor(packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff);
}

} // namespace launcher
