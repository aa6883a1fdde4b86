// The real program on a real X display, used as a person uses it: a window manager
// (openbox) runs, every press is a real pointer or key event, and every check reads
// the screen back. What the program should look like comes from the same windows
// built here on the offscreen platform with the same settings (a reference): each
// control's rectangle in the reference is compared with the same rectangle of the
// screen grab, so a control that exists but is not shown fails, as does one drawn
// in the wrong place, clipped, or covered.
#include "xscreen.h"

#include "../catalogue/feedsource.h"
#include "../pictures/pictureserver.h"
#include "../update/updatesource.h"

#include "catalogue/catalogue.h"
#include "catalogue/navstrip.h"
#include "catalogue/pages.h"
#include "core/config.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "frame/modules.h"
#include "frame/toolids.h"
#include "music/settingswindow.h"
#include "pictures/cards.h"
#include "pictures/videopage.h"
#include "pictures/viewers.h"
#include "platform/qtservices.h"
#include "toolkit/form.h"
#include "toolkit/interfacefont.h"
#include "toolkit/widgets.h"
#include "update/manifest.h"
#include "update/menuwindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QScopeGuard>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "endtoend.h"
#include "screenwatch.h"
#include "testserver.h"

using namespace launcher;
using namespace launcher::test;

namespace {

// Anti-aliased text may differ by a few edge pixels between the two platforms; a
// control that is missing, moved or covered differs in far more.
constexpr double Tolerance = 0.06;

// What a user reads or operates; frames and backgrounds may run under an edge.
bool isOperable(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
        qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
        qobject_cast<const QProgressBar *>(w))
        return true;
    const auto *label = qobject_cast<const QLabel *>(w);
    return label && !label->text().trimmed().isEmpty();
}

// The part of a control that its parents and the window leave visible.
QRect visiblePart(const QWidget *control, const QWidget *window)
{
    QRect r = rectIn(control, window);
    for (const QWidget *p = control->parentWidget(); p && p != window; p = p->parentWidget())
        r &= rectIn(p, window);
    return r & window->rect();
}

// The named controls of a window that are meant to be seen.
QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> out;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !w->isVisibleTo(window) ||
            w->width() <= 0 || w->height() <= 0 || w->isWindow())
            continue;
        out << w;
    }
    return out;
}

// Compares every shown control of a reference window with the screen grab of the
// same window; returns one line per fault.
QStringList compareWindow(QWidget *reference, const QImage &screen, const QStringList &skip = {})
{
    QStringList faults;
    const QImage expected = reference->grab().toImage();
    if (screen.size() != reference->size()) {
        faults << QStringLiteral("window is %1x%2 on screen, designed %3x%4")
                      .arg(screen.width())
                      .arg(screen.height())
                      .arg(reference->width())
                      .arg(reference->height());
        return faults;
    }
    for (QWidget *control : shownControls(reference)) {
        if (skip.contains(control->objectName()))
            continue;
        const QRect r = rectIn(control, reference);
        // A designed place may run one pixel under an edge (the title strip's buttons
        // do); more than that cuts off what the user reads or presses.
        if (isOperable(control) && !visiblePart(control, reference).contains(r.adjusted(1, 1, -1, -1))) {
            faults << QStringLiteral("%1 is cut off by the window or its parent: %2,%3 %4x%5")
                          .arg(control->objectName())
                          .arg(r.x())
                          .arg(r.y())
                          .arg(r.width())
                          .arg(r.height());
            continue;
        }
        const double share = differingShare(expected.copy(r), screen.copy(r));
        if (share > Tolerance)
            faults << QStringLiteral("%1 at %2,%3 %4x%5 differs on screen in %6% of its pixels")
                          .arg(control->objectName())
                          .arg(r.x())
                          .arg(r.y())
                          .arg(r.width())
                          .arg(r.height())
                          .arg(int(share * 100));
    }
    return faults;
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_windowManager;
    QProcess m_program;
    XScreen m_x;
    ScreenWatch m_watch{m_x, [this] { return programWindows(); }};
    QString m_configFile;
    // A file server for the catalogue's downloads, on this machine.
    TestServer m_server;
    int m_serverPort = 0;
    QByteArray m_file;
    Config m_config;
    std::unique_ptr<ReferenceServices> m_services;
    std::unique_ptr<App> m_reference;
    QString m_shots = qEnvironmentVariable("LAUNCHER_E2E_SHOTS");
    // The program whose focus focusedObject() reads (0: any).
    qint64 m_focusOf = 0;

    Form *referenceMain() const { return m_reference->mainWindow(); }

    struct Accessible
    {
        QString name;
        QString role;
        bool showing = false;
        QRect rect;
        QString window; // the name of its window
    };

    // What a screen reader is told about the program's buttons and labels now.
    QList<Accessible> accessibilityTree() const
    {
        QList<Accessible> out;
#ifdef LAUNCHER_E2E_A11Y_SCRIPT
        QProcess reader;
        reader.start(QStringLiteral(LAUNCHER_E2E_PYTHON),
                     {QStringLiteral(LAUNCHER_E2E_A11Y_SCRIPT), QStringLiteral("launcher")});
        if (!reader.waitForFinished(60000))
            return out;
        const QJsonArray items = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
        for (const QJsonValue &item : items) {
            const QJsonObject o = item.toObject();
            const QJsonArray r = o.value(QLatin1String("rect")).toArray();
            out.append({o.value(QLatin1String("name")).toString(), o.value(QLatin1String("role")).toString(),
                        o.value(QLatin1String("showing")).toBool(),
                        QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()),
                        o.value(QLatin1String("window")).toString()});
        }
#endif
        return out;
    }

    // What has the keyboard focus, as a screen reader is told; nothing when no object
    // of the program has it (or the accessibility bus is not read).
    std::optional<Accessible> focusedObject() const
    {
#ifdef LAUNCHER_E2E_A11Y_SCRIPT
        QProcess reader;
        QStringList args{QStringLiteral(LAUNCHER_E2E_A11Y_SCRIPT), QStringLiteral("launcher"),
                         QStringLiteral("--focused")};
        if (m_focusOf > 0)
            args << QStringLiteral("--pid=%1").arg(m_focusOf);
        reader.start(QStringLiteral(LAUNCHER_E2E_PYTHON), args);
        if (!reader.waitForFinished(60000))
            return std::nullopt;
        const QJsonObject o = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        if (o.isEmpty())
            return std::nullopt;
        const QJsonArray r = o.value(QLatin1String("rect")).toArray();
        return Accessible{o.value(QLatin1String("name")).toString(),
                          o.value(QLatin1String("role")).toString(),
                          o.value(QLatin1String("showing")).toBool(),
                          QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt()),
                          o.value(QLatin1String("window")).toString()};
#else
        return std::nullopt;
