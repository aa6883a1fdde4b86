#include "updatesource.h"
#include "updatetestkit.h"

#include "core/exitroutines.h"
#include "frame/app.h"
#include "frame/modules.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"
#include "update/menuwindows.h"
#include "update/updater.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

const int kWait = 60000;

} // namespace

// The program's end while the update downloads. A process of its own: after the
// exit routine the update stays closed for the rest of the run.
class TestUpdateExit : public QObject
{
    Q_OBJECT

private slots:
    void exitStopsRunningDownload();
};

void TestUpdateExit::exitStopsRunningDownload()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString startDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    UpdateSource source;
    TestKey key;
    const Config config = updateConfig(source.url("/manifest.json"), key.publicBase64());
    TestServices services(config);
    services.setRunDirectory(dir.path());
    App app(services, config);
    installUpdate(app);
    QVERIFY(writeFile(dir.filePath(services.programFileName()), "old program"));

    const QByteArray file = "#!/bin/sh\necho new\n";
    const QByteArray manifest = manifestJson(source.url("/app.bin"), QString(), file.size(), sha256Of(file));
    source.set(manifest, key.sign(manifest), file);
    source.holdAfter(1);

    Updater &updater = Updater::instance();
    QPointer<Form> w = new UpdateWindow(app);
    w->load(false);
    QTRY_COMPARE_WITH_TIMEOUT(updater.bytesDone(), 1, kWait);
    QVERIFY(updater.waitForWorkers(kWait));
    QVERIFY(!updater.taskParam().source.empty());

    // What every end of the program runs first.
    QVERIFY(runExitRoutines() >= 1);
    QVERIFY(updater.download());
    QVERIFY(updater.download()->waitForEnd(kWait));
    QCOMPARE(updater.download()->outcome(), dl::Manager::Outcome::Stopped);
    QCOMPARE(updater.bytesDone(), 0);

    // The parameters are released: back to the record the program started with.
    const dl::TaskParam p = updater.taskParam();
    QVERIFY(p.source.empty());
    QVERIFY(p.localFile.empty());
    QCOMPARE(p.options, 1u);
    QVERIFY(!p.eventRoutine);

    // A stopped download is no failure to report, and nothing replaces the program.
    QCoreApplication::processEvents();
    QCOMPARE(w->get(updateWindowIds::status)->text(), s(u"在线更新"));
    QVERIFY(services.runs().isEmpty());
    QVERIFY(services.ended().isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("5update.sh"))));
    QCOMPARE(readFile(dir.filePath(services.programFileName())), QByteArray("old program"));

    // While the program ends, a window opened late starts no worker and no download.
    const int manifestGets = source.manifestGets();
    const int adds = updater.addsAccepted();
    QPointer<Form> late = new UpdateWindow(app);
    late->load(false);
    QVERIFY(updater.waitForWorkers(kWait));
    QCOMPARE(source.manifestGets(), manifestGets);
    QCOMPARE(updater.addsAccepted(), adds);

    source.release();
    delete w.data();
    delete late.data();
    QVERIFY(QDir::setCurrent(startDir));
}

int main(int argc, char **argv)
{
    qputenv("LAUNCHER_NO_WEB", "1");
    qunsetenv("SSL_CERT_FILE");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QLatin1String(kRunningVersion));
    TestUpdateExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_update_exit.moc"
