#pragma once

#include "toolkit/form.h"

#include <QObject>
#include <QString>

#include <array>

namespace launcher {

class App;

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

// The controls the strip adds to the main window's outer panel.
namespace navigationStripIds {
inline constexpr ControlId<PicBox> leftSeparator{u"分隔1"};
inline constexpr ControlId<PicBox> rightSeparator{u"分隔2"};
inline constexpr ControlId<PicBox> slider{u"滑块"};
} // namespace navigationStripIds

// Entry k's control: its name is its caption.
ControlId<HyperLinker> navigationEntryId(int k);

// The strip's controls in a main window that has it, with the pages they switch.
struct NavigationStripControls
{
    explicit NavigationStripControls(const Form &mainWindow);
    std::array<HyperLinker *, NavigationEntryCount> entries;
    PicBox *slider;
    Tab *pages;
};

// Highlights entry k, moves the slider over it and shows page k of 选择夹1.
void selectNavigationEntry(const NavigationStripControls &strip, int k);

// The strip of a main window, a child of it: its controls and the arrow keys on its
// entries and on the pages' entries put into the keyboard order.
class NavigationStrip : public QObject
{
    Q_OBJECT
public:
    NavigationStrip(Form *mainWindow, const NavigationStripControls &controls);
    const NavigationStripControls &controls() const { return m_strip; }

    void watchEntry(HyperLinker *entry);
    void watchPageStop(QWidget *stop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *currentPage() const;
    HyperLinker *selectedEntry() const;
    bool stripKey(int k, int key);
    bool pageKey(QWidget *from, int key);

    NavigationStripControls m_strip;
};

// The keyboard in the main window: the title strip's buttons, then the strip as one
// stop of the Tab order (its selected entry), then the current page's entries that do
// something, in reading order, then the slogan. On the strip Left and Right (Home,
// End) select the entry beside (the first, the last) and Down goes to the page; on a
// page the arrow keys move through its entries (Up from the first row goes back to
// the strip). Space or Enter presses what has the focus.
// Puts a page's entries into that order once the page has been built; after the
// title strip's buttons in a main window without strip (nullptr).
void addPageToKeyboardOrder(Form *mainWindow, NavigationStrip *strip, QWidget *page);

// Puts the strip into a built main window: the separators, one entry per page, the
// slider, and the (empty) pages of 选择夹1 with their titles. A press on an entry
// selects it; page 0 is selected when the window is created.
NavigationStrip *addNavigationStrip(Form *mainWindow);
// Has the program's main window get the strip once it is built.
void installNavigationStrip(App &app);

} // namespace launcher
