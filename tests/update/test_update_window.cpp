#include "updatesource.h"
#include "updatetestkit.h"

#include "accessibilityevents.h"

#include "readonlyfolder.h"

#include "core/plugin.h"
#include "frame/app.h"
#include "frame/modules.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"
#include "update/manifest.h"
#include "update/menuwindows.h"
#include "update/progress.h"
#include "update/updater.h"
#include "update/wholeupdate.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qzipwriter_p.h>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

const int kWait = 60000;

} // namespace

class TestUpdateWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: it needs a process in which no size has been reported yet.
    void refreshBeforeSize();
    void goodUpdate();
    void wholeProgramUpdate_data();
    void wholeProgramUpdate();
    void scriptWriterCountsAsWorker();
    void refusedManifest_data();
    void refusedManifest();
    void refusalIsReadAloud_data();
    void refusalIsReadAloud();
    void refusedFile_data();
    void refusedFile();
    void replayAfterNewer();
    void oversizeStopsEarly_data();
    void oversizeStopsEarly();
    void progress_data();
    void progress();
    void twoOpeningsOneDownload();
    void updateButton();
    void noSourceOffersNothing_data();
    void noSourceOffersNothing();
    void canBeClosed_data();
    void canBeClosed();
    void menuEntry();
    void installedCopyOffersNoUpdate_data();
    void installedCopyOffersNoUpdate();

private:
    Form *openWindow();
    void serve(const QByteArray &file, const QString &text = QStringLiteral("新版本说明"));
    QString dirPath(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    QString programName() { return m_services->programFileName(); }
    QString acceptedFile() const { return dirPath(QLatin1String(kAcceptedVersionFileName)); }
    void verifyNothingReplaced();

    std::unique_ptr<UpdateSource> m_source;
    TestKey m_key;
    Config m_config;
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<App> m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startDir;
    QList<QPointer<Form>> m_windows;
};

void TestUpdateWindow::initTestCase()
{
    QCoreApplication::setApplicationVersion(QLatin1String(kRunningVersion));
    m_startDir = QDir::currentPath();
    m_source = std::make_unique<UpdateSource>();
    m_config = updateConfig(m_source->url("/manifest.json"), m_key.publicBase64());
    m_services = std::make_unique<TestServices>(m_config);
    m_app = std::make_unique<App>(*m_services, m_config);
    installUpdate(*m_app);
    m_app->start(false);
    QVERIFY(m_app->mainWindow());
}

void TestUpdateWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The program's directory is its current directory; the update works there.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(writeFile(dirPath(programName()), "old program"));
    m_services->clear();
    // The program's folder, where it keeps the version it has taken.
    m_services->setRunDirectory(m_dir->path());
}

