/*
 * Builds the row of page entries in the main window, with its slider, separators and empty pages,
 * and moves the keyboard focus between the entries and the controls on the pages. A press on an
 * entry, or a key that leads to one along the strip, ends in selectNavigationEntry, which changes
 * highlight, tab stop, slider and page together. NavigationStrip is an event filter on the entries
 * and on the page controls registered with it, and finds a key's target from the current page and
 * the controls' positions. One number serves as table row, entry and page.
 */
#include "catalogue/navstrip.h"

#include "frame/app.h"
#include "frame/layouts.h"
#include "toolkit/colour.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QKeyEvent>

#include <algorithm>

namespace launcher {

// The order of the rows is the order of the pages. Captions must differ from each other because
// they name the controls; a page title is free to differ from its caption, as in the row 数据设计.
const std::array<NavigationEntry, NavigationEntryCount> navigationEntries = {{
    {u"常用软件", u"常用软件"},
    {u"Adobe软件", u"Adobe软件"},
    {u"办公软件", u"办公软件"},
    {u"CAD软件", u"CAD 软件"},
    {u"平面设计", u"平面设计"},
    {u"三维设计", u"三维设计"},
    {u"影视动画", u"影视动画"},
    {u"建筑设计", u"建筑设计"},
    {u"机械设计", u"机械设计"},
    {u"电子电路", u"电子电路"},
    {u"数据设计", u"数据分析"},
    {u"系统软件", u"系统软件"},
    {u"岚杉软件", u"岚杉软件"},
}};

int navigationSelectionColor()
{
    return packRgb(170, 240, 190);
}

int navigationNormalColor()
{
    return packRgb(255, 255, 255);
}

ControlId<HyperLinker> navigationEntryId(int k)
{
    // No range check here: k has to be from 0 to 12.
    return {navigationEntries[std::size_t(k)].caption};
}

// The controls are looked up by name, so they must have been added to the window before. The
// struct holds plain pointers and owns none of them.
NavigationStripControls::NavigationStripControls(const Form &mainWindow)
    : slider(mainWindow.get(navigationStripIds::slider)), pages(mainWindow.get(mainWindowIds::pages))
{
    for (int k = 0; k < NavigationEntryCount; ++k)
        entries[std::size_t(k)] = mainWindow.get(navigationEntryId(k));
}

void selectNavigationEntry(const NavigationStripControls &strip, int k)
{
    if (k < 0 || k >= NavigationEntryCount)
        return;
    // Every entry is written each time, so no earlier highlight can survive. Tab stops
    // at the selected entry alone; the arrow keys reach the others.
    for (int i = 0; i < NavigationEntryCount; ++i) {
        HyperLinker *entry = strip.entries[std::size_t(i)];
        entry->setBackgroundColor(i == k ? navigationSelectionColor() : navigationNormalColor());
        entry->setFocusPolicy(i == k ? Qt::TabFocus : Qt::NoFocus);
    }
    // Only x follows the entry. Entry 3 is designed at 3 * 72 = 216, so the slider goes to 216 and
    // keeps its height in the window.
    strip.slider->move(strip.entries[std::size_t(k)]->x(), strip.slider->y());
    strip.pages->setCurrentPage(k);
}

namespace {

// The controls of a page that the keyboard reaches, in reading order: row by row, left
// to right.
QList<QWidget *> keyboardStops(const QWidget *page)
{
    QList<QWidget *> stops;
    // Only buttons placed directly on the page are found, and they come in the order of the child
    // list, hence the sort below.
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (b->focusPolicy() != Qt::NoFocus)
            stops << b;
    }
    // A row is one exact y: two buttons a single pixel apart in height count as two rows.
    std::stable_sort(stops.begin(), stops.end(), [](const QWidget *a, const QWidget *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return stops;
}

QList<QWidget *> usableStops(const QWidget *page)
{
    QList<QWidget *> stops = keyboardStops(page);
    // isVisible() is false for the controls of a page that is not on show, so such a page gives an
    // empty list. addPageToKeyboardOrder therefore works from keyboardStops.
    stops.removeIf([](const QWidget *w) { return !w->isVisible() || !w->isEnabled(); });
    return stops;
}

// The entry of the row above (below) the given one that lies nearest to it across.
QWidget *besideInColumn(const QList<QWidget *> &stops, const QWidget *from, bool up)
{
    // The first pass finds the row: the greatest y above the control, or the smallest below it.
    // With rows at 10, 90 and 170 and the control at 90, up gives 10 and down gives 170. As -1
    // means no row, the controls must lie at y 0 or more.
    int row = -1;
    for (const QWidget *w : stops) {
        if (up ? w->y() < from->y() && w->y() > row : w->y() > from->y() && (row < 0 || w->y() < row))
            row = w->y();
    }
    QWidget *best = nullptr;
    for (QWidget *w : stops) {
        if (row < 0 || w->y() != row)
            continue;
        // Middles are compared, so buttons of different widths still line up. The comparison is
        // strict, so on a tie the one further left stays.
        if (!best || std::abs(w->geometry().center().x() - from->geometry().center().x()) <
                         std::abs(best->geometry().center().x() - from->geometry().center().x()))
            best = w;
    }
    return best;
}

void focusByKeyboard(QWidget *w)
{
    // Null is accepted, so callers can pass on the result of a search as it is.
    if (w)
        w->setFocus(Qt::TabFocusReason);
}

} // namespace

NavigationStrip::NavigationStrip(Form *mainWindow, const NavigationStripControls &controls)
    : QObject(mainWindow), m_strip(controls)
{}

void NavigationStrip::watchEntry(HyperLinker *entry)
{
    entry->installEventFilter(this);
}

void NavigationStrip::watchPageStop(QWidget *stop)
{
    stop->installEventFilter(this);
}

bool NavigationStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is left out of the test because arrow keys can carry it. With a real
    // modifier the key goes on to the control.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // The cast relies on watchEntry and watchPageStop, which put the filter on widgets only.
    auto *w = static_cast<QWidget *>(watched);
    const auto &entries = m_strip.entries;
    const auto inStrip = std::find(entries.cbegin(), entries.cend(), w);
    if (inStrip != entries.cend())
        return stripKey(int(inStrip - entries.cbegin()), key->key());
    return pageKey(w, key->key());
}

QWidget *NavigationStrip::currentPage() const
{
    return m_strip.pages->currentWidget();
}

HyperLinker *NavigationStrip::selectedEntry() const
{
    const int k = m_strip.pages->currentPage();
    // A page number without an entry gives null, and focusByKeyboard then leaves the focus where
    // it is.
    return k >= 0 && k < NavigationEntryCount ? m_strip.entries[std::size_t(k)] : nullptr;
}

bool NavigationStrip::stripKey(int k, int key)
{
    int to = -1;
    switch (key) {
    case Qt::Key_Left:
        // Adding the count keeps the sum from going negative: from entry 0, (0 + 13 - 1) % 13 is
        // 12, the last entry.
        to = (k + NavigationEntryCount - 1) % NavigationEntryCount;
        break;
    case Qt::Key_Right:
        to = (k + 1) % NavigationEntryCount;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = NavigationEntryCount - 1;
        break;
    case Qt::Key_Down:
        if (QWidget *page = currentPage()) {
            const QList<QWidget *> stops = usableStops(page);
            if (!stops.isEmpty())
                focusByKeyboard(stops.first());
        }
        // Down is used up even if the page has nothing to take the focus, so the entry itself does
        // not get the key.
        return true;
    default:
        return false;
    }
    // Selected before it is focused, so the entry that receives the focus is already the strip's
    // one tab stop. Each step along the strip also shows that entry's page.
    selectNavigationEntry(m_strip, to);
    focusByKeyboard(m_strip.entries[std::size_t(to)]);
    return true;
}

bool NavigationStrip::pageKey(QWidget *from, int key)
{
    const QList<QWidget *> stops = usableStops(from->parentWidget());
    const qsizetype at = stops.indexOf(from);
    // A control that is not among the usable stops keeps its key.
    if (at < 0)
        return false;
    switch (key) {
    case Qt::Key_Left:
        // Left and Right follow the reading order, so Right at the end of a row goes to the start
        // of the next. Unlike on the strip there is no wrap: at the first and last stop the key is
        // used up and the focus stays.
        if (at > 0)
            focusByKeyboard(stops[at - 1]);
        return true;
    case Qt::Key_Right:
        if (at + 1 < stops.size())
            focusByKeyboard(stops[at + 1]);
        return true;
    case Qt::Key_Up:
        if (QWidget *above = besideInColumn(stops, from, true))
            focusByKeyboard(above);
        else
            focusByKeyboard(selectedEntry());
        return true;
    case Qt::Key_Down:
        // Below the last row the search gives null and the focus stays.
        focusByKeyboard(besideInColumn(stops, from, false));
        return true;
    default:
        return false;
    }
}

void addPageToKeyboardOrder(Form *mainWindow, NavigationStrip *strip, QWidget *page)
{
    if (!mainWindow || !page)
        return;
    // After the strip where there is one, else after the title strip's buttons.
    QWidget *before = strip ? static_cast<QWidget *>(strip->controls().entries.back())
                            : mainWindow->get(mainWindowIds::close);
    // Qt orders only controls that take the focus; the last strip entry takes it only
    // while it is selected.
    QWidget *const anchor = before;
    const Qt::FocusPolicy anchorPolicy = anchor->focusPolicy();
    anchor->setFocusPolicy(Qt::TabFocus);
    for (QWidget *stop : keyboardStops(page)) {
        // setTabOrder puts stop directly behind before, and what followed there moves back. A page
        // added later thus comes ahead of the pages added earlier.
        QWidget::setTabOrder(before, stop);
        before = stop;
        if (strip)
            strip->watchPageStop(stop);
    }
    // Without this the last entry would stay a tab stop beside the selected one.
    anchor->setFocusPolicy(anchorPolicy);
}

NavigationStrip *addNavigationStrip(Form *mainWindow)
{
    using namespace navigationStripIds;
    const QString frame = mainWindowIds::frame.str();
    std::vector<ControlDesign> strip;
    // Separators first, so the entries they sit among stay on top of them.
    strip.push_back(ControlDesign::of(leftSeparator, frame, QRect(314, 61, 2, 35)));
    strip.push_back(ControlDesign::of(rightSeparator, frame, QRect(631, 61, 2, 35)));
    for (int k = 0; k < NavigationEntryCount; ++k) {
        const ControlId<HyperLinker> entry = navigationEntryId(k);
        // Entries are 65 wide and start 72 apart, which leaves 7 between them; the last one spans
        // 864 to 929.
        strip.push_back(ControlDesign::of(
            entry, frame,
            QRect(NavigationEntryStep * k, NavigationRowY, NavigationEntryWidth, NavigationEntryHeight),
            entry.str(), HandCursor));
    }
    // Covers y 31 to 39, just above the entries' row at 40.
    strip.push_back(ControlDesign::of(slider, frame, QRect(0, 31, 65, 8)));
    mainWindow->addControls(strip);
    // Only possible now that addControls has created what the constructor looks up.
    const NavigationStripControls c(*mainWindow);

    QFont entryFont(QStringLiteral("微软雅黑"));
    entryFont.setPixelSize(12);
    entryFont.setWeight(QFont::Normal);

    // The tab must have no pages yet, or page k would no longer belong to entry k.
    for (const NavigationEntry &entry : navigationEntries)
        c.pages->addTab(new QWidget(c.pages), QString::fromUtf16(entry.pageTitle));
    for (int k = 0; k < NavigationEntryCount; ++k) {
        HyperLinker *entry = c.entries[std::size_t(k)];
        entry->setFont(entryFont);
        entry->setTextColors(QColor(50, 200, 100), QColor(111, 223, 139));
        entry->setBackgroundColor(navigationNormalColor());
        // The switch happens on press, not on release.
        QObject::connect(entry, &HyperLinker::leftPressed, mainWindow,
                         [c, k] { selectNavigationEntry(c, k); });
    }
    c.slider->setFillColor(QColor(38, 170, 71));
    auto *keys = new NavigationStrip(mainWindow, c);
    QWidget *before = mainWindow->get(mainWindowIds::close);
    for (HyperLinker *entry : c.entries) {
        keys->watchEntry(entry);
        QWidget::setTabOrder(before, entry);
        before = entry;
    }
    // Until the window is created every entry has the normal colour. The lambda copies the control
    // pointers, and the window as context ends the connection with it.
    QObject::connect(mainWindow, &Form::created, mainWindow, [c] { selectNavigationEntry(c, 0); });
    return keys;
}

void installNavigationStrip(App &app)
{
    // The returned pointer can be dropped, because the window owns the strip as its parent.
    app.onMainWindowBuilt([](Form *mainWindow) { addNavigationStrip(mainWindow); });
}

} // namespace launcher
