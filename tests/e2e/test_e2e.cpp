// The real program on a real X display, used as a person uses it: a window manager
// (openbox) runs, every press is a real pointer or key event, and every check reads
// the screen back. What the program should look like comes from the same windows
// built here on the offscreen platform with the same settings (a reference): each
// control's rectangle in the reference is compared with the same rectangle of the
// screen grab, so a control that exists but is not shown fails, as does one drawn
// in the wrong place, clipped, or covered.
#include "xscreen.h"

#include "../catalogue/feedsource.h"

#include "app/app.h"
#include "app/layouts.h"
#include "app/modules.h"
#include "catalogue/catalogue.h"
#include "catalogue/navstrip.h"
#include "catalogue/pages.h"
#include "music/settingswindow.h"
#include "platform/config.h"
#include "platform/form.h"
#include "platform/interfacefont.h"
#include "platform/qtservices.h"
#include "platform/widgets.h"
#include "update/windows.h"

#include <QAbstractButton>
#include <QApplication>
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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QScopeGuard>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "testserver.h"

using namespace launcher;

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The program the user runs: the build's, or an installed one named by
// LAUNCHER_E2E_BINARY (the package check runs this test on /usr/bin/launcher).
QString programUnderTest()
{
    const QString installed = qEnvironmentVariable("LAUNCHER_E2E_BINARY");
    return installed.isEmpty() ? QStringLiteral(LAUNCHER_BINARY) : installed;
}

// The reference program never leaves the machine or ends the test.
class ReferenceServices : public QtServices
{
public:
    using QtServices::QtServices;
    bool openAddress(const QString &) override { return true; }
    void endProgram(int) override {}
};

// Share of pixels that differ visibly between two images of one size.
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d =
                std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                          std::abs(qBlue(p[col]) - qBlue(q[col]))});
            if (d > 48)
                ++differing;
        }
    }
    return double(differing) / double(qint64(x.width()) * x.height());
}

// Anti-aliased text may differ by a few edge pixels between the two platforms; a
// control that is missing, moved or covered differs in far more.
constexpr double Tolerance = 0.06;

QRect rectIn(const QWidget *control, const QWidget *window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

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

QPoint centredOn(QSize screen, QSize window)
{
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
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
    QString m_configFile;
    // A file server for the catalogue's downloads, on this machine.
    TestServer m_server;
    int m_serverPort = 0;
    QByteArray m_file;
    Config m_config;
    std::unique_ptr<ReferenceServices> m_services;
    std::unique_ptr<App> m_reference;
    QString m_shots = qEnvironmentVariable("LAUNCHER_E2E_SHOTS");

    Form *referenceMain() const { return m_reference->mainWindow(); }

    struct Accessible
    {
        QString name;
        QString role;
        bool showing = false;
        QRect rect;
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
                        QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt())});
        }
#endif
        return out;
    }

    QList<XScreen::Window> programWindows() const
    {
        return m_x.windows(QStringLiteral("launcher"));
    }

    std::optional<XScreen::Window> waitForWindow(const std::function<bool(const XScreen::Window &)> &match,
                                                 int timeoutMs = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            for (const XScreen::Window &w : programWindows()) {
                if (match(w)) {
                    // As a person would: look before pressing. A press in the first
                    // moments of a mapping can reach the window before it takes input.
                    QTest::qWait(200);
                    return w;
                }
            }
            QTest::qWait(50);
        }
        return std::nullopt;
    }

    bool waitUntilGone(unsigned long id, int timeoutMs = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QList<XScreen::Window> all = programWindows();
            if (std::none_of(all.cbegin(), all.cend(), [id](const XScreen::Window &w) { return w.id == id; }))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    std::optional<XScreen::Window> mainOnScreen() const
    {
        const QString title = m_config.string(u"general.product_title");
        return waitForWindow(
            [&](const XScreen::Window &w) { return w.title == title && w.rect.size() == QSize(950, 650); });
    }

    // A window that was not there before an action.
    std::optional<XScreen::Window> newWindow(const QList<XScreen::Window> &before,
                                             int timeoutMs = 10000) const
    {
        return waitForWindow(
            [&](const XScreen::Window &w) {
                return std::none_of(before.cbegin(), before.cend(),
                                    [&](const XScreen::Window &b) { return b.id == w.id; });
            },
            timeoutMs);
    }

    // Reads a screen area once it has stopped changing (a frame or two after a press).
    QImage settledGrab(const QRect &rect) const
    {
        m_x.sync();
        QImage last = m_x.grab(rect);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000) {
            QTest::qWait(120);
            QImage now = m_x.grab(rect);
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    void keepShot(const QString &name, const QImage &image) const
    {
        if (!m_shots.isEmpty()) {
            QDir().mkpath(m_shots);
            image.save(QDir(m_shots).filePath(name + QStringLiteral(".png")));
        }
    }

    // Pointer off every window, so no hover look or tooltip is in the grab.
    void pointerAway()
    {
        m_x.moveTo(QPoint(m_x.size().width() - 2, m_x.size().height() - 2));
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

    // The reference's button of the catalogue entry of that name.
    SuperBtn *referenceButton(QStringView entryName)
    {
        const CatalogueEntry *entry = findCatalogueEntry(entryName);
        if (!entry)
            qFatal("no catalogue entry %s", qPrintable(entryName.toString()));
        return referenceMain()->get(catalogueButtonId(*entry));
    }

    void selectPage(const XScreen::Window &main, int k)
    {
        const NavigationStripControls strip(*referenceMain());
        m_x.click(screenPointOf(main, strip.entries[std::size_t(k)]));
        selectNavigationEntry(strip, k);
        pointerAway();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run under xvfb-run");
        QVERIFY2(m_x.open(QString()), "no X display with the XTEST extension");

        m_windowManager.setProgram(QStringLiteral("openbox"));
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
        wmEnv.insert(QStringLiteral("HOME"), m_dir.path());
        m_windowManager.setProcessEnvironment(wmEnv);
        m_windowManager.start();
        QVERIFY(m_windowManager.waitForStarted());
        QTest::qWait(500);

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
        installAllModules(*m_reference);
        m_reference->start();
        QVERIFY(QTest::qWaitForWindowExposed(referenceMain()));
        auto *pages = referenceMain()->findChild<CataloguePages *>();
        QVERIFY(pages);
        pages->ensureAll();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("LAUNCHER_NO_WEB"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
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
        // The window system takes the move over once the pointer has left the drag
        // distance, so the window may trail the pointer by that much.
        const QPoint moved = main->rect.topLeft() + by;
        main = waitForWindow([&](const XScreen::Window &w) {
            return w.rect.size() == QSize(950, 650) &&
                   (w.rect.topLeft() - moved).manhattanLength() <= QApplication::startDragDistance() + 2;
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
};

int main(int argc, char **argv)
{
    // The reference windows are drawn off screen; only the program is on the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    useInterfaceFont();
    EndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e.moc"