void TestUpdateWindow::cleanup()
{
    m_source->release();
    m_services->releaseEnd();
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    if (dl::Manager *download = Updater::instance().download())
        QVERIFY(download->waitForEnd(kWait));
    m_source->holdAfter(0);
    m_source->release();
    m_services->setRunDirectory(QString());
    Updater::instance().setUp(*m_services, m_config);
    for (const QPointer<Form> &w : std::as_const(m_windows)) {
        if (w && !w->isDestroying())
            w->destroyWindow();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_windows.clear();
    QVERIFY(QDir::setCurrent(m_startDir));
    m_dir.reset();
}

void TestUpdateWindow::cleanupTestCase()
{
    m_app.reset();
    m_source.reset();
}

Form *TestUpdateWindow::openWindow()
{
    Form *form = new UpdateWindow(*m_app);
    m_windows << form;
    form->load(false);
    return form;
}

void TestUpdateWindow::serve(const QByteArray &file, const QString &text)
{
    const QByteArray manifest = manifestJson(m_source->url("/app.bin"), text, file.size(), sha256Of(file));
    m_source->set(manifest, m_key.sign(manifest), file);
}

void TestUpdateWindow::refreshBeforeSize()
{
    QCOMPARE(Updater::instance().totalSize(), 0.0);
    // A chunked answer names no size: bytes arrive while the total is still 0.
    m_source->holdAfter(1, false);
    serve("12345678");
    Form *w = openWindow();
    auto *timer = w->get(updateWindowIds::refresh);
    auto *bar = w->get(updateWindowIds::progressBar);
    auto *line = w->get(updateWindowIds::progressLine);
    QCOMPARE(timer->period(), 1000);
    timer->setPeriod(0); // the test drives the refresh itself
    QCOMPARE(line->text(), s(u"稍等一下，程序已更新了：%"));

    QTRY_COMPARE_WITH_TIMEOUT(Updater::instance().bytesDone(), 1, kWait);
    QCOMPARE(Updater::instance().totalSize(), 0.0);
    emit timer->tick();
    QCOMPARE(line->text(), s(u"稍等一下，程序已更新了：0%"));
    QCOMPARE(bar->position(), 0);
    emit timer->tick();
    QCOMPARE(line->text(), s(u"稍等一下，程序已更新了：0%"));
    QCOMPARE(bar->position(), 0);

    m_source->release();
    QTRY_COMPARE_WITH_TIMEOUT(m_services->ended(), QList<int>{0}, kWait);
    QCOMPARE(Updater::instance().totalSize(), 8.0);
}

void TestUpdateWindow::goodUpdate()
{
    const QByteArray program = "#!/bin/sh\nprintf started > started.txt\n";
    // The program's folder is the test's folder, so the script replaces nothing real.
    m_services->setRunDirectory(m_dir->path());
    serve(program, QStringLiteral("修复了一些问题"));
    Form *w = openWindow();
    auto *text = w->get(updateWindowIds::notes);
    auto *status = w->get(updateWindowIds::status);
    QTRY_COMPARE_WITH_TIMEOUT(text->text(), QStringLiteral("修复了一些问题"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_services->ended(), QList<int>{0}, kWait);
    QCOMPARE(status->text(), s(u"在线更新"));

    // The manifest's version is kept as the newest taken.
    QCOMPARE(readFile(acceptedFile()), QByteArray("1.0.2\n"));

    // The task went out with the update's values.
    const dl::TaskParam p = Updater::instance().taskParam();
    QCOMPARE(QString::fromStdString(p.source), m_source->url("/app.bin"));
    QCOMPARE(QString::fromStdString(p.localFile), QDir::currentPath() + QStringLiteral("/QPLXMD5.exe.tmp"));
    QCOMPARE(p.options, 4096u);
    QCOMPARE(p.connections, 5);
    QCOMPARE(p.blockSize, 10240);
    QVERIFY(bool(p.eventRoutine));

    // The checked file and the script are in place, and the script was started.
    QCOMPARE(readFile(dirPath(QStringLiteral("QPLXMD5.exe.tmp"))), program);
    QVERIFY(QFile::exists(dirPath(QStringLiteral("5update.sh"))));
    const QList<QStringList> runs = m_services->runs();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first(), QStringList({QStringLiteral("/bin/sh"), QStringLiteral("5update.sh")}));

    // Run it as the program would have, from the program's directory.
    QProcess shell;
    shell.setWorkingDirectory(m_dir->path());
    shell.start(QStringLiteral("bash"), runs.first().mid(1));
    QVERIFY(shell.waitForFinished(kWait));
    QCOMPARE(shell.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(dirPath(QStringLiteral("started.txt"))), QByteArray("started"), kWait);

    const QString updated = QStringLiteral("已更新_") + programName();
    QCOMPARE(readFile(dirPath(updated)), program);
    QVERIFY(!QFile::exists(dirPath(programName())));
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("5update.sh"))));
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("QPLXMD5.exe.tmp"))));
}

// The checked file's script is written on the download's thread, which the exit routine
// may leave behind; while it uses the services it counts as a worker, which the exit
// routine waits for before the services can go.
void TestUpdateWindow::wholeProgramUpdate_data()
{
    QTest::addColumn<QString>("marker");    // what the program's folder holds
    QTest::addColumn<bool>("withPackages"); // whether the manifest names the setup and the zip
    QTest::addColumn<QString>("status");    // what the window says ("" when the program ends)
    QTest::newRow("installed copy takes the setup")
        << QString::fromLatin1(kInstalledMarkerName) << true << QString();
    QTest::newRow("unpacked copy takes the zip")
        << QString::fromLatin1(kPackageListName) << true << QString();
    QTest::newRow("installed copy, no setup named") << QString::fromLatin1(kInstalledMarkerName) << false
                                                    << s(u"更新信息没有提供安装程序，已安装的程序未更新");
}

