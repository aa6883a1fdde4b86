#include "catalogue/navstrip.h"

#include "app/app.h"
#include "platform/colour.h"
#include "platform/form.h"
#include "platform/widgets.h"

#include <QColor>
#include <QFont>
#include <QTabBar>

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

void selectNavigationEntry(Form *mainWindow, int k)
{
    if (!mainWindow || k < 0 || k >= NavigationEntryCount)
        return;
    // Every entry is written each time, so no earlier highlight can survive.
    for (int i = 0; i < NavigationEntryCount; ++i) {
        if (auto *entry = mainWindow->control<HyperLinker>(QString::fromUtf16(navigationEntries[i].caption)))
            entry->setBackgroundColor(i == k ? navigationSelectionColor() : navigationNormalColor());
    }
    auto *selected = mainWindow->control<HyperLinker>(QString::fromUtf16(navigationEntries[k].caption));
    if (auto *slider = mainWindow->control<PicBox>(QStringLiteral("滑块")); slider && selected)
        slider->move(selected->x(), slider->y());
    if (auto *tab = mainWindow->control<Tab>(QStringLiteral("选择夹1")))
        tab->setCurrentPage(k);
}

void addNavigationStrip(Form *mainWindow)
{
    const QString frame = QStringLiteral("外形框1");
    std::vector<ControlDesign> strip;
    // Separators first, so the entries they sit among stay on top of them.
    strip.push_back({QStringLiteral("分隔1"), Kind::PicBox, frame, QRect(314, 61, 2, 35), {}, 0, {}});
    strip.push_back({QStringLiteral("分隔2"), Kind::PicBox, frame, QRect(631, 61, 2, 35), {}, 0, {}});
    for (int k = 0; k < NavigationEntryCount; ++k) {
        const QString caption = QString::fromUtf16(navigationEntries[k].caption);
        strip.push_back(
            {caption,
             Kind::HyperLinker,
             frame,
             QRect(NavigationEntryStep * k, NavigationRowY, NavigationEntryWidth, NavigationEntryHeight),
             caption,
             HandCursor,
             {}});
    }
    strip.push_back({QStringLiteral("滑块"), Kind::PicBox, frame, QRect(0, 31, 65, 8), {}, 0, {}});
    mainWindow->addControls(strip);

    QFont entryFont(QStringLiteral("微软雅黑"));
    entryFont.setPixelSize(12);
    entryFont.setWeight(QFont::Normal);

    if (auto *tab = mainWindow->control<Tab>(QStringLiteral("选择夹1"))) {
        // The tab bar is never shown, but the pages' layout measures its titles. In the
        // strip's font that takes the face already loaded instead of the system's default
        // font and a second Chinese face behind it.
        tab->tabBar()->setFont(entryFont);
        for (const NavigationEntry &entry : navigationEntries)
            tab->addTab(new QWidget(tab), QString::fromUtf16(entry.pageTitle));
    }
    for (int k = 0; k < NavigationEntryCount; ++k) {
        auto *entry = mainWindow->control<HyperLinker>(QString::fromUtf16(navigationEntries[k].caption));
        entry->setFont(entryFont);
        entry->setTextColors(QColor(50, 200, 100), QColor(111, 223, 139));
        entry->setBackgroundColor(navigationNormalColor());
        // The switch happens on press, not on release.
        QObject::connect(entry, &HyperLinker::leftPressed, mainWindow,
                         [mainWindow, k] { selectNavigationEntry(mainWindow, k); });
    }
    mainWindow->control<PicBox>(QStringLiteral("滑块"))->setFillColor(QColor(38, 170, 71));
    QObject::connect(mainWindow, &Form::created, mainWindow,
                     [mainWindow] { selectNavigationEntry(mainWindow, 0); });
}

void installNavigationStrip(App &app)
{
    app.onMainWindowBuilt(addNavigationStrip);
}

} // namespace launcher
