// The real program killed in the middle of a catalogue download and started again:
// the downloads list comes back by itself, the download continues from its partial
// data (the server is asked for the rest only) and the file arrives whole.
#include "xscreen.h"

#include "catalogue/catalogue.h"
#include "catalogue/downloadstate.h"
#include "catalogue/pages.h"
#include "core/config.h"
#include "frame/app.h"
#include "frame/modules.h"
#include "platform/qtservices.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "endtoend.h"
#include "gatedfile.h"
#include "screenwatch.h"
#include "testserver.h"

using namespace launcher;
using namespace launcher::test;

namespace {

constexpr qsizetype FileSize = 4 * 1000 * 1000;

} // namespace

class EndToEndRestartTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_windowManager;
    QProcess m_program;
    XScreen m_x;
    ScreenWatch m_watch{m_x, [this] { return m_x.windows(QStringLiteral("launcher")); }};
    QString m_configFile;
    Config m_config;
    // Where the press lands is read from the same main window built off screen.
    std::unique_ptr<ReferenceServices> m_services;
    std::unique_ptr<App> m_reference;
    QByteArray m_file;

    // The catalogue's file: its first megabyte comes slowly, the rest once the gate
    // opens. Declared before the server, which calls into it until it stops.
    GatedFile m_gated;
    TestServer m_server;
    int m_serverPort = 0;

    std::optional<XScreen::Window> waitForWindow(const ScreenWatch::Match &match, int timeoutMs = 15000) const
    {
        return m_watch.waitForWindow(match, timeoutMs);
    }

    std::optional<XScreen::Window> mainOnScreen() const
    {
        return m_watch.mainWindow(m_config.string(u"general.product_title"), 15000);
    }

    std::optional<XScreen::Window> listOnScreen(int timeoutMs) const
    {
        return waitForWindow([](const XScreen::Window &w) { return w.title == QStringLiteral("下载列表"); },
                             timeoutMs);
    }

    void startProgram()
    {
        QProcessEnvironment env = programEnvironment(m_dir.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(programUnderTest(), {QStringLiteral("--config"), m_configFile});
        QVERIFY(m_program.waitForStarted());
    }

    QString downloaded() const { return m_dir.filePath(QStringLiteral("downloads/chrome-setup.exe")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run under xvfb-run");
        QVERIFY2(m_x.open(QString()), "no X display with the XTEST extension");
        // The reference keeps its own list apart from the program's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("reference-data"))));

        QVERIFY(startWindowManager(m_windowManager, m_dir.path()));

        m_file.resize(FileSize);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(m_file.data()), m_file.size() / 4);
        m_gated.serve(m_server.server(), "/chrome-setup.exe", m_file);
        QVERIFY(m_server.start());
        m_serverPort = m_server.port();

        // Any entry can be made a download by the user's file.
        m_configFile = m_dir.filePath(QStringLiteral("launcher.toml"));
        QFile file(m_configFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[general]\nslogan_url = \"\"\ndownload_folder = \"" +
            QFile::encodeName(m_dir.filePath(QStringLiteral("downloads"))) +
            "\"\n[catalogue]\n\"谷歌浏览器\" = \"http://127.0.0.1:" + QByteArray::number(m_serverPort) +
            "/chrome-setup.exe\"\n[catalogue.kind]\n\"谷歌浏览器\" = \"download\"\n");
        file.close();
        QStringList errors;
        m_config = Config::load(m_configFile, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));

        m_services = std::make_unique<ReferenceServices>(m_config);
        m_reference = std::make_unique<App>(*m_services, m_config);
        installCatalogue(*m_reference);
        m_reference->start();
        QVERIFY(QTest::qWaitForWindowExposed(m_reference->mainWindow()));
    }

    void cleanupTestCase()
    {
        m_gated.openGate();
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

    void killedMidDownloadResumesAfterRestart()
    {
        startProgram();
        const auto main = mainOnScreen();
        QVERIFY2(main, "the main window did not appear");
        Form *reference = m_reference->mainWindow();
        const CatalogueEntry *chrome = findCatalogueEntry(u"谷歌浏览器");
        QVERIFY(chrome);
        auto *button = reference->get(catalogueButtonId(*chrome));
        const QPoint at =
            main->rect.topLeft() + QRect(button->mapTo(reference, QPoint(0, 0)), button->size()).center();
        // As a person does: a press in the first moments after start-up may come before
        // the window takes input, so press again when nothing answers (a second press
        // of a running download only brings its row forward).
        std::optional<XScreen::Window> list;
        for (int attempt = 0; attempt < 3 && !list; ++attempt) {
            m_x.click(at);
            m_x.moveTo(QPoint(m_x.size().width() - 2, m_x.size().height() - 2));
            list = listOnScreen(8000);
        }
        QVERIFY2(list, "no downloads list after the press");

        // Part of the file has arrived and the download component has noted how much.
        const QString part = downloaded() + QStringLiteral(".part");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() >= 256 * 1024 &&
                                     QFileInfo::exists(part + QStringLiteral(".state")),
                                 30000);
        const QString stateFile = m_dir.filePath(QStringLiteral("data/launcher/downloads.json"));
        QTRY_VERIFY_WITH_TIMEOUT(!readDownloadsState(stateFile).isEmpty() &&
                                     readDownloadsState(stateFile).first().path == downloaded(),
                                 10000);

        m_program.kill(); // SIGKILL: no exit routine, nothing flushed
        QVERIFY(m_program.waitForFinished(10000));
        QVERIFY(!QFileInfo::exists(downloaded()));
        QVERIFY(QFileInfo(part).size() > 0);
        const qsizetype requestsBefore = m_gated.ranges().size();

        // Started again, nothing pressed: the list shows itself with the download
        // under way again, asking the server for the rest.
        startProgram();
        QVERIFY2(mainOnScreen(), "the main window did not appear after the restart");
        QVERIFY2(listOnScreen(30000), "the downloads list did not come back");
        QTRY_VERIFY_WITH_TIMEOUT(m_gated.ranges().size() > requestsBefore, 30000);
        const QStringList after = m_gated.ranges().mid(requestsBefore);
        QVERIFY2(GatedFile::asksForTheRest(after),
                 qPrintable(QStringLiteral("no ranged request after the restart: ") + after.join(u" | ")));

        m_gated.openGate();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(downloaded()).size() == m_file.size(), 60000);
        QFile file(downloaded());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(m_file, QCryptographicHash::Sha256));
        QTRY_VERIFY_WITH_TIMEOUT(!readDownloadsState(stateFile).isEmpty() &&
                                     readDownloadsState(stateFile).first().status ==
                                         SavedDownload::Status::Complete,
                                 10000);
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("downloads"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("chrome-setup.exe")});
    }
};

int main(int argc, char **argv)
{
    // The reference window is drawn off screen; only the program is on the display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    EndToEndRestartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_e2e_restart.moc"
