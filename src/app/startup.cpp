#include "app/startup.h"

#include "app/benchhooks.h"
#include "app/commandline.h"
#include "app/qttranslations.h"
#include "catalogue/configwarning.h"
#include "core/config.h"
#include "core/exitroutines.h"
#include "core/netmodule.h"
#include "core/sound.h"
#include "frame/app.h"
#include "frame/modules.h"
#include "launcher/version.h"
#include "platform/systemservices.h"
#include "toolkit/form.h"
#include "toolkit/interfacefont.h"
#include "toolkit/webengine.h"
#include "toolkit/widgets.h"
#include "update/wholeupdate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <cstdio>

namespace launcher {

namespace {

// How long the program's end waits for stopped downloads that still write their last state.
constexpr int StoppedDownloadsWaitMs = 5000;

// Saves a PNG of the main window once it has first painted, then ends the program.
class ScreenshotTaker : public QObject
{
public:
    ScreenshotTaker(QWidget *window, QString file) : m_window(window), m_file(std::move(file))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_armed) {
            m_armed = true;
            // Let the first frame reach the screen before reading it back.
            QTimer::singleShot(300, this, [this] { take(); });
        }
        return false;
    }

private:
    void take()
    {
        QPixmap shot;
        if (QGuiApplication::platformName() == QLatin1String("xcb") && m_window->screen())
            shot = m_window->screen()->grabWindow(m_window->winId());
        if (shot.isNull() || shot.size() != m_window->size())
            shot = m_window->grab();
        const bool saved = shot.save(m_file, "PNG");
        std::fprintf(stderr, "%s %s\n", saved ? "screenshot saved:" : "screenshot NOT saved:",
                     qPrintable(QDir::toNativeSeparators(QFileInfo(m_file).absoluteFilePath())));
        QCoreApplication::exit(saved ? 0 : 1);
    }

    QWidget *m_window;
    QString m_file;
    bool m_armed = false;
};

// For the start-up benchmark: reports the first paint of the main window and ends
// the program right away.
class FirstPaintReporter : public QObject
{
public:
    explicit FirstPaintReporter(QWidget *window) : m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, this, [] {
                std::printf("painted web-engine-loaded=%d net-loaded=%d sound-loaded=%d\n",
                            webEngineLoaded() ? 1 : 0, netModuleLoaded() ? 1 : 0,
                            soundModuleLoaded() ? 1 : 0);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_done = false;
};

// For the page-switch benchmark: the time from a press on a navigation entry to the
// end of the main window's next repaint, which shows the selected page (built there
// on its first selection), printed as "page-switch <entry> <first|again> <ms>".
class PageSwitchTracer : public QObject
{
public:
    explicit PageSwitchTracer(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && qobject_cast<HyperLinker *>(watched)) {
            m_entry = watched->objectName();
            m_clock.start();
            return false;
        }
        if (watched == m_window && event->type() == QEvent::UpdateRequest && m_clock.isValid()) {
            // Handled here so that the time includes painting and the flush to the screen.
            const bool handled = static_cast<QObject *>(m_window)->event(event);
            const double ms = double(m_clock.nsecsElapsed()) / 1e6;
            m_clock.invalidate();
            const bool first = !m_seen.contains(m_entry);
            m_seen.insert(m_entry);
            std::printf("page-switch %s %s %.3f\n", qPrintable(m_entry), first ? "first" : "again", ms);
            std::fflush(stdout);
            return handled;
        }
        return false;
    }

private:
    QWidget *m_window;
    QString m_entry;
    QElapsedTimer m_clock;
    QSet<QString> m_seen;
};

} // namespace

int runLauncher(int argc, char **argv)
{
    // The options are read before the application object is made, which needs a display:
    // asking for the help or the version, or a mistake, ends here without one.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    StartOptions options = parseStartOptions(arguments);
    switch (options.action) {
    case StartOptions::Action::Help:
        showCommandLineText(startHelpText(), false);
        return 0;
    case StartOptions::Action::Version:
        showCommandLineText(startVersionText(), false);
        return 0;
    case StartOptions::Action::Error:
        showCommandLineText(startErrorText(options.error), true);
        return 2;
    case StartOptions::Action::Run:
        break;
    }

    // No shared OpenGL context here: the web module makes one when it is first loaded,
    // so a session without web pages never loads a GL driver.
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("launcher"));
    QCoreApplication::setOrganizationName(QStringLiteral("launcher"));
    QCoreApplication::setApplicationVersion(QString::fromUtf16(ProgramVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral(LAUNCHER_APP_ID));
    installQtTranslations();

    // Read again from the application's arguments, which have Qt's own options taken out
    // and, on Windows, file names in every script (argv holds them in the ANSI code page).
    options = parseStartOptions(QCoreApplication::arguments().mid(1));
    if (options.action != StartOptions::Action::Run) {
        showCommandLineText(startErrorText(options.error), true);
        return 2;
    }

    // Files named on the command line are the caller's, relative to where it started us.
    const QDir startedIn = QDir::current();
    const QString configFile =
        options.configFile.isEmpty() ? QString() : startedIn.absoluteFilePath(options.configFile);
    const QString screenshotFile =
        options.screenshotFile.isEmpty() ? QString() : startedIn.absoluteFilePath(options.screenshotFile);

    // Everything the program writes beside itself is named relative to its own folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    useInterfaceFont();

    // Problems of the user's settings go to standard error now and into a box once
    // the main window is up.
    ConfigProblems configProblems;
    const Config config = loadUserConfig(configFile, &configProblems);
    printConfigProblems(configProblems);

    const std::unique_ptr<QtServices> services = createSystemServices(config);
    App app(*services, config);
    installAllModules(app);

    std::unique_ptr<QObject> watcher;
    app.start(false);
    showConfigProblemsWhenShown(app.mainWindow(), configProblems);
    if (!screenshotFile.isEmpty())
        watcher = std::make_unique<ScreenshotTaker>(app.mainWindow(), screenshotFile);
    else if (qEnvironmentVariableIsSet("LAUNCHER_EXIT_ON_FIRST_PAINT"))
        watcher = std::make_unique<FirstPaintReporter>(app.mainWindow());
    else if (qEnvironmentVariableIsSet("LAUNCHER_TRACE_PAGE_SWITCH"))
        watcher = std::make_unique<PageSwitchTracer>(app.mainWindow());
    installBenchHooks(app);
    settleUpdateAfterStart(app.mainWindow(), QCoreApplication::applicationDirPath(), options.confirmUpdate);
    app.mainWindow()->show();
    // Take the focus at start, also where no window manager hands it out; the first
    // activation is what loads the menu window.
    app.mainWindow()->activateWindow();

    const int code = QApplication::exec();
    runExitRoutines();
    // The exit routines stopped the downloads; what of them still runs writes its last state
    // now rather than being cut off by the program's end.
    waitForStoppedDownloads(StoppedDownloadsWaitMs);
    return code;
}

} // namespace launcher