void TestUpdateWindow::wholeProgramUpdate()
{
    QFETCH(QString, marker);
    QFETCH(bool, withPackages);
    QFETCH(QString, status);
    QVERIFY(writeFile(dirPath(marker), "x"));
    const bool installed = marker == QLatin1String(kInstalledMarkerName);

    // The setup as a file; the zip of a folder with the new program and the swap helper.
    QByteArray package = "setup program";
    if (!installed) {
        QBuffer buffer(&package);
        buffer.open(QIODevice::WriteOnly);
        QZipWriter zip(&buffer);
        zip.addFile(u"launcher-1.0.2/"_s + programName(), "new program");
        zip.addFile(u"launcher-1.0.2/"_s + swapHelperName(), "helper");
        zip.addFile(u"launcher-1.0.2/platforms/qwindows.dll"_s, "plugin");
        zip.close();
    }
    QJsonObject o = QJsonDocument::fromJson(
                        manifestJson(m_source->url("/program-alone"), u"整体"_s, 5, sha256Of("12345")))
                        .object();
    if (withPackages) {
        const QJsonObject p{{u"url"_s, m_source->url("/app.bin")},
                            {u"size"_s, double(package.size())},
                            {u"sha256"_s, QString::fromLatin1(sha256Of(package).toHex())}};
        o.insert(installed ? u"installer"_s : u"portable"_s, p);
    }
    const QByteArray manifest = QJsonDocument(o).toJson();
    m_source->set(manifest, m_key.sign(manifest), package);
    Form *w = openWindow();
    auto *statusLine = w->get(updateWindowIds::status);
    if (!status.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(statusLine->text(), status, kWait);
        QVERIFY(Updater::instance().waitForWorkers(kWait));
        QVERIFY(m_services->runs().isEmpty());
        QVERIFY(m_services->ended().isEmpty());
        return;
    }
    if (installed) {
        // The checked setup runs silently in update mode, and the program ends for it.
        QTRY_COMPARE_WITH_TIMEOUT(m_services->ended(), QList<int>{0}, kWait);
        const QString setup = dirPath(QLatin1String(kSetupDownloadName));
        const QString pid = u"/PID="_s + QString::number(m_services->currentProcessId());
        QCOMPARE(m_services->runs(), (QList<QStringList>{{setup, u"/S"_s, u"/UPDATE"_s, pid}}));
        QCOMPARE(readFile(setup), package);
        return;
    }
    // The zip is unpacked beside the program and the new version's helper started from there;
    // the program waits for it to run before it ends.
    const QString staging = dirPath(QLatin1String(kStagingFolderName));
    const QString helper = QDir(staging).filePath(swapHelperName());
    QTRY_VERIFY_WITH_TIMEOUT(!m_services->runs().isEmpty(), kWait);
    QCOMPARE(m_services->runs().first(), (QStringList{helper, u"--program"_s, programName(), u"--pid"_s,
                                                      QString::number(m_services->currentProcessId())}));
    QVERIFY(m_services->ended().isEmpty());
    QCOMPARE(readFile(QDir(staging).filePath(programName())), QByteArray("new program"));
    QCOMPARE(readFile(QDir(staging).filePath(u"platforms/qwindows.dll"_s)), QByteArray("plugin"));
    QVERIFY(!QFileInfo::exists(dirPath(QLatin1String(kPortableDownloadName))));
    QVERIFY(writeFile(QDir(staging).filePath(QLatin1String(kHelperStartedName)), ""));
    QTRY_COMPARE_WITH_TIMEOUT(m_services->ended(), QList<int>{0}, kWait);
    QCOMPARE(readFile(dirPath(programName())), QByteArray("old program"));
}

void TestUpdateWindow::scriptWriterCountsAsWorker()
{
    m_services->setRunDirectory(m_dir->path());
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool released = false;
    m_services->onWrite = [&] {
        std::unique_lock lock(mutex);
        writing = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(kWait), [&] { return released; });
    };
    const auto release = qScopeGuard([&] {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    });
    serve("#!/bin/sh\n", QStringLiteral("修复了一些问题"));
    openWindow();
    {
        std::unique_lock lock(mutex);
        QVERIFY(changed.wait_for(lock, std::chrono::milliseconds(kWait), [&] { return writing; }));
    }
    QVERIFY(!Updater::instance().waitForWorkers(0));
    QVERIFY(m_services->ended().isEmpty());
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    QCOMPARE(m_services->ended(), QList<int>{0});
    m_services->onWrite = nullptr;
}

