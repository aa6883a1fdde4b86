// The catalogue with a list of installed programs: the marks on the tiles, 安装 on a
// finished row, installs when done, updates. The list is a registry store file in the
// test's folder, read by the program's own reader; the "installers" are shell scripts
// served by a local server, checked by their SHA-256 and run by /bin/sh as the system
// would run an installer, writing their uninstall entry into that store.

#include "catalogue/softwareinstaller.h"
#include "catalogueenv.h"
#include "core/installedprograms.h"
#include "core/registrystore.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

const QString uninstallKey = QString::fromUtf16(UninstallKeyPath);

// Runs an installer file as a shell script; the rest is the program's own runner.
class ScriptRunner : public InstallerRunner
{
public:
    void start(const QString &program, const QStringList &arguments, bool elevated, QObject *context,
               std::function<void(const InstallerExit &)> done) override
    {
        ++starts;
        lastElevated = elevated;
        m_process.start(u"/bin/sh"_s, QStringList{program} + arguments, elevated, context, std::move(done));
    }
    int starts = 0;
    bool lastElevated = false;

private:
    ProcessInstallerRunner m_process;
};

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestSoftwareInstall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tilesShowTheInstalledState_data();
    void tilesShowTheInstalledState();
    void installFromTheList_data();
    void installFromTheList();
    void fileChangedAfterItsCheckIsNotRun();
    void failingInstallerLeavesTheState();
    void pressOnAnOutdatedEntryUpdatesIt();
    void updateAllGoesThroughEachInTurn();

private:
    // An installer script that records its arguments, writes the uninstall entry of
    // `name` at `version` into the store (unless it fails) and ends with `exitCode`.
    QByteArray installerScript(const QString &name, const QString &version, int exitCode = 0) const;
    // An entry of the user's file: a checked download of `path` on the server that
    // installs with NSIS's switches and is known by its display name.
    struct Entry
    {
        const char *key;
        const char *path;
        QByteArray body;
        const char *version;
        const char *displayName;
    };
    // settings: more lines of the [catalogue] table.
    QByteArray records(const QList<Entry> &entries, const QByteArray &settings = {}) const;
    // Puts the installer into the app of env, reading the test's store.
    SoftwareInstaller *attach(CatalogueEnv &env);
    void installEntry(const QString &name, const QString &version);
    static QLabel *markOf(QAbstractButton *tile) { return tile->findChild<QLabel *>(u"安装状态"_s); }
    static DownloadRow *waitForRow(CatalogueEnv &env, const QString &key);
    // Serves the bytes at the path of the test's server.
    void serve(const char *path, const QByteArray &bytes);

    std::unique_ptr<LocalServer> m_server;
    QTemporaryDir m_dir;
    QString m_store;
    QString m_log;
    ScriptRunner *m_runner = nullptr;
};

void TestSoftwareInstall::init()
{
    QVERIFY(m_dir.isValid());
    m_store = m_dir.filePath(u"registry-%1.reg"_s.arg(QTest::currentTestFunction()));
    m_log = m_dir.filePath(u"installer-%1.log"_s.arg(QTest::currentTestFunction()));
    QFile::remove(m_store);
    QFile::remove(m_log);
    m_server = std::make_unique<LocalServer>();
}

void TestSoftwareInstall::cleanup()
{
    m_server.reset();
}

QByteArray TestSoftwareInstall::installerScript(const QString &name, const QString &version,
                                                int exitCode) const
{
    QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(m_log) + "'\n";
    if (exitCode == 0) {
        // Appends a section of the store's own format; a later section of the same key wins.
        script += "cat >> '" + QFile::encodeName(m_store) + "' <<'EOF'\n\n[HKEY_CURRENT_USER\\" +
                  uninstallKey.toUtf8() + "\\" + name.toUtf8() + "]\n\"DisplayName\"=\"" + name.toUtf8() +
                  "\"\n\"DisplayVersion\"=\"" + version.toUtf8() + "\"\nEOF\n";
    }
    script += "exit " + QByteArray::number(exitCode) + "\n";
    return script;
}

