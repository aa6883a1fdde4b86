#include "catalogue/navstrip.h"

#include "app/app.h"
#include "app/layouts.h"
#include "platform/colour.h"
#include "platform/form.h"
#include "platform/widgets.h"

#include <QColor>
#include <QFont>

namespace launcher {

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
    return {navigationEntries[std::size_t(k)].caption};
}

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
    // Every entry is written each time, so no earlier highlight can survive.
    for (int i = 0; i < NavigationEntryCount; ++i)
        strip.entries[std::size_t(i)]->setBackgroundColor(i == k ? navigationSelectionColor()
                                                                 : navigationNormalColor());
    strip.slider->move(strip.entries[std::size_t(k)]->x(), strip.slider->y());
    strip.pages->setCurrentPage(k);
}

void addNavigationStrip(Form *mainWindow)
{
    using namespace navigationStripIds;
    const QString frame = mainWindowIds::frame.str();
    std::vector<ControlDesign> strip;
    // Separators first, so the entries they sit among stay on top of them.
    strip.push_back(ControlDesign::of(leftSeparator, frame, QRect(314, 61, 2, 35)));
    strip.push_back(ControlDesign::of(rightSeparator, frame, QRect(631, 61, 2, 35)));
    for (int k = 0; k < NavigationEntryCount; ++k) {
        const ControlId<HyperLinker> entry = navigationEntryId(k);
        strip.push_back(ControlDesign::of(
            entry, frame,
            QRect(NavigationEntryStep * k, NavigationRowY, NavigationEntryWidth, NavigationEntryHeight),
            entry.str(), HandCursor));
    }
    strip.push_back(ControlDesign::of(slider, frame, QRect(0, 31, 65, 8)));
    mainWindow->addControls(strip);
    const NavigationStripControls c(*mainWindow);

    QFont entryFont(QStringLiteral("微软雅黑"));
    entryFont.setPixelSize(12);
    entryFont.setWeight(QFont::Normal);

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
    QObject::connect(mainWindow, &Form::created, mainWindow, [c] { selectNavigationEntry(c, 0); });
}

void installNavigationStrip(App &app)
{
    app.onMainWindowBuilt(addNavigationStrip);
}

} // namespace launcher