void TestUpdateWindow::refusedManifest_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QString>("manifestUrl");
    QTest::addColumn<QString>("publicKey");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("accepted"); // the version kept before (null: none)

    const QByteArray file = "new program";
    const QByteArray good =
        manifestJson(m_source->url("/app.bin"), QStringLiteral("说明"), file.size(), sha256Of(file));
    const QString url = m_source->url("/manifest.json");
    const QString key = m_key.publicBase64();
    QByteArray tampered = good;
    tampered.replace("app.bin", "app.bim");
    const TestKey other;

    const QString badSignature = manifestErrorText(ManifestError::BadSignature);
    QTest::newRow("tampered") << tampered << m_key.sign(good) << url << key << badSignature << QByteArray();
    QTest::newRow("truncated") << good.left(good.size() - 10) << m_key.sign(good) << url << key
                               << badSignature << QByteArray();
    QTest::newRow("other key") << good << other.sign(good) << url << key << badSignature << QByteArray();
    QTest::newRow("unsigned") << good << QByteArray() << url << key
                              << manifestErrorText(ManifestError::Unsigned) << QByteArray();
    const QByteArray notManifest = "<html>update</html>";
    QTest::newRow("malformed") << notManifest << m_key.sign(notManifest) << url << key
                               << manifestErrorText(ManifestError::Malformed) << QByteArray();
    QTest::newRow("key in hex, other key")
        << good << other.sign(good) << url << m_key.publicHex() << badSignature << QByteArray();
    QTest::newRow("no key configured") << good << m_key.sign(good) << url << QString()
                                       << manifestErrorText(ManifestError::NoKey) << QByteArray();
    QTest::newRow("no source configured")
        << good << m_key.sign(good) << QString() << key << s(u"未配置更新源") << QByteArray();
    QTest::newRow("source unreachable")
        << good << m_key.sign(good) << QStringLiteral("https://127.0.0.1:1/manifest.json") << key
        << s(u"无法获取更新信息：服务器拒绝连接") << QByteArray();

    // Signed, but not newer than the running program (1.0.1), older than one taken
    // before, or without a version that can be compared.
    const auto versioned = [&](const QString &version) {
        return manifestJson(m_source->url("/app.bin"), QStringLiteral("说明"), file.size(), sha256Of(file),
                            version);
    };
    const auto versionRow = [&](const char *name, const QString &version, const QString &status,
                                const QByteArray &accepted = QByteArray()) {
        const QByteArray m = versioned(version);
        QTest::newRow(name) << m << m_key.sign(m) << url << key << status << accepted;
    };
    versionRow("same version", QStringLiteral("1.0.1"), s(u"已是最新版本"));
    versionRow("same version, longer spelling", QStringLiteral("1.0.1.0"), s(u"已是最新版本"));
    versionRow("older version", QStringLiteral("1.0.0"), s(u"已是最新版本"));
    versionRow("same number with a leading zero", QStringLiteral("1.0.01"), s(u"已是最新版本"));
    versionRow("replay: older than one taken before", QStringLiteral("1.0.2"),
               manifestErrorText(ManifestError::Replayed), "1.0.3\n");
    versionRow("malformed version", QStringLiteral("1.0.2-beta"),
               manifestErrorText(ManifestError::BadVersion));
    versionRow("empty version", QStringLiteral(""), manifestErrorText(ManifestError::BadVersion));
    versionRow("no version", QString(), manifestErrorText(ManifestError::NoVersion));
    versionRow("no version after one was taken", QString(), manifestErrorText(ManifestError::NoVersion),
               "1.0.2\n");
}

void TestUpdateWindow::refusedManifest()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, signature);
    QFETCH(QString, manifestUrl);
    QFETCH(QString, publicKey);
    QFETCH(QString, status);
    QFETCH(QByteArray, accepted);

    if (!accepted.isNull())
        QVERIFY(writeFile(acceptedFile(), accepted));
    const Config config = updateConfig(manifestUrl, publicKey);
    Updater::instance().setUp(*m_services, config);
    m_source->set(manifest, signature, "new program");
    const int adds = Updater::instance().addsAccepted();
    const int fileGets = m_source->fileGets();

    Form *w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->get(updateWindowIds::status)->text(), status, kWait);
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    QCOMPARE(w->get(updateWindowIds::notes)->text(), QString());

    // The update button cannot help: it is disabled, says why, and a press keeps the reason.
    auto *update = w->get(updateWindowIds::update);
    QVERIFY(!update->isEnabled());
    QVERIFY2(update->toolTip().contains(status), qPrintable(update->toolTip()));
    QTest::mouseClick(update, Qt::LeftButton);
    QCOMPARE(w->get(updateWindowIds::status)->text(), status);

    // Nothing was fetched or started, and the program is as it was.
    QCOMPARE(Updater::instance().addsAccepted(), adds);
    QCOMPARE(m_source->fileGets(), fileGets);
    QCOMPARE(readFile(dirPath(programName())), QByteArray("old program"));
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("QPLXMD5.exe.tmp"))));
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("5update.sh"))));
    QVERIFY(m_services->runs().isEmpty());
    QVERIFY(m_services->ended().isEmpty());
    // A refused manifest changes nothing of what was taken before.
    QCOMPARE(readFile(acceptedFile()), accepted.isNull() ? QByteArray() : accepted);
}