QByteArray TestSoftwareInstall::records(const QList<Entry> &entries, const QByteArray &settings) const
{
    const auto table = [&entries](const char *name, const std::function<QByteArray(const Entry &)> &value) {
        QByteArray toml = QByteArray("[") + name + "]\n";
        for (const Entry &e : entries)
            toml += QByteArray("\"") + e.key + "\" = \"" + value(e) + "\"\n";
        return toml;
    };
    return table("catalogue", [this](const Entry &e) { return m_server->url(e.path); }) + settings +
           table("catalogue.kind", [](const Entry &) { return QByteArray("download"); }) +
           table("catalogue.sha256", [](const Entry &e) { return hashOf(e.body); }) +
           table("catalogue.version", [](const Entry &e) { return QByteArray(e.version); }) +
           table("catalogue.installer_type", [](const Entry &) { return QByteArray("nullsoft"); }) +
           table("catalogue.display_name", [](const Entry &e) { return QByteArray(e.displayName); });
}

SoftwareInstaller *TestSoftwareInstall::attach(CatalogueEnv &env)
{
    auto runner = std::make_unique<ScriptRunner>();
    m_runner = runner.get();
    auto *feed = CatalogueFeedLoader::of(*env.app);
    auto *installer = new SoftwareInstaller(std::make_unique<StoredInstalledPrograms>(m_store),
                                            std::move(runner), feed, env.main());
    connectSoftwareInstaller(installer, env.main(), env.main()->findChild<CataloguePages *>(),
                             env.downloads(), feed);
    const int reads = installer->readCount();
    installer->readInstalled();
    if (!QTest::qWaitFor([&] { return installer->readCount() > reads; }, 30000))
        qWarning("the installed programs were never read");
    return installer;
}

void TestSoftwareInstall::installEntry(const QString &name, const QString &version)
{
    RegistryStore store(m_store);
    QVERIFY(store.setString(uninstallKey + u'\\' + name, u"DisplayName"_s, name));
    QVERIFY(store.setString(uninstallKey + u'\\' + name, u"DisplayVersion"_s, version));
}

void TestSoftwareInstall::serve(const char *path, const QByteArray &bytes)
{
    m_server->server().Get(path, [bytes](const httplib::Request &, httplib::Response &res) {
        res.set_content(bytes.constData(), size_t(bytes.size()), "application/octet-stream");
    });
}

DownloadRow *TestSoftwareInstall::waitForRow(CatalogueEnv &env, const QString &key)
{
    if (!QTest::qWaitFor([&] { return env.downloads()->window() && env.downloads()->window()->row(key); },
                         30000))
        return nullptr;
    return env.downloads()->window()->row(key);
}

void TestSoftwareInstall::tilesShowTheInstalledState_data()
{
    QTest::addColumn<QString>("installedVersion"); // empty: not installed
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("words");

    QTest::newRow("not installed") << QString() << QString() << QString();
    QTest::newRow("current") << u"2.0"_s << u"已安装"_s << u"已安装 2.0"_s;
    QTest::newRow("newer than the record") << u"2.1"_s << u"已安装"_s << u"已安装 2.1"_s;
    QTest::newRow("older") << u"1.9.3"_s << u"可更新"_s << u"已安装 1.9.3，可更新到 2.0"_s;
}

void TestSoftwareInstall::tilesShowTheInstalledState()
{
    QFETCH(QString, installedVersion);
    QFETCH(QString, mark);
    QFETCH(QString, words);

    if (!installedVersion.isEmpty())
        installEntry(u"Launcher Sample"_s, installedVersion);
    // The entry's page is built after the read: its tile takes the state as it is made.
    CatalogueEnv env(records({{"微信", "/setup.exe", "x", "2.0", "Launcher Sample"}}), true, false);
    SoftwareInstaller *installer = attach(env);
    QVERIFY(installer->hasRead());
    const CatalogueEntry *entry = findCatalogueEntry(u"微信");
    QVERIFY(entry);
    QCOMPARE(installer->state(*entry).installed, !installedVersion.isEmpty());
    env.main()->findChild<CataloguePages *>()->ensureAll();

    QAbstractButton *tile = env.entryButton(u"微信");
    QLabel *shown = markOf(tile);
    if (mark.isEmpty()) {
        QVERIFY(!shown || shown->isHidden());
    } else {
        QVERIFY(shown);
        QCOMPARE(shown->text(), mark);
        QVERIFY(!shown->isHidden());
        // Inside the tile, at its top right corner.
        QVERIFY(tile->rect().contains(shown->geometry()));
        QVERIFY(shown->geometry().right() >= tile->width() * 3 / 4);
        QVERIFY(shown->geometry().top() <= tile->height() / 4);
    }
    QCOMPARE(tile->accessibleDescription(), words);
    const QString name = catalogueAccessibleName(*entry);
    QCOMPARE(tile->toolTip(), words.isEmpty() ? name : name + u'\n' + words);
    // Another entry with no such program stays without a mark.
    QVERIFY(!markOf(env.entryButton(u"谷歌浏览器")) || markOf(env.entryButton(u"谷歌浏览器"))->isHidden());
}