#endif
    }

    QString focusedName() const
    {
        const auto f = focusedObject();
        return f ? QStringLiteral("%1 (%2)").arg(f->name, f->role) : QStringLiteral("nothing");
    }

    // Waits until a screen reader is told that the control of that name has the focus.
    std::optional<Accessible> focusOn(const QString &name, int timeoutMs = 5000) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const auto f = focusedObject();
            if (f && f->name == name)
                return f;
            QTest::qWait(60);
        } while (clock.elapsed() < timeoutMs);
        return std::nullopt;
    }

    // Presses a key, then expects the focus on the control of that name.
    bool keyMovesFocusTo(const QString &key, const QString &name, QString *why)
    {
        m_x.key(key);
        if (focusOn(name))
            return true;
        *why = QStringLiteral("after %1 the focus is on %2, not on %3").arg(key, focusedName(), name);
        return false;
    }

    // Whether the keyboard focus mark rings the screen rectangle: its colour in the
    // middle of each of the four sides.
    bool focusMarkAround(const QRect &r, const QString &shot) const
    {
        const QImage image = settledGrab(r);
        keepShot(shot, image);
        const QColor mark = FocusMark::color();
        const auto isMark = [&](QPoint p) {
            const QColor c = image.pixelColor(p);
            return std::abs(c.red() - mark.red()) <= 24 && std::abs(c.green() - mark.green()) <= 24 &&
                   std::abs(c.blue() - mark.blue()) <= 24;
        };
        return !image.isNull() && isMark({0, r.height() / 2}) && isMark({r.width() - 1, r.height() / 2}) &&
               isMark({r.width() / 2, 0}) && isMark({r.width() / 2, r.height() - 1});
    }

    QList<XScreen::Window> programWindows() const
    {
        return m_x.windows(QStringLiteral("launcher"));
    }

    std::optional<XScreen::Window> waitForWindow(const ScreenWatch::Match &match, int timeoutMs = 10000) const
    {
        return m_watch.waitForWindow(match, timeoutMs);
    }

    bool waitUntilGone(unsigned long id, int timeoutMs = 10000) const
    {
        return m_watch.waitUntilGone(id, timeoutMs);
    }

    std::optional<XScreen::Window> mainOnScreen() const
    {
        return m_watch.mainWindow(m_config.string(u"general.product_title"), 10000);
    }

    // Starts a program of its own (beside the one the other cases share, if that still
    // runs) and returns its main window once it is on screen.
    std::optional<XScreen::Window> startOwnProgram(QProcess &program, const QString &configFile,
                                                   const QProcessEnvironment &env) const
    {
        const QList<XScreen::Window> before = programWindows();
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(programUnderTest(), {QStringLiteral("--config"), configFile});
        if (!program.waitForStarted())
            return std::nullopt;
        const QString title = m_config.string(u"general.product_title");
        return waitForWindow([&](const XScreen::Window &w) {
            return w.title == title && w.rect.size() == QSize(950, 650) &&
                   std::none_of(before.cbegin(), before.cend(),
                                [&](const XScreen::Window &b) { return b.id == w.id; });
        });
    }

    std::optional<XScreen::Window> newWindow(const QList<XScreen::Window> &before,
                                             int timeoutMs = 10000) const
    {
        return m_watch.newWindow(before, timeoutMs);
    }

    QImage settledGrab(const QRect &rect) const
    {
        return m_watch.settledGrab(rect);
    }
    void keepShot(const QString &name, const QImage &image) const
    {
        launcher::test::keepShot(m_shots, name, image);
    }
    void pointerAway()
    {
        m_watch.pointerAway();
    }

    QPoint screenPointOf(const XScreen::Window &main, const QWidget *control) const
    {
        return main.rect.topLeft() + rectIn(control, referenceMain()).center();
    }

    // A reference tool window: opened as the program opens it (modal), grabbed by the
    // caller while it is open, then closed.
    void withReferenceTool(const QString &toolId, const std::function<void(QWidget *)> &use)
    {
        bool used = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *modal = qobject_cast<Form *>(QApplication::activeModalWidget());
            if (!modal || used || !modal->isVisible())
                return;
            used = true;
            QCoreApplication::processEvents();
            use(modal);
            modal->destroyWindow();
        });
        poll.start();
        m_reference->openTool(toolId);
        poll.stop();
        QVERIFY2(used, qPrintable(QStringLiteral("reference tool %1 did not open").arg(toolId)));
    }

    Form *referenceWindowTitled(const QString &title) const
    {
        const QWidgetList all = QApplication::topLevelWidgets();
        for (QWidget *w : all) {
            if (auto *form = qobject_cast<Form *>(w);
                form && form->windowTitle() == title && form->isVisible() && !form->isDestroying())
                return form;
        }
        return nullptr;
    }

    SuperBtn *referenceButton(QStringView entryName)
    {
        return catalogueButton(referenceMain(), entryName);
    }

    void selectPage(const XScreen::Window &main, int k)
    {
        const NavigationStripControls strip(*referenceMain());
        m_x.click(screenPointOf(main, strip.entries[std::size_t(k)]));
        selectNavigationEntry(strip, k);
        pointerAway();
    }

    struct SmallScreen
    {
        QSize size;
        QString display;
        QProcess server;
        QProcess windowManager;
        QProcess program;
        XScreen x;

        ~SmallScreen()
        {
            // The program and the window manager first, then the server they are on.
            for (QProcess *p : {&program, &windowManager}) {
                if (p->state() != QProcess::NotRunning) {
                    p->terminate();
                    if (!p->waitForFinished(3000))
                        p->kill();
                    p->waitForFinished(3000);
                }
            }
            x.close();
            for (QProcess *p : {&server}) {
                if (p->state() != QProcess::NotRunning) {
                    p->terminate();
                    if (!p->waitForFinished(3000))
                        p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
    };
    std::unique_ptr<SmallScreen> m_small;

    // An X server of its own with a screen of that size, openbox on it (whose title
    // bars take room) and the program on it.
    bool startSmallScreen(QSize size)
    {
        m_small.reset();
        auto screen = std::make_unique<SmallScreen>();
        screen->size = size;
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        for (int n = 90; n < 140 && screen->display.isEmpty(); ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            screen->server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            screen->server.setStandardOutputFile(QProcess::nullDevice());
            screen->server.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                        QStringLiteral("0"),
                                        QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!screen->server.waitForStarted())
                return false;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 5000 && screen->server.state() == QProcess::Running &&
                   !screen->x.open(QStringLiteral(":%1").arg(n)))
                QTest::qWait(50);
            if (screen->server.state() == QProcess::Running)
                screen->display = QStringLiteral(":%1").arg(n);
        }
        if (screen->display.isEmpty())
            return false;
        QProcessEnvironment env = m_program.processEnvironment();
        env.insert(QStringLiteral("DISPLAY"), screen->display);
        screen->windowManager.setProcessEnvironment(env);
        screen->windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        screen->windowManager.setStandardOutputFile(QProcess::nullDevice());
        screen->windowManager.start(QStringLiteral("openbox"), QStringList());
        if (!screen->windowManager.waitForStarted())
            return false;
        QTest::qWait(500);
        screen->program.setProcessEnvironment(env);
        screen->program.setProcessChannelMode(QProcess::ForwardedChannels);
        screen->program.start(programUnderTest(), {QStringLiteral("--config"), m_configFile});
        if (!screen->program.waitForStarted())
            return false;
        m_small = std::move(screen);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run under xvfb-run");
        QVERIFY2(m_x.open(QString()), "no X display with the XTEST extension");

        QVERIFY(startWindowManager(m_windowManager, m_dir.path()));

        // The program and the reference read the same settings; no picture or update
        // service is configured, so no window waits on the network.
        m_configFile = m_dir.filePath(QStringLiteral("launcher.toml"));
        QFile file(m_configFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        m_file.resize(3 * 1000 * 1000);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(m_file.data()), m_file.size() / 4);
        m_server.server().Get("/chrome-setup.exe", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(m_file.constData(), size_t(m_file.size()), "application/octet-stream");
        });
        QVERIFY(m_server.start());
        m_serverPort = m_server.port();
        file.write("[general]\nslogan_url = \"\"\ndownload_folder = \"" +
                   m_dir.filePath(QStringLiteral("downloads")).toUtf8() +
                   "\"\n[catalogue]\n\"谷歌浏览器\" = \"http://127.0.0.1:" +
                   QByteArray::number(m_serverPort) + "/chrome-setup.exe\"\n");
        file.close();
        QStringList errors;
        m_config = Config::load(m_configFile, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));

        m_services = std::make_unique<ReferenceServices>(m_config);
        m_reference = std::make_unique<App>(*m_services, m_config);
        QVERIFY(startReference(*m_reference));

        QProcessEnvironment env = programEnvironment(m_dir.path());