void TestUpdateWindow::refusalIsReadAloud_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QString>("status");

    const QByteArray file = "new program";
    const QByteArray good =
        manifestJson(m_source->url("/app.bin"), QStringLiteral("说明"), file.size(), sha256Of(file));
    QByteArray tampered = good;
    tampered.replace("app.bin", "app.bim");
    QTest::newRow("unsigned") << good << QByteArray() << manifestErrorText(ManifestError::Unsigned);
    QTest::newRow("tampered") << tampered << m_key.sign(good)
                              << manifestErrorText(ManifestError::BadSignature);
}

// A screen reader reads the status line as it is shown: the reason the manifest was
// refused, not the caption the window was built with, and it is told of the change.
void TestUpdateWindow::refusalIsReadAloud()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, signature);
    QFETCH(QString, status);

    m_source->set(manifest, signature, "new program");
    launcher::test::clearToldEvents();
    Form *w = openWindow();
    auto *line = w->get(updateWindowIds::status);
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), status, kWait);
    QVERIFY(Updater::instance().waitForWorkers(kWait));

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(line);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), status);
    const QList<launcher::test::ToldEvent> told = launcher::test::toldEvents(line, QAccessible::NameChanged);
    QVERIFY2(!told.isEmpty(), "a screen reader is not told of the refusal");
    QCOMPARE(told.last().name, status);
}

void TestUpdateWindow::refusedFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<QString>("status");
    const QByteArray file = "#!/bin/sh\necho new\n";
    QTest::newRow("digest differs") << QStringLiteral("/app.bin") << qint64(file.size()) << sha256Of("other")
                                    << fileCheckText(FileCheck::DigestMismatch);
    QTest::newRow("size differs") << QStringLiteral("/app.bin") << qint64(file.size() + 1) << sha256Of(file)
                                  << fileCheckText(FileCheck::SizeMismatch);
    QTest::newRow("truncated file") << QStringLiteral("/app.bin") << qint64(file.size() - 3)
                                    << sha256Of(file.left(file.size() - 3))
                                    << fileCheckText(FileCheck::SizeMismatch);
    QTest::newRow("download fails") << QStringLiteral("/missing.bin") << qint64(file.size()) << sha256Of(file)
                                    << s(u"更新下载失败（HTTP 404），程序未更新");
}

void TestUpdateWindow::refusedFile()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(QByteArray, sha256);
    QFETCH(QString, status);
    const QByteArray file = "#!/bin/sh\necho new\n";
    const QByteArray manifest =
        manifestJson(m_source->url(path.toLatin1().constData()), QString(), size, sha256);
    m_source->set(manifest, m_key.sign(manifest), file);
    const int adds = Updater::instance().addsAccepted();

    Form *w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->get(updateWindowIds::status)->text(), status, kWait);
    if (dl::Manager *download = Updater::instance().download())
        QVERIFY(download->waitForEnd(kWait));
    QCOMPARE(Updater::instance().addsAccepted(), adds + 1);
    auto *update = w->get(updateWindowIds::update);
    QVERIFY(!update->isEnabled());
    QCOMPARE(update->toolTip(), status);

    // The file is not used: no script, nothing started, the program untouched.
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("5update.sh"))));
    QVERIFY(m_services->runs().isEmpty());
    QVERIFY(m_services->ended().isEmpty());
    QCOMPARE(readFile(dirPath(programName())), QByteArray("old program"));
}

// An old signed manifest served again after a newer one was taken is refused,
// although it is newer than the running program.
void TestUpdateWindow::replayAfterNewer()
{
    const QByteArray newer = "#!/bin/sh\necho 1.0.3\n";
    const QByteArray older = "#!/bin/sh\necho 1.0.2\n";
    const QByteArray newerManifest = manifestJson(m_source->url("/app.bin"), QString(), newer.size(),
                                                  sha256Of(newer), QStringLiteral("1.0.3"));
    const QByteArray olderManifest = manifestJson(m_source->url("/app.bin"), QString(), older.size(),
                                                  sha256Of(older), QStringLiteral("1.0.2"));
    // The newer one is taken, but its download is not the file it names (the program
    // keeps running as 1.0.1).
    m_source->set(newerManifest, m_key.sign(newerManifest), older);
    Form *first = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(first->get(updateWindowIds::status)->text(),
                              fileCheckText(FileCheck::DigestMismatch), kWait);
    QCOMPARE(readFile(acceptedFile()), QByteArray("1.0.3\n"));

    // Then someone on the way serves the older signed manifest again.
    m_source->set(olderManifest, m_key.sign(olderManifest), older);
    const int adds = Updater::instance().addsAccepted();
    const int fileGets = m_source->fileGets();
    Form *second = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(second->get(updateWindowIds::status)->text(),
                              manifestErrorText(ManifestError::Replayed), kWait);
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    QCOMPARE(Updater::instance().addsAccepted(), adds);
    QCOMPARE(m_source->fileGets(), fileGets);
    QCOMPARE(readFile(acceptedFile()), QByteArray("1.0.3\n"));
    verifyNothingReplaced();
}

