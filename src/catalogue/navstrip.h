#pragma once

#include <QString>

#include <array>

namespace launcher {

class Form;

struct NavigationEntry
{
    const char16_t *caption; // also the control's name
    const char16_t *pageTitle;
};

inline constexpr int NavigationEntryCount = 13;
extern const std::array<NavigationEntry, NavigationEntryCount> navigationEntries;

inline constexpr int NavigationEntryWidth = 65;
inline constexpr int NavigationEntryHeight = 35;
inline constexpr int NavigationEntryStep = 72;
inline constexpr int NavigationRowY = 40;

int navigationSelectionColor(); // RGB(170,240,190), packed
int navigationNormalColor();    // white, packed

// Highlights entry k, moves the slider over it and shows page k of 选择夹1.
void selectNavigationEntry(Form *mainWindow, int k);

} // namespace launcher