#ifdef LAUNCHER_E2E_A11Y_SCRIPT
        // The program looks for the accessibility bus when it starts: wake it first.
        accessibilityTree();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
#endif
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(programUnderTest(), {QStringLiteral("--config"), m_configFile});
        QVERIFY(m_program.waitForStarted());
        QVERIFY2(mainOnScreen(), "the main window did not appear");
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(5000))
                m_program.kill();
        }
        m_small.reset();
        m_server.stop();
        m_windowManager.terminate();
        m_windowManager.waitForFinished(3000);
        m_reference.reset();
    }

    void mainWindowCentredAndComplete()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        QCOMPARE(main->rect.topLeft(), centredOn(m_x.size(), QSize(950, 650)));
        pointerAway();
        const QImage screen = settledGrab(main->rect);
        keepShot(QStringLiteral("main"), screen);
        // The catalogue pages are checked one by one below; here the frame.
        QStringList skip;
        for (const QWidget *w : referenceMain()->get(mainWindowIds::pages)->findChildren<QWidget *>())
            skip << w->objectName();
        const QStringList faults = compareWindow(referenceMain(), screen, skip);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void cataloguePage_data()
    {
        QTest::addColumn<int>("page");
        // Last page first: a page other than the first one shown at start.
        for (int k = CataloguePageCount - 1; k >= 0; --k)
            QTest::addRow("%d %s", k, qPrintable(s(navigationEntries[k].caption))) << k;
        QTest::addRow("0 again") << 0;
        QTest::addRow("12 again") << 12;
    }

    // Every entry's button and caption paints at its designed place after a press on
    // the page's strip entry.
    void cataloguePage()
    {
        QFETCH(int, page);
        const auto main = mainOnScreen();
        QVERIFY(main);
        selectPage(*main, page);
        const QImage screen = settledGrab(main->rect);
        keepShot(QStringLiteral("page%1").arg(page, 2, 10, QLatin1Char('0')), screen);
        const QImage expected = referenceMain()->grab().toImage();

        QStringList faults;
        int checked = 0;
        for (const CatalogueEntry &entry : catalogueEntries()) {
            if (entry.page != page)
                continue;
            QList<QWidget *> parts{referenceMain()->get(catalogueButtonId(entry))};
            const QString labelName = catalogueCaptionLabelName(entry);
            if (entry.caption)
                parts << referenceMain()->get(catalogueCaptionLabelId(labelName));
            for (QWidget *part : parts) {
                const QRect r = rectIn(part, referenceMain());
                const double share = differingShare(expected.copy(r), screen.copy(r));
                ++checked;
                if (share > Tolerance)
                    faults << QStringLiteral("%1 (%2) differs on screen in %3% of its pixels")
                                  .arg(s(entry.name), part->objectName())
                                  .arg(int(share * 100));
            }
        }
        QVERIFY(checked > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

#ifdef LAUNCHER_E2E_A11Y_SCRIPT
        // A screen reader is told of each entry's button, by its name, as showing and
        // at the place where it is drawn.
        const QList<Accessible> tree = accessibilityTree();
        QVERIFY2(!tree.isEmpty(), "the program is not on the accessibility bus");
        for (const CatalogueEntry &entry : catalogueEntries()) {
            if (entry.page != page)
                continue;
            const QRect r = rectIn(referenceMain()->get(catalogueButtonId(entry)), referenceMain())
                                .translated(main->rect.topLeft());
            const QString name = catalogueAccessibleName(entry);
            const bool told = std::any_of(tree.cbegin(), tree.cend(), [&](const Accessible &a) {
                return a.role == QLatin1String("push button") && a.name == name && a.showing && a.rect == r;
            });
            if (!told)
                faults << QStringLiteral("%1: no showing button \"%2\" at %3,%4 for a screen reader")
                              .arg(s(entry.name), name)
                              .arg(r.x())
                              .arg(r.y());
        }
        // Nothing of the other pages is announced as showing (placeholders in the
        // same grid place share name and place with this page's own).
        QSet<QString> here;
        for (const CatalogueEntry &entry : catalogueEntries()) {
            if (entry.page == page)
                here << QStringLiteral("%1@%2,%3")
                            .arg(catalogueAccessibleName(entry))
                            .arg(catalogueButtonRect(entry).x())
                            .arg(catalogueButtonRect(entry).y());
        }
        for (const CatalogueEntry &entry : catalogueEntries()) {
            const QString name = catalogueAccessibleName(entry);
            if (entry.page == page || here.contains(QStringLiteral("%1@%2,%3")
                                                        .arg(name)
                                                        .arg(catalogueButtonRect(entry).x())
                                                        .arg(catalogueButtonRect(entry).y())))
                continue;
            const QRect r = rectIn(referenceMain()->get(catalogueButtonId(entry)), referenceMain())
                                .translated(main->rect.topLeft());
            if (std::any_of(tree.cbegin(), tree.cend(),
                            [&](const Accessible &a) { return a.name == name && a.showing && a.rect == r; }))
                faults << QStringLiteral("%1 of page %2 is announced as showing")
                              .arg(s(entry.name))
                              .arg(entry.page);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
#endif
        // The strip shows which page this is.
        auto *entry = referenceMain()->get(navigationEntryId(page));
        const QPoint inEntry = rectIn(entry, referenceMain()).topLeft() + QPoint(2, 2);
        QCOMPARE(screen.pixelColor(inEntry), QColor(170, 240, 190));
    }

    void toolWindow_data()
    {
        QTest::addColumn<QString>("entryName");
        for (const CatalogueEntry &entry : catalogueEntries()) {
            if (entry.action == Action::Tool)
                QTest::addRow("%s", qPrintable(s(entry.name))) << s(entry.name);
        }
    }

    // Each tool opens from a mouse press on its catalogue button and paints every
    // control inside its window; the window closes with the system close.
    void toolWindow()
    {
        QFETCH(QString, entryName);
        const CatalogueEntry *entry = findCatalogueEntry(entryName);
        QVERIFY(entry);
        const auto main = mainOnScreen();
        QVERIFY(main);
        selectPage(*main, entry->page);
        QTest::qWait(150);
        auto *button = referenceMain()->get(catalogueButtonId(*entry));
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, button));
        pointerAway();
        const auto tool = newWindow(before);
        QVERIFY2(tool, "no window opened");
        const QImage screen = settledGrab(tool->rect);
        keepShot(QStringLiteral("tool-") + entryName, screen);

        QStringList faults;
        withReferenceTool(s(entry->toolId), [&](QWidget *reference) {
            const QPoint expected = centredOn(m_x.size(), reference->size());
            // Windows with a frame are centred with their frame: allow for it.
            if ((tool->rect.topLeft() - expected).manhattanLength() > 60)
                faults << QStringLiteral("window at %1,%2, expected about %3,%4")
                              .arg(tool->rect.x())
                              .arg(tool->rect.y())
                              .arg(expected.x())
                              .arg(expected.y());
            faults << compareWindow(reference, screen);
        });
        m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        QVERIFY2(waitUntilGone(tool->id), "the tool window did not close");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A download entry fetches its file into the download folder; the list opens
    // beside the main window, not over it, and a finished row shows the whole size.
    void downloadFromCatalogue()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        selectPage(*main, 0);
        QTest::qWait(150);
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceButton(u"谷歌浏览器")));
        pointerAway();
        const auto list = newWindow(before);
        QVERIFY2(list, "no downloads list");
        QCOMPARE(list->title, s(u"下载列表"));
        keepShot(QStringLiteral("downloads-screen"), m_x.grab(QRect(QPoint(0, 0), m_x.size())));
        const QRect where = list->rect;
        const QString at = QStringLiteral("downloads list at %1,%2 %3x%4")
                               .arg(where.x())
                               .arg(where.y())
                               .arg(where.width())
                               .arg(where.height());
        // Where a side of the main window has room for it, nothing of the main window
        // is covered; where none has, at least the title strip and the first row of the
        // catalogue stay free.
        const QRect screen(QPoint(0, 0), m_x.size());
        const int frame = 40; // allowance for the window manager's frame
        const bool roomBeside = screen.right() - main->rect.right() >= where.width() + frame ||
                                main->rect.left() - screen.left() >= where.width() + frame ||
                                screen.bottom() - main->rect.bottom() >= where.height() + frame;
        if (roomBeside)
            QVERIFY2(!where.intersects(main->rect),
                     qPrintable(at + QStringLiteral(" covers the main window")));
        QRect firstRow = rectIn(referenceButton(u"谷歌浏览器"), referenceMain());
        firstRow = QRect(0, 0, 950, firstRow.bottom() + 30).translated(main->rect.topLeft());
        QVERIFY2(!where.intersects(firstRow),
                 qPrintable(at + QStringLiteral(" covers the catalogue's first row")));
        QVERIFY(QRect(QPoint(0, 0), m_x.size()).contains(list->rect));

        const QString saved = m_dir.filePath(QStringLiteral("downloads/chrome-setup.exe"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() == m_file.size(), 30000);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(m_file, QCryptographicHash::Sha256));
        keepShot(QStringLiteral("downloads"), settledGrab(list->rect));