void TestUpdateWindow::oversizeStopsEarly_data()
{
    QTest::addColumn<bool>("sized");
    QTest::addColumn<int>("sendBeforeHold");
    // The answer's length is announced and larger: stopped at the announcement.
    QTest::newRow("announced larger") << true << 1;
    // No length announced: stopped once more than the manifest's size has come.
    QTest::newRow("chunked, grows past the size") << false << 3000;
}

// A server that sends more than the manifest's size is cut off at once, not at the
// end of its answer; the file is not kept and nothing replaces the program.
void TestUpdateWindow::oversizeStopsEarly()
{
    QFETCH(bool, sized);
    QFETCH(int, sendBeforeHold);
    const QByteArray program = "#!/bin/sh\necho new\n";
    // The server's answer: the program followed by much more.
    const QByteArray answer = program + QByteArray(256 * 1024, 'z');
    const QByteArray manifest =
        manifestJson(m_source->url("/app.bin"), QString(), program.size(), sha256Of(program));
    m_source->set(manifest, m_key.sign(manifest), answer);
    // The rest of the answer waits until the test ends: only a download that stops by
    // itself gets to its end while the server holds.
    m_source->holdAfter(size_t(sendBeforeHold), sized);
    const int adds = Updater::instance().addsAccepted();

    Form *w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(w->get(updateWindowIds::status)->text(), fileCheckText(FileCheck::SizeMismatch),
                              kWait);
    dl::Manager *download = Updater::instance().download();
    QVERIFY(download);
    QVERIFY(download->waitForEnd(kWait));
    QCOMPARE(Updater::instance().addsAccepted(), adds + 1);
    // The task's byte limit (the manifest's size) ended it, not a stop from outside.
    QCOMPARE(download->outcome(), dl::Manager::Outcome::Failed);
    QVERIFY(download->tooLarge());
    QCOMPARE(m_source->mostSent(), size_t(sendBeforeHold));
    QVERIFY(m_source->mostSent() < size_t(answer.size()));
    verifyNothingReplaced();
    // Nothing of it stays for a later download to resume from.
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("QPLXMD5.exe.tmp"))));
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("QPLXMD5.exe.tmp.part"))));
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("QPLXMD5.exe.tmp.part.state"))));
}

void TestUpdateWindow::verifyNothingReplaced()
{
    QCOMPARE(readFile(dirPath(programName())), QByteArray("old program"));
    QVERIFY(!QFile::exists(dirPath(QStringLiteral("5update.sh"))));
    QVERIFY(m_services->runs().isEmpty());
    QVERIFY(m_services->ended().isEmpty());
}

void TestUpdateWindow::progress_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("percent");
    QTest::newRow("1 of 8") << 8 << 13;
    QTest::newRow("1 of 3") << 3 << 33;
}

void TestUpdateWindow::progress()
{
    QFETCH(int, size);
    QFETCH(int, percent);
    m_source->holdAfter(1);
    // The end waits inside the program's end, so the finished task is still the
    // manager's and its bytes still count.
    m_services->holdEnd();
    serve(QByteArray(size, 'x'));
    Form *w = openWindow();
    auto *timer = w->get(updateWindowIds::refresh);
    auto *bar = w->get(updateWindowIds::progressBar);
    auto *line = w->get(updateWindowIds::progressLine);
    QCOMPARE(timer->period(), 1000);
    timer->setPeriod(0);

    QTRY_VERIFY_WITH_TIMEOUT(
        Updater::instance().bytesDone() == 1 && Updater::instance().totalSize() == double(size), kWait);
    emit timer->tick();
    QCOMPARE(bar->position(), percent);
    QCOMPARE(line->text(), progressText(0)); // one refresh behind the bar
    emit timer->tick();
    QCOMPARE(line->text(), progressText(percent));

    m_source->release();
    QTRY_COMPARE_WITH_TIMEOUT(m_services->ended(), QList<int>{0}, kWait);
    QCOMPARE(Updater::instance().bytesDone(), size);
    emit timer->tick();
    QCOMPARE(bar->position(), 100);
    QCOMPARE(line->text(), progressText(percent));
    emit timer->tick();
    QCOMPARE(line->text(), progressText(100));
    m_services->releaseEnd();
}

