#include "frame/app.h"

#include "core/config.h"
#include "core/services.h"
#include "core/settings.h"
#include "frame/layouts.h"
#include "toolkit/afterpaint.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QPalette>

namespace launcher {

App::App(Services &services, const Config &config) : m_services(services), m_config(config) {}

App::~App()
{
    delete m_confirm.data();
    delete m_menu.data();
    delete m_main.data();
}

void App::start(bool show)
{
    buildMainWindow();
    for (const auto &hook : m_builtHooks)
        hook(m_main);
    m_main->load(false, show);
    if (show)
        m_main->activateWindow();
}

void App::buildMainWindow()
{
    m_main = new Form(mainWindowDesign(settings::productTitle.in(m_config)));
    Form *main = m_main;
    const MainWindowControls c(*main);
    // The window, its frame and the title bar colour themselves; style sheets go only on the
    // title bar and the slogan, so the catalogue's many controls are not restyled through one.
    QPalette white = main->palette();
    white.setColor(QPalette::Window, Qt::white);
    main->setPalette(white);
    c.frame->setFillColor(Qt::white);
    c.frame->setBorderColor(QColor(214, 224, 218));
    c.titleBar->setFillColor(QColor(246, 250, 247));
    c.titleBar->setStyleSheet(
        QStringLiteral("QLabel#标签 { color: rgb(40, 60, 48); font-size: 14px; }"
                       "QPushButton#菜单, QPushButton#最小化, QPushButton#关闭1, QPushButton#关闭 {"
                       "  border: none; background: transparent; color: rgb(60, 70, 64); font-size: 14px; }"
                       "QPushButton#菜单:hover, QPushButton#最小化:hover, QPushButton#关闭1:hover {"
                       "  background: rgb(226, 236, 230); }"
                       "QPushButton#关闭:hover { background: rgb(232, 17, 35); color: white; }"));
    c.slogan->setStyleSheet(
        QStringLiteral("QPushButton#确定 { border: none; background: transparent; color: rgb(60, 70, 64); }"
                       "QPushButton#确定[link=\"true\"] { color: rgb(38, 170, 71); }"
                       "QPushButton#确定[link=\"true\"]:hover { text-decoration: underline; }"));

    connect(main, &Form::created, this, [this] {
        // The window is not on screen yet; the toolkit shows it when creation completes.
        m_main->hide();
    });
    connect(main, &Form::positionChanged, this, &App::dockMenu);
    connect(main, &Form::sizeChanged, this, [this] {
        for (const auto &hook : m_sizeHooks)
            hook();
    });
    // The menu is built once the window has been active, but never before its first frame.
    connect(main, &Form::firstActivated, this, [this] {
        m_mainActivated = true;
        if (m_mainPainted)
            loadMenuWindow();
    });
    runAfterFirstPaint(main, 0, [this] {
        m_mainPainted = true;
        if (m_mainActivated)
            loadMenuWindow();
    });
    // The system close (Alt+F4, the window manager's close) asks like the 关闭 button does;
    // the main window is never closed without the program ending.
    main->canBeClosed = [this] {
        openCloseConfirmation();
        return false;
    };

    connect(c.menu, &QPushButton::clicked, this, [this] {
        loadMenuWindow();
        if (m_menu) {
            m_menu->show();
            m_menu->raise();
            m_menu->activateWindow();
        }
    });
    connect(c.minimise, &QPushButton::clicked, this, [this] { m_main->setPositionState(2); });
    connect(c.close, &QPushButton::clicked, this, &App::openCloseConfirmation);
    // The slogan is a link only where an address is configured; otherwise it reads as
    // plain text and pressing it does nothing.
    auto *slogan = c.slogan;
    const QString sloganAddress = settings::sloganUrl.in(m_config);
    slogan->setProperty("link", !sloganAddress.isEmpty());
    if (sloganAddress.isEmpty()) {
        slogan->setCursor(Qt::ArrowCursor);
    } else {
        connect(slogan, &QPushButton::clicked, this,
                [this, sloganAddress] { m_services.openAddress(sloganAddress); });
    }
}

void App::dockMenu()
{
    if (!m_menu || !m_main)
        return;
    m_menu->move(m_main->x() + m_main->width() - 200, m_main->y() + 35);
}

void App::loadMenuWindow()
{
    if (m_menuLoadedOnce)
        return;
    m_menuLoadedOnce = true;
    m_menu = new Form(menuWindowDesign());
    Form *menu = m_menu;
    menu->setStyleSheet(QStringLiteral(
        "QDialog { background: white; }"
        "QLabel#背景 { border: 1px solid rgb(214, 224, 218); }"
        "QPushButton { border: none; background: white; text-align: left; padding-left: 18px; }"
        "QPushButton:hover { background: rgb(170, 240, 190); }"
        "QLabel#fg, QLabel#fg2 { background: rgb(226, 236, 230); }"));
    connect(menu, &Form::deactivated, menu, [menu] { menu->setVisible(false); });
    const MenuWindowControls c(*menu);
    const std::pair<SuperBtn *, MenuEntry> buttons[] = {
        {c.settings, MenuEntry::Settings},
        {c.update, MenuEntry::Update},
        {c.feedback, MenuEntry::Feedback},
        {c.about, MenuEntry::About},
    };
    for (const auto &[button, entry] : buttons)
        connect(button, &QPushButton::clicked, this, [this, entry = entry] { runMenuEntry(entry); });
    menu->load(false, false);
}

void App::setMenuAction(MenuEntry entry, WindowOpener opener)
{
    m_menuActions.insert(int(entry), std::move(opener));
}

void App::openWindow(MenuEntry entry)
{
    const auto it = m_menuActions.constFind(int(entry));
    if (it != m_menuActions.cend())
        (*it)(*this);
}

void App::runMenuEntry(MenuEntry entry)
{
    if (!m_menuActions.contains(int(entry)) || !m_main)
        return;
    openWindow(entry);
    if (entry == MenuEntry::Settings)
        m_main->setEnabled(false);
    else
        m_main->setVisible(false);
}

void App::openCloseConfirmation()
{
    if (m_confirm && !m_confirm->isDestroying()) {
        m_confirm->raise();
        m_confirm->activateWindow();
        return;
    }
    auto *confirm = new Form(closeConfirmationDesign());
    m_confirm = confirm;
    confirm->setStyleSheet(
        QStringLiteral("QDialog { background: white; }"
                       "QLabel#背景 { border: 1px solid rgb(214, 224, 218); }"
                       "QLabel#标签 { color: rgb(40, 60, 48); font-weight: bold; }"
                       "QLabel#标签1 { font-size: 14px; qproperty-alignment: AlignCenter; }"
                       "QPushButton#确定 { background: rgb(38, 170, 71); color: white; border: none; }"
                       "QPushButton#取消 { background: rgb(240, 242, 241); border: none; }"));
    connect(confirm, &Form::created, confirm, [this, confirm] {
        if (m_main)
            confirm->move(m_main->x() + m_main->width() - 600, confirm->y());
    });
    const CloseConfirmationControls c(*confirm);
    connect(c.confirm, &QPushButton::clicked, this, [this] { m_services.endProgram(0); });
    connect(c.cancel, &QPushButton::clicked, confirm, &Form::destroyWindow);
    connect(c.closeMark, &TransLabel::leftPressed, confirm, &Form::destroyWindow);
    // Enter answers the question with 确定 (Esc with 取消); Tab goes 确定, 取消, ×.
    c.confirm->setDefault(true);
    QWidget::setTabOrder(c.confirm, c.cancel);
    QWidget::setTabOrder(c.cancel, c.closeMark);
    c.closeMark->setAccessibleName(QStringLiteral("关闭"));
    connect(confirm, &Form::willBeDestroyed, this, [this] {
        if (m_main)
            m_main->setEnabled(true);
        restoreMainWindow();
    });
    confirm->load(false);
    // The question takes the keyboard, so that Esc answers it also when it was opened
    // by the system close and no window manager hands the focus to new windows.
    confirm->raise();
    confirm->activateWindow();
    c.confirm->setFocus(Qt::OtherFocusReason);
    if (m_main)
        m_main->setEnabled(false);
}

void App::restoreMainWindow()
{
    if (!m_main)
        return;
    m_main->setVisible(true);
    m_main->setAlwaysOnTop(true);
    m_main->setAlwaysOnTop(false);
}

void App::registerTool(const QString &id, ToolOpener opener)
{
    m_tools.insert(id, std::move(opener));
}

bool App::openTool(const QString &id, QWidget *owner)
{
    const auto it = m_tools.constFind(id);
    if (it == m_tools.cend())
        return false;
    (*it)(*this, owner ? owner : static_cast<QWidget *>(m_main.data()));
    return true;
}

} // namespace launcher
