#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace launcher {

struct CatalogueEntry;

// How a catalogue tile looks: a rounded square in a colour with a short text, or an
// empty slot. Drawn at the size and pixel ratio asked for, so it stays sharp on any
// screen.
struct TileLook
{
    QString text;      // empty: an empty slot
    QColor background; // of a filled tile
    QColor foreground; // of its text
};

TileLook catalogueTileLook(const CatalogueEntry &entry);
QIcon tileIcon(const TileLook &look);

} // namespace launcher
