/*
 * Lays out the about window and wires its links to addresses from the configuration. The
 * constructor builds the form from the design, looks up its controls, then passes three links
 * through offerLink(), which connects a link or turns it into plain text. Two links open through
 * the app's services and the third loads in the window's browser box. Destroying the window brings
 * the main window back.
 */
#include "update/menuwindows.h"

#include "core/config.h"
#include "core/services.h"
#include "core/settings.h"
#include "frame/app.h"
#include "launcher/version.h"
#include "toolkit/widgets.h"

using namespace Qt::StringLiterals;

namespace launcher {

// Looks the controls up by id, so the form must already have been built from a design that holds
// these ids.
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
    f.title = u"关于"_s;
    // The background lies one pixel inside the border on every side (1 + 458 = 459 of 460 across),
    // which leaves a one-pixel edge.
    f.controls = {
        ControlDesign::of(border, {}, QRect(0, 0, 460, 280)),
        ControlDesign::of(background, {}, QRect(1, 1, 458, 278)),
        ControlDesign::of(title, {}, QRect(8, 5, 180, 24), u"关务"_s),
        ControlDesign::of(close, {}, QRect(430, 4, 26, 26), u"×"_s, HandCursor),
        ControlDesign::of(browser, {}, QRect(408, 40, 32, 32)),
        ControlDesign::of(logo, {}, QRect(125, 75, 80, 80)),
        ControlDesign::of(author, {}, QRect(229, 86, 96, 28), authorName),
        ControlDesign::of(version, {}, QRect(204, 121, 150, 24),
                          u"版本："_s + QString::fromUtf16(ProgramVersion)),
        ControlDesign::of(softwareSite, {}, QRect(136, 190, 46, 24), u"软件官网"_s, HandCursor),
        ControlDesign::of(firstSeparator, {}, QRect(190, 192, 1, 20)),
        ControlDesign::of(designersSite, {}, QRect(200, 190, 56, 24), u"设计师网"_s, HandCursor),
        ControlDesign::of(secondSeparator, {}, QRect(265, 192, 1, 20)),
        ControlDesign::of(authorChat, {}, QRect(273, 190, 55, 24), u"联系作者"_s, HandCursor),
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
    // The same colour for both states keeps the text from changing under the mouse.
    link->setTextColors(textColour, textColour);
    QFont font = link->font();
    font.setUnderline(false);
    link->setFont(font);
}

} // namespace

AboutWindow::AboutWindow(App &app, QWidget *owner)
    : Form(aboutWindowDesign(settings::aboutAuthorName.in(app.config()),
                             settings::aboutCopyright.in(app.config())),
           owner),
      m_app(app), m_controls(*this)
{
    // offerLink() uses m_app and m_controls, so both have to be set before the calls below. The
    // addresses it returns are kept for the handlers, which run later, on a press.
    const AboutWindowControls &c = m_controls;
    m_softwareSite = offerLink(c.softwareSite, settings::aboutSoftwareSite, &AboutWindow::openSoftwareSite);
    m_authorChat = offerLink(c.authorChat, settings::aboutAuthorChat, &AboutWindow::openAuthorChat);
    m_designersSite =
        offerLink(c.designersSite, settings::aboutDesignersSite, &AboutWindow::showDesignersSite);
    connect(c.close, &QPushButton::clicked, this, &Form::destroyWindow);
    // Tied to the destruction rather than to the close button, so other ways of destroying the
    // form that emit this signal restore the main window too.
    connect(this, &Form::willBeDestroyed, this, &AboutWindow::restoreMainWindow);
}

QString AboutWindow::offerLink(HyperLinker *link, const TextSetting &setting, void (AboutWindow::*handler)())
{
    // Trimming makes an address of nothing but blanks count as none.
    const QString address = setting.in(m_app.config()).trimmed();
    if (address.isEmpty())
        showAsPlainText(link, m_controls.copyright->palette().color(QPalette::Active, QPalette::WindowText));
    else
        connect(link, &HyperLinker::leftPressed, this, handler);
    return address;
}

void AboutWindow::openSoftwareSite()
{
    m_app.services().openAddress(m_softwareSite);
}

void AboutWindow::openAuthorChat()
{
    m_app.services().openAddress(m_authorChat);
}

// The designers' site opens in the window's own small browser box.
void AboutWindow::showDesignersSite()
{
    m_controls.browser->setUrl(m_designersSite);
}

void AboutWindow::restoreMainWindow()
{
    m_app.restoreMainWindow();
}

} // namespace launcher