void TestSoftwareInstall::installFromTheList_data()
{
    QTest::addColumn<bool>("autoInstall");
    QTest::newRow("安装 pressed") << false;
    QTest::newRow("installed when done") << true;
}

void TestSoftwareInstall::installFromTheList()
{
    QFETCH(bool, autoInstall);
    const QByteArray setup = installerScript(u"Launcher Sample"_s, u"1.0"_s);
    serve("/setup.exe", setup);
    m_server->start();
    CatalogueEnv env(records({{"微信", "/setup.exe", setup, "1.0", "Launcher Sample"}},
                             autoInstall ? "auto_install = true\n" : ""));
    SoftwareInstaller *installer = attach(env);
    QAbstractButton *tile = env.entryButton(u"微信");
    QVERIFY(!markOf(tile));

    QTest::mouseClick(tile, Qt::LeftButton);
    DownloadRow *row = waitForRow(env, u"微信"_s);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Complete, 30000);
    if (!autoInstall) {
        QVERIFY(row->controls().install->isVisible());
        QVERIFY(row->controls().install->isEnabled());
        QCOMPARE(m_runner->starts, 0); // nothing runs before the press
        QTest::mouseClick(row->controls().install, Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(installer->run(u"微信"_s).step, SoftwareInstaller::Run::Step::Succeeded, 30000);
    QCOMPARE(m_runner->starts, 1);
    QVERIFY(!m_runner->lastElevated); // no scope given: the user's rights
    QCOMPARE(row->controls().installStatus->text(), u"安装完成"_s);
    // The download's own line stays as it was.
    QVERIFY(row->controls().status->text().startsWith(u"已完成，SHA-256 校验通过："));
    // NSIS's silent switch, one argument.
    QFile log(m_log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("/S\n"));
    // Read again after the install: the tile now says so.
    QTRY_VERIFY_WITH_TIMEOUT(markOf(tile) && markOf(tile)->isVisible(), 30000);
    QCOMPARE(markOf(tile)->text(), u"已安装"_s);
    QCOMPARE(tile->accessibleDescription(), u"已安装 1.0"_s);
}

void TestSoftwareInstall::fileChangedAfterItsCheckIsNotRun()
{
    const QByteArray setup = installerScript(u"Launcher Sample"_s, u"1.0"_s);
    serve("/setup.exe", setup);
    m_server->start();
    CatalogueEnv env(records({{"微信", "/setup.exe", setup, "1.0", "Launcher Sample"}}));
    SoftwareInstaller *installer = attach(env);
    QTest::mouseClick(env.entryButton(u"微信"), Qt::LeftButton);
    DownloadRow *row = waitForRow(env, u"微信"_s);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Complete, 30000);

    // Someone who can write to the download folder swaps the file after its check.
    QFile file(row->job()->filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    QTest::mouseClick(row->controls().install, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(installer->run(u"微信"_s).step, SoftwareInstaller::Run::Step::Failed, 30000);
    QCOMPARE(m_runner->starts, 0);
    QVERIFY2(row->controls().installStatus->text().contains(u"文件在校验后被改动"),
             qPrintable(row->controls().installStatus->text()));
    QVERIFY(!QFile::exists(m_log));
}

void TestSoftwareInstall::failingInstallerLeavesTheState()
{
    installEntry(u"Launcher Sample"_s, u"1.0"_s);
    const QByteArray setup = installerScript(u"Launcher Sample"_s, u"2.0"_s, 67);
    serve("/setup.exe", setup);
    m_server->start();
    CatalogueEnv env(records({{"微信", "/setup.exe", setup, "2.0", "Launcher Sample"}}));
    SoftwareInstaller *installer = attach(env);
    QAbstractButton *tile = env.entryButton(u"微信");
    QCOMPARE(markOf(tile)->text(), u"可更新"_s);

    const int reads = installer->readCount();
    QTest::mouseClick(tile, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(installer->run(u"微信"_s).step, SoftwareInstaller::Run::Step::Failed, 30000);
    DownloadRow *row = env.downloads()->window()->row(u"微信"_s);
    QCOMPARE(row->controls().installStatus->text(), u"安装失败（退出代码 67）"_s);
    QVERIFY(row->controls().installStatus->isVisible());
    // The installed programs are read again all the same, and nothing changed.
    QTRY_VERIFY_WITH_TIMEOUT(installer->readCount() > reads, 30000);
    QCOMPARE(markOf(tile)->text(), u"可更新"_s);
    QCOMPARE(tile->accessibleDescription(), u"已安装 1.0，可更新到 2.0"_s);
    // The row offers the install again.
    QVERIFY(row->controls().install->isEnabled());
}

void TestSoftwareInstall::pressOnAnOutdatedEntryUpdatesIt()
{
    installEntry(u"Launcher Sample"_s, u"1.0"_s);
    const QByteArray setup = installerScript(u"Launcher Sample"_s, u"2.0"_s);
    serve("/setup.exe", setup);
    m_server->start();
    CatalogueEnv env(records({{"微信", "/setup.exe", setup, "2.0", "Launcher Sample"}}));
    SoftwareInstaller *installer = attach(env);
    QAbstractButton *tile = env.entryButton(u"微信");
    QCOMPARE(markOf(tile)->text(), u"可更新"_s);

    // One press: downloaded, checked and installed, without 安装.
    QTest::mouseClick(tile, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(installer->run(u"微信"_s).step, SoftwareInstaller::Run::Step::Succeeded, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(tile->accessibleDescription(), u"已安装 2.0"_s, 30000);
    QCOMPARE(markOf(tile)->text(), u"已安装"_s);
}

void TestSoftwareInstall::updateAllGoesThroughEachInTurn()
{
    installEntry(u"Sample One"_s, u"1.0"_s);
    installEntry(u"Sample Two"_s, u"3.1"_s);
    const QByteArray one = installerScript(u"Sample One"_s, u"1.5"_s);
    const QByteArray two = installerScript(u"Sample Two"_s, u"3.2"_s);
    const QByteArray plain = "not an installer";
    // The second file is held back until the test has seen the first one installed alone.
    LocalServer *server = m_server.get();
    m_server->server().Get("/one.exe", [one, server](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "GET")
            server->waitAtGate();
        res.set_content(one.constData(), size_t(one.size()), "application/octet-stream");
    });
    serve("/two.exe", two);
    serve("/plain.bin", plain);
    m_server->start();
    // A plain download first: the list is there, and its updates line with it.
    CatalogueEnv env(records({{"微信", "/one.exe", one, "1.5", "Sample One"},
                              {"谷歌浏览器", "/two.exe", two, "3.2", "Sample Two"},
                              {"腾讯QQ", "/plain.bin", plain, "1.0", "Not Installed"}}));
    SoftwareInstaller *installer = attach(env);
    QCOMPARE(installer->updatableEntries().size(), 2);
    QTest::mouseClick(env.entryButton(u"腾讯QQ"), Qt::LeftButton);
    DownloadsWindow *window = env.downloads()->window();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->updatesLabel()->isVisible(), 30000);
    QCOMPARE(window->updatesLabel()->text(), u"2 个软件可更新"_s);
    QVERIFY(window->updateAllButton()->isVisible());

    QTest::mouseClick(window->updateAllButton(), Qt::LeftButton);
    // In catalogue order: the first is installed while the second waits its turn.
    QTRY_COMPARE_WITH_TIMEOUT(installer->run(u"谷歌浏览器"_s).step, SoftwareInstaller::Run::Step::Succeeded,
                              30000);
    QCOMPARE(installer->run(u"微信"_s).step, SoftwareInstaller::Run::Step::None);
    QTRY_VERIFY_WITH_TIMEOUT(window->row(u"微信"_s), 30000);
    QCOMPARE(window->updatesLabel()->text(), u"正在更新第 2 个，共 2 个：微信"_s);
    QVERIFY(!window->updateAllButton()->isVisible());
    server->openGate();
    QTRY_COMPARE_WITH_TIMEOUT(installer->run(u"微信"_s).step, SoftwareInstaller::Run::Step::Succeeded, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(window->updatesLabel()->text(), u"已更新 2 个软件"_s, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(env.entryButton(u"微信")->accessibleDescription(), u"已安装 1.5"_s, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(env.entryButton(u"谷歌浏览器")->accessibleDescription(), u"已安装 3.2"_s,
                              30000);
    QVERIFY(installer->updatableEntries().isEmpty());
    // The plain download was never run.
    QFile log(m_log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("/S\n/S\n"));
}

QTEST_MAIN(TestSoftwareInstall)
#include "test_software_install.moc"
