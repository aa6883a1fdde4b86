#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "toolkit/form.h"

#include <functional>
#include <vector>

class QWidget;

namespace launcher {

class Config;
class Services;

// The menu window's entries.
enum class MenuEntry { Settings, Update, Feedback, About };

// The running program: its services, configuration and main windows, and the
// places where the feature areas hook in (tool windows, menu entries, size changes).
class App : public QObject
{
    Q_OBJECT
public:
    App(Services &services, const Config &config);
    ~App() override;

    Services &services() const { return m_services; }
    const Config &config() const { return m_config; }

    // Builds and loads the main window (creation events run before it shows).
    void start(bool show = true);

    Form *mainWindow() const { return m_main; }
    // The docked menu window, or nullptr before the first activation or after Esc.
    Form *menuWindow() const { return m_menu; }
    Form *closeConfirmation() const { return m_confirm; }

    // Tool windows, opened modally with the main window as owner.
    using ToolOpener = std::function<void(App &, QWidget *owner)>;
    void registerTool(const QString &id, ToolOpener opener);
    bool hasTool(const QString &id) const { return m_tools.contains(id); }
    bool openTool(const QString &id, QWidget *owner = nullptr);

    // Menu windows, opened without owner and not modal.
    using WindowOpener = std::function<void(App &)>;
    void setMenuAction(MenuEntry entry, WindowOpener opener);
    // Runs a menu entry exactly as its button does.
    void runMenuEntry(MenuEntry entry);
    void openWindow(MenuEntry entry);

    // Called when the main window's layout has been built, before it loads.
    void onMainWindowBuilt(std::function<void(Form *)> fn) { m_builtHooks.push_back(std::move(fn)); }
    // Called on every size change of the main window (also during its creation).
    void onMainSizeChanged(std::function<void()> fn) { m_sizeHooks.push_back(std::move(fn)); }

    // Shows the main window and brings it to the front without leaving it on top.
    void restoreMainWindow();

    // Builds the menu window and the close confirmation; public for tests.
    void loadMenuWindow();
    void openCloseConfirmation();

private:
    void buildMainWindow();
    void dockMenu();

    Services &m_services;
    const Config &m_config;
    QPointer<Form> m_main;
    QPointer<Form> m_menu;
    QPointer<Form> m_confirm;
    bool m_menuLoadedOnce = false;
    // The menu waits for both: the main window active once and its first frame painted.
    bool m_mainActivated = false;
    bool m_mainPainted = false;
    QHash<QString, ToolOpener> m_tools;
    QHash<int, WindowOpener> m_menuActions;
    std::vector<std::function<void(Form *)>> m_builtHooks;
    std::vector<std::function<void()>> m_sizeHooks;
};

} // namespace launcher