void TestUpdateWindow::twoOpeningsOneDownload()
{
    m_source->holdAfter(1);
    serve("#!/bin/sh\necho new\n", QStringLiteral("第二次"));
    const int adds = Updater::instance().addsAccepted();
    const int manifestGets = m_source->manifestGets();

    QPointer<Form> first = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(Updater::instance().bytesDone(), 1, kWait);
    QPointer<Form> second = openWindow();
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(second->get(updateWindowIds::notes)->text(), QStringLiteral("第二次"), kWait);
    QCOMPARE(m_source->manifestGets(), manifestGets + 2);
    QCOMPARE(Updater::instance().addsAccepted(), adds + 1);

    // Both close without a prompt; the download goes on without them.
    first->get(updateWindowIds::close)->click();
    QTest::mouseClick(second->get(updateWindowIds::downloadLink), Qt::LeftButton);
    QCOMPARE(m_services->opened(), QStringList{m_source->url("/app.bin")});
    QTRY_VERIFY_WITH_TIMEOUT(!first && !second, kWait);
    QVERIFY(m_services->boxes().isEmpty());
    QVERIFY(m_services->ended().isEmpty());

    m_source->release();
    QTRY_COMPARE_WITH_TIMEOUT(m_services->ended(), QList<int>{0}, kWait);
    QVERIFY(Updater::instance().download());
    QVERIFY(Updater::instance().download()->waitForEnd(kWait));
    QCOMPARE(m_services->runs().size(), 1);
    QCOMPARE(Updater::instance().addsAccepted(), adds + 1);
}

void TestUpdateWindow::updateButton()
{
    // A download under way, held after its first byte.
    m_source->holdAfter(1);
    serve("#!/bin/sh\necho new\n");
    Form *w = openWindow();
    QTRY_COMPARE_WITH_TIMEOUT(Updater::instance().bytesDone(), 1, kWait);
    auto *status = w->get(updateWindowIds::status);
    auto *close = w->get(updateWindowIds::close);
    auto *update = w->get(updateWindowIds::update);
    QCOMPARE(status->text(), s(u"在线更新"));
    QVERIFY(update->isEnabled());
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(!update->isEnabled());
    QVERIFY(close->isVisible());
    QCOMPARE(status->text(), s(u"正在进行更新，已完成%"));
    // A second press of the disabled button changes nothing.
    status->setText(QStringLiteral("x"));
    QTest::mouseClick(update, Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("x"));
    QVERIFY(m_services->ended().isEmpty());
}

void TestUpdateWindow::noSourceOffersNothing_data()
{
    QTest::addColumn<QString>("manifestUrl");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << QStringLiteral("  ");
}

// Without an update source the window says so and offers nothing that would need one.
void TestUpdateWindow::noSourceOffersNothing()
{
    QFETCH(QString, manifestUrl);
    Updater::instance().setUp(*m_services, updateConfig(manifestUrl, m_key.publicBase64()));
    QPointer<Form> w = openWindow();
    auto *status = w->get(updateWindowIds::status);
    auto *update = w->get(updateWindowIds::update);
    auto *link = w->get(updateWindowIds::downloadLink);
    QCOMPARE(status->text(), s(u"未配置更新源"));
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    QCoreApplication::processEvents();
    QCOMPARE(status->text(), s(u"未配置更新源"));

    // The update button: disabled, saying why; pressing it leaves the reason.
    QVERIFY(!update->isEnabled());
    QVERIFY2(update->toolTip().contains(s(u"未配置更新源")), qPrintable(update->toolTip()));
    QTest::mouseClick(update, Qt::LeftButton);
    update->click();
    QCOMPARE(status->text(), s(u"未配置更新源"));

    // The download link: no address behind it, so it is no link.
    QVERIFY(!link->isEnabled());
    QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!link->toolTip().isEmpty());
    QTest::mouseClick(link, Qt::LeftButton);
    emit link->leftPressed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w && w->isVisible() && !w->isDestroying());
    QVERIFY(m_services->opened().isEmpty());

    // The system close asks nothing about a page there is none of; the program ends.
    w->close();
    QVERIFY(m_services->boxes().isEmpty());
    QVERIFY(m_services->opened().isEmpty());
    QCOMPARE(m_services->ended(), QList<int>{0});
}

void TestUpdateWindow::canBeClosed_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("yes: open the page, then end") << int(AnswerYes) << true;
    QTest::newRow("no: end") << int(AnswerNo) << false;
}

