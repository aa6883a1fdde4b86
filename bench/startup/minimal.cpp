// The floor for start-up: an empty 950x650 Qt widgets window that ends on its first paint
// (unless BENCH_KEEP_OPEN is set).
// Built a second time with BENCH_WITH_CAPTIONS, it also shows the Chinese captions the
// launcher's first frame cannot do without (title, navigation strip, slogan), in the same
// font and nothing else: how much of start-up goes to the CJK font rather than the program.
// Built a third time with BENCH_WITH_PAGE as well, it also shows the rest of what the
// launcher's first frame shows: the first catalogue page's 18 tiles (drawn by the
// launcher's own tile code) with their captions, as plain buttons and labels. That is the
// floor for the launcher's content; what the launcher takes beyond it is its own making.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#ifdef BENCH_WITH_PAGE
#include "catalogue/catalogue.h"
#include "catalogue/tileicon.h"

#include <QPushButton>
#endif

#include <cstdio>

namespace {
class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_done)
            return;
        m_done = true;
        QTimer::singleShot(0, [] {
            std::printf("painted\n");
            std::fflush(stdout);
            // The memory profile reads the window's mappings after its first paint.
            if (!qEnvironmentVariableIsSet("BENCH_KEEP_OPEN"))
                QCoreApplication::exit(0);
        });
    }

private:
    bool m_done = false;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(950, 650);
#ifdef BENCH_WITH_CAPTIONS
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    const char16_t *texts[] = {u"软件助手", u"设置",      u" 让心情不在檬溪，为软件而生！",
                               u"常用软件", u"Adobe软件", u"办公软件",
                               u"CAD软件",  u"平面设计",  u"三维设计",
                               u"影视动画", u"建筑设计",  u"机械设计",
                               u"电子电路", u"数据设计",  u"系统软件",
                               u"岚杉软件"};
    int x = 10;
    int y = 10;
    for (const char16_t *text : texts) {
        auto *label = new QLabel(QString::fromUtf16(text), &window);
        label->setFont(font);
        label->move(x, y);
        x += 70;
        if (x > 880) {
            x = 10;
            y += 30;
        }
    }
#endif
#ifdef BENCH_WITH_PAGE
    // Where the launcher's page area lies in its window.
    const QPoint page(4, 75);
    for (const launcher::CatalogueEntry &entry : launcher::catalogueEntries()) {
        if (entry.page != 0)
            continue;
        const QRect rect = launcher::catalogueButtonRect(entry).translated(page);
        auto *button = new QPushButton(&window);
        button->setGeometry(rect);
        button->setFlat(true);
        button->setIcon(launcher::tileIcon(launcher::catalogueTileLook(entry)));
        const int margin = rect.width() / 16;
        button->setIconSize(rect.size() - QSize(2 * margin, 2 * margin));
    }
    for (const launcher::CatalogueEntry &entry : launcher::catalogueEntries()) {
        if (entry.page != 0 || !entry.caption)
            continue;
        auto *label = new QLabel(QString::fromUtf16(entry.caption), &window);
        label->setGeometry(launcher::catalogueCaptionRect(entry).translated(page));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
    }
#endif
    window.show();
    return QApplication::exec();
}
