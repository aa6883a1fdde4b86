#include "catalogue/navstrip.h"

#include "platform/colour.h"
#include "platform/form.h"
#include "platform/widgets.h"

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

} // namespace launcher