void TestUpdateWindow::canBeClosed()
{
    QFETCH(int, answer);
    QFETCH(bool, opens);
    // An address with blanks at both ends (half- and full-width); the browser gets it trimmed.
    const QString address = m_source->url("/app.bin");
    const QByteArray file = "x";
    const QByteArray manifest = manifestJson(QStringLiteral(" ") + address + QStringLiteral("\u3000 "),
                                             QString(), file.size(), sha256Of(file));
    m_source->set(manifest, m_key.sign(manifest), file);
    m_services->setAnswer(answer);

    QPointer<Form> w = openWindow();
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    if (dl::Manager *download = Updater::instance().download())
        QVERIFY(download->waitForEnd(kWait));
    QVERIFY(w->isVisible());
    w->close();
    QCOMPARE(m_services->boxes(), QStringList{s(u"提示|是否打开网页进行下载？|4")});
    QCOMPARE(m_services->opened(), opens ? QStringList{address} : QStringList());
    QCOMPARE(m_services->ended(), QList<int>{0});
    // The program ends; the window is never merely closed.
    QVERIFY(w && !w->isDestroying());
}

void TestUpdateWindow::menuEntry()
{
    Updater::instance().setUp(*m_services, updateConfig(QString(), m_key.publicBase64()));
    Form *main = m_app->mainWindow();
    main->show();
    m_app->runMenuEntry(MenuEntry::Update);
    QVERIFY(!main->isVisible());
    QPointer<Form> w;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == s(u"更新窗口") && top->isVisible())
            w = qobject_cast<Form *>(top);
    }
    QVERIFY(w);
    m_windows << w.data();
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    w->get(updateWindowIds::cancel)->click();
    QVERIFY(main->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w, kWait);
}

void TestUpdateWindow::installedCopyOffersNoUpdate_data()
{
    QTest::addColumn<bool>("packaged"); // else: a program folder this user cannot write
    QTest::addColumn<QString>("reason");
    QTest::newRow("installed by the package manager") << true << s(u"本程序由系统软件包管理器更新");
    QTest::newRow("program folder not writable") << false << s(u"程序所在文件夹不可写，无法在此更新");
}

// A copy the package manager owns, or one whose folder this user cannot write, is
// not replaced by the update window: it says why, fetches nothing, writes nothing
// and starts no script, whatever is pressed; the window's worker refuses as well.
void TestUpdateWindow::installedCopyOffersNoUpdate()
{
    QFETCH(bool, packaged);
    QFETCH(QString, reason);
    serve("new program");
    const QString program = dirPath(s(u"prefix/bin"));
    QVERIFY(writableByAnyone(m_dir->path()));
    QVERIFY(writableByAnyone(program));
    if (packaged) {
        const QString modules = installedModuleFolder(program);
        QVERIFY(QDir().mkpath(modules));
        QVERIFY(writeFile(modules + s(u"/packaged"), QByteArray()));
    } else {
        QVERIFY(readOnlyFolder(program));
    }
    m_services->setRunDirectory(program);
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    const int manifestGets = m_source->manifestGets();
    const int adds = Updater::instance().addsAccepted();

    QPointer<Form> w;
    QString workerStatus;
    {
        AsUnprivileged user;
        QVERIFY(user.ok());
        w = openWindow();
        UpdateSink sink;
        sink.setText = [](const QString &) {};
        sink.setStatus = [&workerStatus](const QString &t) { workerStatus = t; };
        Updater::instance().startWorker(std::move(sink));
    }
    QCOMPARE(workerStatus, reason);
    auto *status = w->get(updateWindowIds::status);
    auto *update = w->get(updateWindowIds::update);
    auto *link = w->get(updateWindowIds::downloadLink);
    QCOMPARE(status->text(), reason);
    QVERIFY(!update->isEnabled());
    QCOMPARE(update->toolTip(), reason);
    QVERIFY(!link->isEnabled());
    QVERIFY(Updater::instance().waitForWorkers(kWait));
    QCoreApplication::processEvents();

    update->click();
    emit link->leftPressed();
    QCOMPARE(status->text(), reason);
    w->close();
    QVERIFY(m_services->boxes().isEmpty());
    QVERIFY(m_services->opened().isEmpty());
    QCOMPARE(m_services->ended(), QList<int>{0});

    QCOMPARE(m_source->manifestGets(), manifestGets);
    QCOMPARE(Updater::instance().addsAccepted(), adds);
    QVERIFY(m_services->runs().isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), before);
    QVERIFY(QDir(program).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int main(int argc, char **argv)
{
    // No web engine. The test CA is trusted through the settings' [http] ca_file only.
    qputenv("LAUNCHER_NO_WEB", "1");
    qunsetenv("SSL_CERT_FILE");
    QApplication app(argc, argv);
    TestUpdateWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_update_window.moc"
