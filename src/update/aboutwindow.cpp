#include "update/windows.h"

#include "app/app.h"
#include "launcher/version.h"
#include "platform/config.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/widgets.h"

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

FormDesign aboutWindowDesign(const QString &authorName, const QString &copyrightLine)
{
    FormDesign f;
    f.name = QStringLiteral("关于窗口");
    f.size = QSize(460, 280);
    f.flags = Borderless | Centered;
    f.title = s(u"关于");
    auto &c = f.controls;
    c.push_back({s(u"dt1"), Kind::Label, {}, QRect(0, 0, 460, 280), {}, 0, {}});
    c.push_back({s(u"dt"), Kind::Label, {}, QRect(1, 1, 458, 278), {}, 0, {}});
    c.push_back({s(u"标签"), Kind::TransLabel, {}, QRect(8, 5, 180, 24), s(u"关务"), 0, {}});
    c.push_back({s(u"关闭"), Kind::SuperBtn, {}, QRect(430, 4, 26, 26), s(u"×"), HandCursor, {}});
    c.push_back({s(u"超文本浏览框1"), Kind::HtmlViewer, {}, QRect(408, 40, 32, 32), {}, 0, {}});
    c.push_back({s(u"图片框_logo"), Kind::PicBox, {}, QRect(125, 75, 80, 80), {}, 0, {}});
    c.push_back({s(u"标签1"), Kind::TransLabel, {}, QRect(229, 86, 96, 28), authorName, 0, {}});
    c.push_back({s(u"标签2"),
                 Kind::TransLabel,
                 {},
                 QRect(204, 121, 150, 24),
                 s(u"版本：") + QString::fromUtf16(ProgramVersion),
                 0,
                 {}});
    c.push_back(
        {s(u"超级链接框1"), Kind::HyperLinker, {}, QRect(136, 190, 46, 24), s(u"软件官网"), HandCursor, {}});
    c.push_back({s(u"fgl"), Kind::Label, {}, QRect(190, 192, 1, 20), {}, 0, {}});
    c.push_back(
        {s(u"超级链接框3"), Kind::HyperLinker, {}, QRect(200, 190, 56, 24), s(u"设计师网"), HandCursor, {}});
    c.push_back({s(u"fgl1"), Kind::Label, {}, QRect(265, 192, 1, 20), {}, 0, {}});
    c.push_back(
        {s(u"超级链接框2"), Kind::HyperLinker, {}, QRect(273, 190, 55, 24), s(u"联系作者"), HandCursor, {}});
    c.push_back({s(u"标签3"), Kind::TransLabel, {}, QRect(70, 220, 325, 24), copyrightLine, 0, {}});
    return f;
}

namespace {

// A link with no address is shown as the plain text of the window, so it promises
// nothing: the arrow cursor, no link colour, and pressing it does nothing.
void showAsPlainText(HyperLinker *link, const QColor &textColour)
{
    link->setCursor(Qt::ArrowCursor);
    link->setTextColors(textColour, textColour);
    QFont font = link->font();
    font.setUnderline(false);
    link->setFont(font);
}

} // namespace

Form *createAboutWindow(App &app, QWidget *owner)
{
    const Config &config = app.config();
    auto *form = new Form(
        aboutWindowDesign(settings::aboutAuthorName.in(config), settings::aboutCopyright.in(config)), owner);
    const QColor textColour =
        form->control<TransLabel>(s(u"标签3"))->palette().color(QPalette::Active, QPalette::WindowText);
    auto *viewer = form->control<HtmlViewer>(s(u"超文本浏览框1"));
    struct Link
    {
        const char16_t *name;
        const TextSetting &address;
        bool inWindow; // the designers' site opens in the window's own small browser box
    };
    static const Link links[] = {
        {u"超级链接框1", settings::aboutSoftwareSite, false},
        {u"超级链接框2", settings::aboutAuthorChat, false},
        {u"超级链接框3", settings::aboutDesignersSite, true},
    };
    for (const Link &l : links) {
        auto *link = form->control<HyperLinker>(s(l.name));
        const QString address = l.address.in(config).trimmed();
        if (address.isEmpty()) {
            showAsPlainText(link, textColour);
            continue;
        }
        if (l.inWindow)
            QObject::connect(link, &HyperLinker::leftPressed, form,
                             [viewer, address] { viewer->setUrl(address); });
        else
            QObject::connect(link, &HyperLinker::leftPressed, form,
                             [&app, address] { app.services().openAddress(address); });
    }
    QObject::connect(form->control<SuperBtn>(s(u"关闭")), &QPushButton::clicked, form, &Form::destroyWindow);
    QObject::connect(form, &Form::willBeDestroyed, form, [&app] { app.restoreMainWindow(); });
    return form;
}

} // namespace launcher