#ifdef LAUNCHER_E2E_A11Y_SCRIPT
        // The row's size reads "<size> / <size>", the same figure twice.
        const QRegularExpression whole(QStringLiteral("^(\\d[\\d.]* \\S+) / \\1$"));
        QList<Accessible> tree;
        QTRY_VERIFY_WITH_TIMEOUT(
            (tree = accessibilityTree(), std::any_of(tree.cbegin(), tree.cend(),
                                                     [&](const Accessible &a) {
                                                         return a.role == QLatin1String("label") &&
                                                                a.showing && whole.match(a.name).hasMatch() &&
                                                                list->rect.contains(a.rect);
                                                     })),
            10000);
#endif
        m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        QVERIFY2(waitUntilGone(list->id), "the downloads list did not close");
    }

    // The menu shows where it was loaded until the main window moves; from then on
    // it docks under the 设置 button.
    void menuWindowDocking()
    {
        auto main = mainOnScreen();
        QVERIFY(main);
        auto *menuButton = referenceMain()->get(mainWindowIds::menu);
        QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, menuButton));
        auto menu = newWindow(before);
        QVERIFY2(menu, "the menu did not show");
        QCOMPARE(menu->rect.size(), QSize(140, 134));
        QCOMPARE(menu->rect.topLeft(), centredOn(m_x.size(), QSize(140, 134)));
        pointerAway();
        const QImage shot = settledGrab(menu->rect);
        keepShot(QStringLiteral("menu"), shot);
        QVERIFY(m_reference->menuWindow());
        m_reference->menuWindow()->show();
        QStringList faults = compareWindow(m_reference->menuWindow(), shot);
        m_reference->menuWindow()->hide();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // A press elsewhere hides it.
        m_x.click(main->rect.topLeft() + QPoint(500, 15));
        QVERIFY2(waitUntilGone(menu->id), "the menu stayed after a press elsewhere");

        // Drag the main window by its title strip.
        const QPoint from = main->rect.topLeft() + QPoint(500, 15);
        const QPoint by(-70, -40);
        m_x.press(from);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(20);
            m_x.moveTo(from + by * step / 10);
        }
        QTest::qWait(100);
        m_x.release(from + by);
        const QPoint moved = main->rect.topLeft() + by;
        main = waitForWindow([&](const XScreen::Window &w) {
            return w.rect.size() == QSize(950, 650) && w.rect.topLeft() == moved;
        });
        QVERIFY2(main, "the main window did not follow the drag");

        before = programWindows();
        m_x.click(screenPointOf(*main, menuButton));
        menu = newWindow(before);
        QVERIFY(menu);
        QCOMPARE(menu->rect.topLeft(), main->rect.topLeft() + QPoint(950 - 200, 35));
        m_x.click(main->rect.topLeft() + QPoint(500, 15));
        QVERIFY(waitUntilGone(menu->id));
    }

    // A click on the background is no drag: the window stays where it is when the
    // pointer moves on afterwards.
    void clickOnBackgroundDoesNotMoveTheWindow()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        const QPoint at = main->rect.topLeft() + QPoint(500, 15);
        // A quick click: the button is up again before the program has answered the
        // press.
        m_x.moveTo(at);
        QTest::qWait(50);
        m_x.press(at);
        m_x.release(at);
        QTest::qWait(100);
        for (int step = 1; step <= 5; ++step) {
            m_x.moveTo(at + QPoint(40 * step, 25 * step));
            QTest::qWait(40);
        }
        QTest::qWait(300);
        const auto after = mainOnScreen();
        QVERIFY(after);
        QCOMPARE(after->rect.topLeft(), main->rect.topLeft());
    }

    void dragKeepsTheGrabbedPoint_data()
    {
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<int>("steps");
        QTest::newRow("(-120,-50) in 10 steps") << QPoint(-120, -50) << 10;
        QTest::newRow("60 px in 1 px steps") << QPoint(-60, 0) << 60;
    }

    // Once the drag has started, the point of the title strip that was pressed stays
    // under the pointer: the window moves exactly as far as the pointer.
    void dragKeepsTheGrabbedPoint()
    {
        QFETCH(QPoint, by);
        QFETCH(int, steps);
        const auto main = mainOnScreen();
        QVERIFY(main);
        const QPoint from = main->rect.topLeft() + QPoint(500, 15);
        m_x.moveTo(from);
        QTest::qWait(50);
        m_x.press(from);
        for (int step = 1; step <= steps; ++step) {
            QTest::qWait(steps > 20 ? 10 : 20);
            m_x.moveTo(from + by * step / steps);
        }
        QTest::qWait(150);
        m_x.release(from + by);
        const QPoint expected = main->rect.topLeft() + by;
        const auto moved = waitForWindow(
            [&](const XScreen::Window &w) { return w.id == main->id && w.rect.topLeft() == expected; }, 3000);
        const auto now = mainOnScreen();
        QVERIFY(now);
        QVERIFY2(moved, qPrintable(QStringLiteral("dragged by %1,%2, the window moved by %3,%4")
                                       .arg(by.x())
                                       .arg(by.y())
                                       .arg(now->rect.x() - main->rect.x())
                                       .arg(now->rect.y() - main->rect.y())));
    }

    void menuEntry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("closer");
        QTest::addColumn<bool>("mainHidden");
        QTest::newRow("设置") << menuWindowIds::settings.str() << int(MenuEntry::Settings) << s(u"设置")
                              << settingsIds::close.str() << false;
        QTest::newRow("更新") << menuWindowIds::update.str() << int(MenuEntry::Update) << s(u"更新检查")
                              << updateWindowIds::close.str() << true;
        QTest::newRow("反馈") << menuWindowIds::feedback.str() << int(MenuEntry::Feedback) << s(u"意见反馈")
                              << feedbackWindowIds::close.str() << true;
        QTest::newRow("关于") << menuWindowIds::about.str() << int(MenuEntry::About) << s(u"关于")
                              << aboutWindowIds::close.str() << true;
    }

    // Each menu entry opens its window centred and complete; closing it brings the
    // main window back.
    void menuEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, entry);
        QFETCH(QString, title);
        QFETCH(QString, closer);
        QFETCH(bool, mainHidden);
        const auto main = mainOnScreen();
        QVERIFY(main);
        QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::menu)));
        const auto menu = newWindow(before);
        QVERIFY(menu);
        auto *item = m_reference->menuWindow()->get(ControlId<SuperBtn>{button});
        before = programWindows();
        m_x.click(menu->rect.topLeft() + rectIn(item, m_reference->menuWindow()).center());
        pointerAway();
        const auto window = waitForWindow(
            [&](const XScreen::Window &w) { return w.title == title && w.rect.size() != QSize(950, 650); });
        if (!window)
            keepShot(QStringLiteral("failed-") + title, m_x.grab(QRect(QPoint(0, 0), m_x.size())));
        QVERIFY2(window, "the window did not open");
        const QImage shot = settledGrab(window->rect);
        keepShot(QStringLiteral("menu-") + title, shot);
        // The main window is hidden or stays visible (and takes no input) as designed.
        const QList<XScreen::Window> now = programWindows();
        const bool mainShown =
            std::any_of(now.cbegin(), now.cend(), [&](const XScreen::Window &w) { return w.id == main->id; });
        QCOMPARE(mainShown, !mainHidden);

        m_reference->openWindow(MenuEntry(entry));
        Form *reference = referenceWindowTitled(title);
        QVERIFY(reference);
        QVERIFY(QTest::qWaitForWindowExposed(reference));
        QCOMPARE(window->rect.topLeft(), centredOn(m_x.size(), reference->size()));
        // The update window's progress line changes by itself.
        QStringList changing{s(u"透明标签3"), s(u"进度条1")};
        // An installed copy is updated by the package manager and says so where the
        // reference, built here, says what its own update does.
        if (!qEnvironmentVariableIsEmpty("LAUNCHER_E2E_BINARY"))
            changing << s(u"标签_更新显示");
        const QStringList faults = compareWindow(reference, shot, changing);
        QWidget *close = reference->findChild<QWidget *>(closer);
        QVERIFY(close);
        const QPoint closeAt = window->rect.topLeft() + rectIn(close, reference).center();
        reference->destroyWindow();
        if (!referenceMain()->isVisible() || !referenceMain()->isEnabled()) {
            referenceMain()->setEnabled(true);
            referenceMain()->show();
        }
        m_x.click(closeAt);
        QVERIFY2(waitUntilGone(window->id), "the window did not close");
        const auto back = mainOnScreen();
        QVERIFY2(back, "the main window did not come back");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // 关闭 and the system close both ask; 取消 and Esc leave the program running.
    void closeConfirmation_data()
    {
        QTest::addColumn<bool>("systemClose");
        QTest::addColumn<bool>("escape");
        QTest::newRow("关闭, 取消") << false << false;
        QTest::newRow("Alt+F4, Esc") << true << true;
    }

    void closeConfirmation()
    {
        QFETCH(bool, systemClose);
        QFETCH(bool, escape);
        const auto main = mainOnScreen();
        QVERIFY(main);
        const QList<XScreen::Window> before = programWindows();
        if (systemClose) {
            m_x.click(main->rect.topLeft() + QPoint(500, 15));
            m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        } else {
            m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::close)));
        }
        pointerAway();
        const auto confirm = newWindow(before);
        QVERIFY2(confirm, "no close confirmation");
        QCOMPARE(confirm->rect.size(), QSize(300, 150));
        QCOMPARE(confirm->rect.topLeft(),
                 QPoint(main->rect.x() + 950 - 600, centredOn(m_x.size(), QSize(300, 150)).y()));
        const QImage shot = settledGrab(confirm->rect);
        keepShot(QStringLiteral("close-confirmation"), shot);
        m_reference->openCloseConfirmation();
        Form *reference = m_reference->closeConfirmation();
        QVERIFY(reference);
        const QStringList faults = compareWindow(reference, shot);
        const QPoint cancelAt = confirm->rect.topLeft() +
                                rectIn(reference->get(closeConfirmationIds::cancel), reference).center();
        reference->destroyWindow();
        if (escape)
            m_x.key(QStringLiteral("Escape"));
        else
            m_x.click(cancelAt);
        QVERIFY2(waitUntilGone(confirm->id), "the confirmation did not close");
        QVERIFY(mainOnScreen());
        QCOMPARE(m_program.state(), QProcess::Running);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Last: 确定 in the confirmation ends the program.
    void confirmEndsTheProgram()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::close)));
        const auto confirm = newWindow(before);
        QVERIFY(confirm);
        m_reference->openCloseConfirmation();
        Form *reference = m_reference->closeConfirmation();
        const QPoint okAt = confirm->rect.topLeft() +
                            rectIn(reference->get(closeConfirmationIds::confirm), reference).center();
        reference->destroyWindow();
        m_x.click(okAt);
        QVERIFY2(m_program.waitForFinished(10000), "the program did not end");
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }

    // A user file with a mistake is reported on screen, over the running program,
    // naming the file, the line and the key; the program runs on its defaults.
    void badUserFileShownOnScreen()
    {
        const QString userDir = m_dir.filePath(QStringLiteral("config/launcher"));
        QVERIFY(QDir().mkpath(userDir));
        QFile user(userDir + QStringLiteral("/launcher.toml"));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("[general]\nproduct_titel = \"x\"\n");
        user.close();
        QProcess program;
        program.setProcessEnvironment(m_program.processEnvironment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(programUnderTest(), QStringList());
        QVERIFY(program.waitForStarted());
        const auto box =
            waitForWindow([](const XScreen::Window &w) { return w.title == s(u"配置文件有误"); });
        const auto main = mainOnScreen();
        const QImage shot = box ? settledGrab(box->rect) : QImage();
        keepShot(QStringLiteral("config-problem"), shot);
#ifdef LAUNCHER_E2E_A11Y_SCRIPT
        const QList<Accessible> tree = accessibilityTree();
#endif
        program.kill();
        program.waitForFinished(5000);
        QVERIFY2(box, "no report of the bad file on screen");
        QVERIFY(main);
        QVERIFY(box->rect.width() > 100 && box->rect.height() > 50);
#ifdef LAUNCHER_E2E_A11Y_SCRIPT
        QVERIFY2(std::any_of(tree.cbegin(), tree.cend(),
                             [&](const Accessible &a) {
                                 return a.showing &&
                                        a.name.contains(user.fileName() + QStringLiteral(":2")) &&
                                        a.name.contains(QStringLiteral("product_titel"));
                             }),
                 "the report does not name the file, line and key");
#endif
    }

    // A signed catalogue feed from an HTTPS server on this machine turns the web page
    // entry "3.9.x防撤" into a download of a file on the same server. The program trusts
    // the server's certificate through [http] ca_file alone, for the feed and for the
    // download, and keeps the file once it matches the feed's SHA-256.
    void catalogueFeedOverHttps()
    {
        const QString tls = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/");
        TestServer server(TestServer::Scheme::Https);
        QVERIFY(server.valid());
        // What the server answers is made once its address is known, before the program asks.
        QByteArray feed, signature, file;
        std::atomic<int> feedGets{0}, fileGets{0};
        const auto stopServer = qScopeGuard([&] { server.stop(); }); // before what it serves goes
        server.server().Get("/feed.json", [&](const httplib::Request &, httplib::Response &res) {
            ++feedGets;
            res.set_content(feed.constData(), size_t(feed.size()), "application/json");
        });
        server.server().Get("/feed.json.sig", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(signature.constData(), size_t(signature.size()), "text/plain");
        });
        server.server().Get("/files/feed-setup.exe", [&](const httplib::Request &, httplib::Response &res) {
            ++fileGets;
            res.set_content(file.constData(), size_t(file.size()), "application/octet-stream");
        });
        QVERIFY(server.start());
        const QByteArray base = QByteArray::fromStdString(server.url({}));

        file = QByteArray(2 * 1000 * 1000, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(file.data()), file.size() / 4);
        const QByteArray sha256 = QCryptographicHash::hash(file, QCryptographicHash::Sha256);
        const FeedKey key;
        feed = feedJson(1, "\"3_9_x防撤\": " + feedRecord(QStringLiteral("download"),
                                                          QString::fromLatin1(base + "/files/feed-setup.exe"),
                                                          sha256.toHex(), file.size()));
        signature = key.sign(feed);

        // A user of its own: no feed taken before, no downloads list of earlier cases.
        const QString home = m_dir.filePath(QStringLiteral("feed-user"));
        QVERIFY(QDir().mkpath(home));
        const QString configFile = QDir(home).filePath(QStringLiteral("launcher.toml"));
        const QString downloads = QDir(home).filePath(QStringLiteral("downloads"));
        QFile config(configFile);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[general]\nslogan_url = \"\"\ndownload_folder = \"" + downloads.toUtf8() +
                     "\"\n[http]\nca_file = \"" + QFile::encodeName(tls + u"ca.pem") +
                     "\"\n[catalogue]\nfeed_url = \"" + base + "/feed.json\"\nfeed_public_key = \"" +
                     key.publicBase64() + "\"\n");
        config.close();
        QProcessEnvironment env = m_program.processEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home).filePath(QStringLiteral("cache")));
        // The certificate is trusted through the settings only.
        env.remove(QStringLiteral("SSL_CERT_FILE"));
        env.remove(QStringLiteral("CURL_CA_BUNDLE"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(programUnderTest(), {QStringLiteral("--config"), configFile});
        QVERIFY(program.waitForStarted());
        const auto endProgram = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });
        const auto main = mainOnScreen();
        QVERIFY2(main, "the main window did not appear");

        // The feed is read after the first paint; a feed taken is kept in the cache.
        const QString cached = QDir(home).filePath(QStringLiteral("cache/launcher/catalogue-feed.json"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cached), 30000);
        QVERIFY(feedGets.load() >= 1);
        // The records go to the catalogue right after the cache is written.
        QTest::qWait(300);

        selectPage(*main, 12);
        QTest::qWait(150);
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceButton(u"3.9.x防撤")));
        pointerAway();
        const auto list = newWindow(before);
        QVERIFY2(list, "no downloads list: the entry did not become a download");
        QCOMPARE(list->title, s(u"下载列表"));

        // The file gets its name only once size and SHA-256 match the feed's.
        const QString saved = QDir(downloads).filePath(QStringLiteral("feed-setup.exe"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() == file.size(), 60000);
        keepShot(QStringLiteral("feed-download"), settledGrab(list->rect));
        QFile got(saved);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(got.readAll(), QCryptographicHash::Sha256), sha256);
        QVERIFY(fileGets.load() >= 1);
        m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        QVERIFY2(waitUntilGone(list->id), "the downloads list did not close");
    }

    void updateRefusalReadAloud_data()
    {
        QTest::addColumn<bool>("tampered");
        QTest::newRow("unsigned") << false;
        QTest::newRow("tampered") << true;
    }

    // The update window, opened from the menu against a manifest the program refuses
    // (served without a signature, or altered after it was signed), says why on its
    // status line; a screen reader is told the same reason there, as a showing label at
    // the place where the status line is drawn, not the caption the window was built with.
    void updateRefusalReadAloud()
    {
#ifndef LAUNCHER_E2E_A11Y_SCRIPT
        QSKIP("what a screen reader is told is read from the accessibility bus (python3-pyatspi)");
#endif
        if (!qEnvironmentVariableIsEmpty("LAUNCHER_E2E_BINARY"))
            QSKIP("an installed copy is updated by the package manager and asks for no manifest");
        QFETCH(bool, tampered);
        // An HTTPS update source on this machine, with a key made for this run.
        UpdateSource source;
        const TestKey key;
        const QByteArray file = "new program";
        const QByteArray manifest = manifestJson(source.url("/app.bin"), QStringLiteral("修复已知问题"),
                                                 file.size(), sha256Of(file), QStringLiteral("99.0.0"));
        QByteArray served = manifest;
        QByteArray signature; // none: the signature file is not found
        if (tampered) {
            signature = key.sign(manifest);
            served.replace("app.bin", "app.bim");
        }
        source.set(served, signature, file);
        const QString reason =
            manifestErrorText(tampered ? ManifestError::BadSignature : ManifestError::Unsigned);

        const QString home = m_dir.filePath(QStringLiteral("update-user-%1").arg(tampered));
        QVERIFY(QDir().mkpath(home));
        const QString configFile = QDir(home).filePath(QStringLiteral("launcher.toml"));
        QFile config(configFile);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[general]\nslogan_url = \"\"\n[update]\nmanifest_url = \"" +
                     source.url("/manifest.json").toUtf8() + "\"\npublic_key = \"" +
                     key.publicBase64().toUtf8() + "\"\n[http]\nca_file = \"" +
                     QFile::encodeName(QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/ca.pem")) + "\"\n");
        config.close();
        QProcessEnvironment env = m_program.processEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
        QProcess program;
        const auto endProgram = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });
        const auto main = startOwnProgram(program, configFile, env);
        QVERIFY2(main, "the main window did not appear");

        // 设置, then 更新 in the menu.
        QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::menu)));
        const auto menu = newWindow(before);
        QVERIFY2(menu, "the menu did not show");
        auto *item = m_reference->menuWindow()->get(menuWindowIds::update);
        m_x.click(menu->rect.topLeft() + rectIn(item, m_reference->menuWindow()).center());
        pointerAway();
        const QString title = s(u"更新检查");
        const auto window = waitForWindow([&](const XScreen::Window &w) { return w.title == title; });
        QVERIFY2(window, "the update window did not open");

        // Where the status line lies in the window, from its design.
        Form design(updateWindowDesign());
        const QRect statusAt =
            rectIn(design.get(updateWindowIds::status), &design).translated(window->rect.topLeft());
        const auto told = [&](const Accessible &a) {
            return a.window == title && a.role == QLatin1String("label") && a.name == reason && a.showing &&
                   a.rect == statusAt;
        };
        QList<Accessible> tree;
        QElapsedTimer clock;
        clock.start();
        while (!std::any_of(tree.cbegin(), tree.cend(), told) && clock.elapsed() < 20000) {
            QTest::qWait(200);
            tree = accessibilityTree();
        }
        keepShot(QStringLiteral("update-refused-") +
                     (tampered ? QStringLiteral("tampered") : QStringLiteral("unsigned")),
                 settledGrab(window->rect));
        QStringList labels;
        for (const Accessible &a : std::as_const(tree)) {
            if (a.window == title && a.role == QLatin1String("label"))
                labels << QStringLiteral("\"%1\" at %2,%3%4")
                              .arg(a.name)
                              .arg(a.rect.x())
                              .arg(a.rect.y())
                              .arg(a.showing ? QString() : QStringLiteral(" (not showing)"));
        }
        QVERIFY2(std::any_of(tree.cbegin(), tree.cend(), told),
                 qPrintable(QStringLiteral("a screen reader is not told \"%1\" for the status line at %2,%3; "
                                           "the window's labels read: %4")
                                .arg(reason)
                                .arg(statusAt.x())
                                .arg(statusAt.y())
                                .arg(labels.join(QStringLiteral(", ")))));
        // Nothing was fetched beyond the manifest.
        QCOMPARE(source.fileGets(), 0);
    }

    // The card maker typed into as quickly as a user types: in each of several runs
    // a click into each of the four boxes, the text typed at once after it, then a
    // click on 载入①号 right after the last key. The service, a local HTTPS server,
    // must be asked with all four texts each time.
    void cardMakerTakesFastTyping()
    {
        PictureServer service(QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls"));
        QVERIFY(service.isListening());
        const QString home = m_dir.filePath(QStringLiteral("card-user"));
        QVERIFY(QDir().mkpath(home));
        const QString configFile = QDir(home).filePath(QStringLiteral("launcher.toml"));
        QFile config(configFile);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[general]\nslogan_url = \"\"\n[api]\nhost_a = \"" + service.hostA().toUtf8() +
                     "\"\n[http]\nca_file = \"" +
                     QFile::encodeName(QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/ca.pem")) + "\"\n");
        config.close();
        QProcessEnvironment env = m_program.processEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
        QProcess program;
        const auto endProgram = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });
        const auto main = startOwnProgram(program, configFile, env);
        QVERIFY2(main, "the main window did not appear");
        const CatalogueEntry *entry = findCatalogueEntry(u"QQ个性卡");
        QVERIFY(entry);
        selectPage(*main, entry->page);
        QTest::qWait(150);

        // A picture for every answer, so the box shows one as it does for a user.
        QImage picture(600, 600, QImage::Format_RGB32);
        picture.fill(QColor(90, 140, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        service.setAnswers("/api/qqcard.php", {png});
        // Where the boxes and buttons lie in the window, from its design.
        Form card(cardFormDesign(QString(), QString()));
        const CardControls c(card);
        QStringList faults;
        constexpr int Runs = 5;
        for (int run = 1; run <= Runs; ++run) {
            const QList<XScreen::Window> before = programWindows();
            m_x.click(screenPointOf(*main, referenceButton(u"QQ个性卡")));
            const auto window = newWindow(before);
            QVERIFY2(window, "the card maker did not open");
            // Typed only once the window manager has framed the window and handed it
            // the keyboard, as a person sees it. Sooner, openbox still holds the click
            // into a box (its click-to-focus grab) while the keys typed after it go
            // straight to the program and reach the box that had the focus before.
            QTRY_VERIFY_WITH_TIMEOUT(m_x.frameExtents(window->id) && m_x.activeWindow() == window->id, 5000);
            const qsizetype asked = service.requests().size();
            const QStringList texts{QStringLiteral("1000%1").arg(run), QStringLiteral("name%1").arg(run),
                                    QStringLiteral("first%1").arg(run), QStringLiteral("second%1").arg(run)};
            for (int i = 0; i < CardFieldCount; ++i) {
                m_x.click(window->rect.topLeft() + rectIn(c.fields[std::size_t(i)], &card).center());
                m_x.key(QStringLiteral("a"), {QStringLiteral("Control_L")});
                m_x.type(texts[i]);
            }
            m_x.click(window->rect.topLeft() + rectIn(c.styleButtons[0], &card).center());
            QElapsedTimer clock;
            clock.start();
            while (service.requests().size() <= asked && clock.elapsed() < 10000)
                QTest::qWait(20);
            const QList<LoggedRequest> requests = service.requests();
            if (requests.size() <= asked) {
                faults << QStringLiteral("run %1: 载入①号 sent no request").arg(run);
            } else {
                const LoggedRequest &last = requests.last();
                QStringList got;
                for (const char *key : {"uin", "name", "wa", "was"}) {
                    const auto param = std::find_if(last.params.cbegin(), last.params.cend(),
                                                    [&](const auto &p) { return p.first == key; });
                    got << (param == last.params.cend() ? QString() : QString::fromUtf8(param->second));
                }
                if (got != texts)
                    faults << QStringLiteral("run %1: asked for %2, typed %3")
                                  .arg(run)
                                  .arg(got.join(u','), texts.join(u','));
            }
            keepShot(QStringLiteral("card-run%1").arg(run), settledGrab(window->rect));
            m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
            QVERIFY2(waitUntilGone(window->id), "the card maker did not close");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A user without a mouse: from the start of the program, with key presses only,
    // Tab reaches the category strip, the arrow keys choose a category, Tab goes into
    // its page, the arrow keys to an entry and Enter opens its tool window, whose
    // buttons take the focus and Space presses them; the close confirmation takes
    // Enter for 确定. Every stop is checked as a screen reader is told of it, by its
    // caption, and where the focus lands the screen shows the focus mark.
    void keyboardReachesEverything()
    {
#ifndef LAUNCHER_E2E_A11Y_SCRIPT
        QSKIP("what has the focus is read from the accessibility bus (python3-pyatspi)");
#endif
        QProcess program;
        const auto endProgram = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(5000);
            }
        });
        const auto main = startOwnProgram(program, m_configFile, m_program.processEnvironment());
        QVERIFY2(main, "the main window did not appear");
        m_focusOf = program.processId();
        const auto anyProgram = qScopeGuard([this] { m_focusOf = 0; });
        pointerAway();

        // The title strip's buttons first, named in words (their captions are signs).
        QVERIFY2(focusOn(s(u"设置")),
                 qPrintable(QStringLiteral("at start the focus is on ") + focusedName()));
        QString why;
        for (const QString &name : {s(u"最小化"), s(u"最大化"), s(u"关闭"), s(u"常用软件")})
            QVERIFY2(keyMovesFocusTo(QStringLiteral("Tab"), name, &why), qPrintable(why));
        auto focused = focusedObject();
        QVERIFY(focused);
        QVERIFY2(focusMarkAround(focused->rect, QStringLiteral("keyboard-strip")),
                 "no focus mark on the strip");

        // The arrow keys move along the strip (round its ends) and choose the category.
        for (const auto &[key, name] : {std::pair{QStringLiteral("Right"), s(u"Adobe软件")},
                                        std::pair{QStringLiteral("Right"), s(u"办公软件")},
                                        std::pair{QStringLiteral("Left"), s(u"Adobe软件")},
                                        std::pair{QStringLiteral("Left"), s(u"常用软件")},
                                        std::pair{QStringLiteral("Left"), s(u"岚杉软件")}})
            QVERIFY2(keyMovesFocusTo(key, name, &why), qPrintable(why));
        focused = focusedObject();
        QVERIFY(focused);
        const QImage strip = settledGrab(focused->rect);
        QCOMPARE(strip.pixelColor(5, 5), QColor(170, 240, 190));

        // Tab goes into that category's page; its entries in reading order.
        for (const auto &[key, name] : {std::pair{QStringLiteral("Tab"), s(u"解析视频")},
                                        std::pair{QStringLiteral("Down"), s(u"首次说明")},
                                        std::pair{QStringLiteral("Down"), s(u"美女图片PC")},
                                        std::pair{QStringLiteral("Right"), s(u"美女图片APP")},
                                        std::pair{QStringLiteral("Right"), s(u"美女图片PE")},
                                        std::pair{QStringLiteral("Right"), s(u"随机妹子")}})
            QVERIFY2(keyMovesFocusTo(key, name, &why), qPrintable(why));
        focused = focusedObject();
        QVERIFY(focused);
        QVERIFY2(focusMarkAround(focused->rect, QStringLiteral("keyboard-entry")),
                 "no focus mark on the entry");

        // Enter runs the entry: its tool window opens and its buttons take the focus.
        QList<XScreen::Window> before = programWindows();
        m_x.key(QStringLiteral("Return"));
        const auto tool = newWindow(before);
        QVERIFY2(tool, "Enter on the entry opened no window");
        QVERIFY2(focusOn(s(u"刷新图片")),
                 qPrintable(QStringLiteral("in the tool window the focus is on ") + focusedName()));
        for (const QString &name : {s(u"下载图片"), s(u"关闭")})
            QVERIFY2(keyMovesFocusTo(QStringLiteral("Tab"), name, &why), qPrintable(why));
        focused = focusedObject();
        QVERIFY(focused);
        QVERIFY2(focusMarkAround(focused->rect, QStringLiteral("keyboard-tool-close")),
                 "no focus mark on the tool window's button");
        m_x.key(QStringLiteral("space"));
        QVERIFY2(waitUntilGone(tool->id), "Space on 关闭 did not close the tool window");
        QVERIFY2(focusOn(s(u"随机妹子")),
                 qPrintable(QStringLiteral("back in the main window the focus is on ") + focusedName()));

        // The close confirmation: 确定 has the focus and is the default, Tab goes round
        // its three controls, Enter ends the program.
        before = programWindows();
        m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        const auto confirm = newWindow(before);
        QVERIFY2(confirm, "no close confirmation");
        QVERIFY2(focusOn(s(u"确定")),
                 qPrintable(QStringLiteral("in the confirmation the focus is on ") + focusedName()));
        for (const QString &name : {s(u"取消"), s(u"关闭"), s(u"确定")})
            QVERIFY2(keyMovesFocusTo(QStringLiteral("Tab"), name, &why), qPrintable(why));
        const QList<Accessible> tree = accessibilityTree();
        for (const QString &name : {s(u"确定"), s(u"取消")})
            QVERIFY2(std::any_of(tree.cbegin(), tree.cend(),
                                 [&](const Accessible &a) {
                                     return a.role == QLatin1String("push button") && a.name == name &&
                                            a.showing && confirm->rect.contains(a.rect);
                                 }),
                     qPrintable(QStringLiteral("no showing button named %1 in the confirmation").arg(name)));
        keepShot(QStringLiteral("keyboard-confirmation"), settledGrab(confirm->rect));
        m_x.key(QStringLiteral("Return"));
        QVERIFY2(program.waitForFinished(10000), "Enter in the confirmation did not end the program");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void windowsFitTheWorkArea_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("entryName");
        // Every tool window on the lower screen; on the other the ones that must be
        // laid out smaller there, and one that fits as it is.
        const auto designedHeight = [](const CatalogueEntry &entry) {
            const QStringView tool(entry.toolId);
            for (std::size_t i = 0; i < toolIds::viewers.size(); ++i) {
                if (tool == toolIds::viewers[i])
                    return viewerTable().at(i).window.height();
            }
            if (tool == toolIds::videoPage)
                return videoPageFormDesign().size.height();
            return 0;
        };
        for (const QSize screen : {QSize(1366, 768), QSize(1280, 800)}) {
            for (const CatalogueEntry &entry : catalogueEntries()) {
                if (entry.action != Action::Tool)
                    continue;
                if (screen.height() == 800 && designedHeight(entry) < 780 && s(entry.name) != s(u"QQ个性卡"))
                    continue;
                QTest::addRow("%dx%d %s", screen.width(), screen.height(), qPrintable(s(entry.name)))
                    << screen << s(entry.name);
            }
        }
    }

    // On a screen lower than a tool window's design with the window manager's title
    // bar, the window lies inside the screen with its frame, every control of it is
    // drawn whole where the same window laid out for that room draws it, and its 关闭
    // button, pressed there, closes it.
    void windowsFitTheWorkArea()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, entryName);
        if (!m_small || m_small->size != screen)
            QVERIFY2(startSmallScreen(screen), "no X server with a screen of that size");
        XScreen &x = m_small->x;
        const QString title = m_config.string(u"general.product_title");
        const auto windowsNow = [&] { return x.windows(QStringLiteral("launcher")); };
        const auto find = [&](unsigned long id) -> std::optional<XScreen::Window> {
            for (const XScreen::Window &w : windowsNow())
                if (w.id == id)
                    return w;
            return std::nullopt;
        };
        const auto waitFor = [&](const std::function<bool(const XScreen::Window &)> &match) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 10000) {
                for (const XScreen::Window &w : windowsNow()) {
                    if (match(w) && x.frameExtents(w.id)) {
                        QTest::qWait(200);
                        return std::optional<XScreen::Window>(w);
                    }
                }
                QTest::qWait(50);
            }
            return std::optional<XScreen::Window>();
        };
        const auto main = waitFor(
            [&](const XScreen::Window &w) { return w.title == title && w.rect.size() == QSize(950, 650); });
        QVERIFY2(main, "the main window did not appear");
        const CatalogueEntry *entry = findCatalogueEntry(entryName);
        QVERIFY(entry);
        const NavigationStripControls strip(*referenceMain());
        x.click(main->rect.topLeft() +
                rectIn(strip.entries[std::size_t(entry->page)], referenceMain()).center());
        QTest::qWait(150);
        const QList<XScreen::Window> before = windowsNow();
        x.click(main->rect.topLeft() + rectIn(referenceButton(entryName), referenceMain()).center());
        x.moveTo(QPoint(screen.width() - 2, screen.height() - 2));
        const auto tool = waitFor([&](const XScreen::Window &w) {
            return std::none_of(before.cbegin(), before.cend(),
                                [&](const XScreen::Window &b) { return b.id == w.id; });
        });
        QVERIFY2(tool, "no window opened");
        // A window left open by a failed check would block the cases after it.
        const auto closeLeftOpen = qScopeGuard([&] {
            if (find(tool->id)) {
                x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
                QTest::qWait(300);
            }
        });
        // The frame settles a moment after the window is first framed.
        QTest::qWait(300);
        const XScreen::Window shown = find(tool->id).value_or(*tool);
        const QRect outer = shown.rect.marginsAdded(x.frameExtents(shown.id).value_or(QMargins()));
        const QImage shot = x.grab(shown.rect);
        keepShot(QStringLiteral("workarea-%1x%2-%3").arg(screen.width()).arg(screen.height()).arg(entryName),
                 x.grab(QRect(QPoint(0, 0), screen)));
        const QRect area(QPoint(0, 0), screen);
        QVERIFY2(area.contains(outer), qPrintable(QStringLiteral("window with its frame at %1,%2 %3x%4")
                                                      .arg(outer.x())
                                                      .arg(outer.y())
                                                      .arg(outer.width())
                                                      .arg(outer.height())));

        // The same window laid out for the room it has on screen: each control drawn
        // there, none cut off.
        QStringList faults;
        std::optional<QPoint> closeAt;
        withReferenceTool(s(entry->toolId), [&](QWidget *widget) {
            auto *reference = static_cast<Form *>(widget);
            const QSize room = shown.rect.size();
            const QSize big(std::max(room.width(), reference->width()),
                            std::max(room.height(), reference->height()));
            reference->fitInto(QRect(QPoint(0, 0), big),
                               QMargins(0, 0, big.width() - room.width(), big.height() - room.height()));
            QCoreApplication::processEvents();
            faults << compareWindow(reference, shot);
            for (auto *button : reference->findChildren<QAbstractButton *>()) {
                if (button->text() == s(u"关闭") && button->isVisibleTo(reference))
                    closeAt = shown.rect.topLeft() + rectIn(button, reference).center();
            }
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        if (closeAt)
            x.click(*closeAt);
        else
            x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        QElapsedTimer clock;
        clock.start();
        while (find(tool->id) && clock.elapsed() < 10000)
            QTest::qWait(50);
        QVERIFY2(!find(tool->id), closeAt ? "关闭, pressed where it is drawn, did not close the window"
                                          : "the window did not close");
    }
};

int main(int argc, char **argv)
{
    // The reference windows are drawn off screen; only the program is on the display.
    // A screen of the X screen's size, so that they lay their windows out alike.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LAUNCHER_TEST_FIXTURES "/offscreen-screen.json");
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    useInterfaceFont();
    EndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e.moc"
