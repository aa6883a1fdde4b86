#include "update/windows.h"

#include "core/config.h"
#include "core/services.h"
#include "core/settings.h"
#include "frame/app.h"
#include "launcher/version.h"
#include "toolkit/widgets.h"

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

AboutWindowControls::AboutWindowControls(const Form &form)
    : close(form.get(aboutWindowIds::close)), browser(form.get(aboutWindowIds::browser)),
      softwareSite(form.get(aboutWindowIds::softwareSite)),
      designersSite(form.get(aboutWindowIds::designersSite)),
      authorChat(form.get(aboutWindowIds::authorChat)), copyright(form.get(aboutWindowIds::copyright))
{}

FormDesign aboutWindowDesign(const QString &authorName, const QString &copyrightLine)
{
    using namespace aboutWindowIds;
    FormDesign f;
    f.name = QStringLiteral("关于窗口");
    f.size = QSize(460, 280);
    f.flags = Borderless | Centered;
    f.title = s(u"关于");
    f.controls = {
        ControlDesign::of(border, {}, QRect(0, 0, 460, 280)),
        ControlDesign::of(background, {}, QRect(1, 1, 458, 278)),
        ControlDesign::of(title, {}, QRect(8, 5, 180, 24), s(u"关务")),
        ControlDesign::of(close, {}, QRect(430, 4, 26, 26), s(u"×"), HandCursor),
        ControlDesign::of(browser, {}, QRect(408, 40, 32, 32)),
        ControlDesign::of(logo, {}, QRect(125, 75, 80, 80)),
        ControlDesign::of(author, {}, QRect(229, 86, 96, 28), authorName),
        ControlDesign::of(version, {}, QRect(204, 121, 150, 24),
                          s(u"版本：") + QString::fromUtf16(ProgramVersion)),
        ControlDesign::of(softwareSite, {}, QRect(136, 190, 46, 24), s(u"软件官网"), HandCursor),
        ControlDesign::of(firstSeparator, {}, QRect(190, 192, 1, 20)),
        ControlDesign::of(designersSite, {}, QRect(200, 190, 56, 24), s(u"设计师网"), HandCursor),
        ControlDesign::of(secondSeparator, {}, QRect(265, 192, 1, 20)),
        ControlDesign::of(authorChat, {}, QRect(273, 190, 55, 24), s(u"联系作者"), HandCursor),
        ControlDesign::of(copyright, {}, QRect(70, 220, 325, 24), copyrightLine),
    };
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
    const AboutWindowControls c(*form);
    const QColor textColour = c.copyright->palette().color(QPalette::Active, QPalette::WindowText);
    auto *viewer = c.browser;
    struct Link
    {
        HyperLinker *link;
        const TextSetting &address;
        bool inWindow; // the designers' site opens in the window's own small browser box
    };
    const Link links[] = {
        {c.softwareSite, settings::aboutSoftwareSite, false},
        {c.authorChat, settings::aboutAuthorChat, false},
        {c.designersSite, settings::aboutDesignersSite, true},
    };
    for (const Link &l : links) {
        auto *link = l.link;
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
    QObject::connect(c.close, &QPushButton::clicked, form, &Form::destroyWindow);
    QObject::connect(form, &Form::willBeDestroyed, form, [&app] { app.restoreMainWindow(); });
    return form;
}

} // namespace launcher
