// The downloads list across a restart: its state file in the user's data folder,
// rows that come back, unfinished downloads that continue from their partial data,
// the words for a checksum that a catalogue feed promised, and the vendor's page offered
// once the vendor has replaced the file a record describes.

#include "catalogueenv.h"
#include "feedsource.h"
#include "testfiles.h"

#include "catalogue/downloadstate.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <mutex>

using namespace launcher;
using namespace Qt::StringLiterals;

using launcher::test::readFile;

namespace {

// Fills the buffer from a linear congruential generator, so the same size and seed give the same
// bytes on each run and a downloaded file can be compared in full. The top byte of the state is
// taken because the low bits of such a generator repeat after short periods. With seed 5 the first
// state is 5 * 1664525 + 1013904223 = 1022226848, and shifting it right by 24 gives 60. Unsigned
// overflow wraps and is intended.
QByteArray makeBody(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// WriteOnly truncates, so old content is replaced and not appended to. The QFile is closed on
// return, which flushes it for a reader that follows at once. It creates no folders: the parent
// has to exist, otherwise opening fails and the result is false, as it is for a short write.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Collects the file URLs the program asks the desktop to open, so that a test can compare them and
// no viewer or file manager starts. The handler is set for the whole process, so one instance at a
// time should live, and it has to exist before the click it is to catch.
class FileOpenings : public QObject
{
    Q_OBJECT
public:
    FileOpenings() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    ~FileOpenings() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given in the constructor, so it must stay a slot and
    // the two names must match.
    void open(const QUrl &url) { urls << url; }
};

// One run of the program: the catalogue on a given download folder. Destroying it
// ends the run without its exit routines, as a killed program ends.
struct Run
{
    // extraToml is appended after the [general] table, so it has to begin with a table header of
    // its own; bare keys would land in [general]. Errors in the text are printed but do not stop
    // the run, which goes on with whatever was parsed.
    Run(const QString &folder, const QByteArray &extraToml)
    {
        QStringList errors;
        config = Config::fromText("[general]\ndownload_folder = \"" + QFile::encodeName(folder) + "\"\n" +
                                      extraToml,
                                  u"test"_s, &errors);
        if (!errors.isEmpty())
            qWarning("%s", qPrintable(errors.join(u'\n')));
        // The order matters: App is handed *services, and the catalogue is installed before
        // start().
        services = std::make_unique<CatalogueServices>(config);
        app = std::make_unique<App>(*services, config);
        installCatalogue(*app);
        app->start(true);
        // press() looks its button up in the main window straight after construction, so the pages
        // are built here and not left until someone visits them. The CataloguePages child must
        // exist by now, as the pointer is not checked.
        app->mainWindow()->findChild<CataloguePages *>()->ensureAll();
    }
    // The app goes first because it was given a reference to the services. Tests put a Run in its
    // own block to reach this point before they look at the disk or start a second Run.
    ~Run()
    {
        app.reset();
        services.reset();
    }
    CatalogueDownloads *downloads() const { return CatalogueDownloads::of(*app); }
    // Null both when the list has no window yet and when the window has no row for the key.
    // Callers that go on to use the row check it first.
    DownloadRow *row(const QString &key) const
    {
        return downloads()->window() ? downloads()->window()->row(key) : nullptr;
    }
    // Clicks the entry's button as a user would. A failed QVERIFY2 in here returns from this
    // helper and not from the calling test, which is why callers go on to check that the row
    // appeared.
    void press(const QString &key) const
    {
        const CatalogueEntry *entry = findCatalogueEntry(key);
        QVERIFY2(entry, qPrintable(key));
        auto *button = app->mainWindow()->get(catalogueButtonId(*entry));
        app->mainWindow()->get(mainWindowIds::pages)->setCurrentPage(0);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Declared in order of dependence: members are destroyed in reverse, so the app would go
    // before the services and the config even without the explicit resets.
    Config config;
    std::unique_ptr<CatalogueServices> services;
    std::unique_ptr<App> app;
};

// A row with just the fields that the tests do not vary; the checksum, sizes and error text keep
// their defaults until a test sets them. The path is placed inside the folder, as reading
// requires: key "k" in folder "/d" gives "/d/k.bin".
SavedDownload savedRow(const QString &key, SavedDownload::Status status, const QString &folder)
{
    SavedDownload row;
    row.key = key;
    row.address = u"http://127.0.0.1:1/"_s + key;
    row.folder = folder;
    row.path = folder + u"/"_s + key + u".bin"_s;
    row.status = status;
    return row;
}

} // namespace

// Qt Test uses one object for all tests and calls init() and cleanup() around each data row, so
// whatever a row changes in the members has to be reset there. The request handlers run on the
// server's threads while the tests run on the GUI thread.
class TestCatalogueRestart : public QObject
{
    Q_OBJECT
public:
    // The big body is 1,228,800 bytes, well beyond the 262,144 that the server sends before its
    // gate, so its download cannot finish until a test opens the gate. Different seeds keep the
    // two bodies distinct.
    TestCatalogueRestart() : m_big(makeBody(1200 * 1024, 5)), m_small(makeBody(60 * 1024, 9)) {}

private slots:
    void init();
    void cleanup();
    void stateFile_data();
    void stateFile();
    void unfinishedResumesAfterRestart_data();
    void unfinishedResumesAfterRestart();
    void endedRowsComeBack_data();
    void endedRowsComeBack();
    void removedRowStaysGone();
    void writtenOnChangesNotOnProgress();
    void checksumWordsNameTheirSource_data();
    void checksumWordsNameTheirSource();
    void vendorReplacedTheFile_data();
    void vendorReplacedTheFile();

private:
    // /big.bin (with an ETag, held back after its first 256 KiB until the gate opens,
    // ranges answered), /small.bin and /missing.bin (404). Every GET's Range header is
    // recorded.
    void serve();
    QStringList ranges();

    // Const, so the handlers can read the bodies from the server's threads without a lock.
    const QByteArray m_big;
    const QByteArray m_small;
    std::unique_ptr<LocalServer> m_server;
    std::unique_ptr<QTemporaryDir> m_home; // data and cache folders of the user
    std::mutex m_mutex;
    // One entry for each GET of /big.bin, in order of arrival; an empty string stands for a
    // request without a Range header. Guarded by m_mutex.
    QStringList m_ranges;
};

// Gives each data row an empty user folder and a server with a closed gate. The environment is set
// before a Run exists, so the state file's path resolves inside m_home and a list left by an
// earlier row is not found.
void TestCatalogueRestart::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(u"data"_s)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home->filePath(u"cache"_s)));
    {
        std::lock_guard lock(m_mutex);
        m_ranges.clear();
    }
    // The routes are registered before the server starts listening, so no request can arrive ahead
    // of its handler.
    m_server = std::make_unique<LocalServer>();
    serve();
    m_server->start();
}

// The server is dropped first, since its handlers hold this object and a raw pointer to the
// server. The test's own Run objects are locals and have ended by now.
void TestCatalogueRestart::cleanup()
{
    m_server.reset();
    m_home.reset();
}

void TestCatalogueRestart::serve()
{
    LocalServer *server = m_server.get();
    // The range is noted when the request arrives, before any of the body is sent, so a test can
    // see a request that is still held at the gate.
    server->server().Get("/big.bin", [this, server](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(m_mutex);
            m_ranges << QString::fromStdString(req.get_header_value("Range"));
        }
        res.set_header("ETag", "\"big-1\"");
        // With a content provider of known length the library answers Range requests itself and
        // passes absolute offsets, so a download continued at 262144 starts here with that offset
        // and is held by the same gate as a full one.
        res.set_content_provider(size_t(m_big.size()), "application/octet-stream",
                                 [this, server](size_t offset, size_t length, httplib::DataSink &sink) {
                                     constexpr size_t gate = 256 * 1024;
                                     // Blocks this server thread, and with it the connection,
                                     // while the gate is closed.
                                     if (offset >= gate)
                                         server->waitAtGate();
                                     // A chunk that starts below the gate must end there, or bytes
                                     // beyond it would slip out unheld. At offset 245760 (240 KiB)
                                     // the end is cut to 262144, so the chunk is 16 KiB and not
                                     // the usual 32 KiB.
                                     const size_t end =
                                         offset < gate ? qMin(offset + length, gate) : offset + length;
                                     const size_t chunk = qMin<size_t>(end - offset, 32 * 1024);
                                     // The result of the write is passed back, so a client that
                                     // has gone away, as when a Run ends, stops the transfer.
                                     return sink.write(m_big.constData() + offset, chunk);
                                 });
    });
    server->server().Get("/small.bin", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(m_small.constData(), size_t(m_small.size()), "application/octet-stream");
    });
    server->server().Get("/missing.bin", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
}

// Returns a copy made under the lock, so the caller can count and slice it while requests keep
// arriving.
QStringList TestCatalogueRestart::ranges()
{
    std::lock_guard lock(m_mutex);
    return m_ranges;
}

namespace {

// What readDownloadsState() gives for a data row: an empty list, the list written just before, or
// the one well-formed row among malformed ones. It travels through the data table as an int.
enum class Expect { Nothing, Previous, GoodRowOnly };

} // namespace

void TestCatalogueRestart::stateFile_data()
{
    // What is on disk where the list's file is (null: nothing), what a crashed write
    // left beside it, and what reading gives.
    QTest::addColumn<bool>("previous");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("leftover");
    QTest::addColumn<int>("expect");
    // Null, unlike QByteArray("") in the "empty file" row, which is empty but not null.
    // stateFile() uses isNull() to tell "write no file" from "write a file of zero bytes".
    const QByteArray none;
    const QByteArray good = R"({"key": "微信", "address": "http://127.0.0.1:1/a", "folder": "/d",)"
                            R"( "path": "/d/a.exe", "status": "complete", "total": 12})";
    QTest::newRow("written and read back") << true << none << none << int(Expect::Previous);
    QTest::newRow("no file") << false << none << none << int(Expect::Nothing);
    QTest::newRow("empty file") << false << QByteArray("") << none << int(Expect::Nothing);
    QTest::newRow("truncated") << false << QByteArray("truncated") << none << int(Expect::Nothing);
    QTest::newRow("not JSON") << false << QByteArray("\x01\xff\xfe garbage") << none << int(Expect::Nothing);
    QTest::newRow("a JSON array") << false << QByteArray("[1, 2]") << none << int(Expect::Nothing);
    // The row inside is the good one, so the version number alone makes the reader drop the whole
    // list.
    QTest::newRow("another format version")
        << false << QByteArray(R"({"version": 2, "downloads": [)" + good + "]}") << none
        << int(Expect::Nothing);
    // Each row after the good one breaks one rule: no key, an unknown status, complete without a
    // path, a path outside its folder, a relative folder, a total that is not a number, an install
    // that is not an object, an install field of the wrong type, and an element that is not an
    // object. A bad row is dropped by itself and does not spoil its neighbours.
    QTest::newRow("malformed rows left out")
        << false
        << QByteArray(
               R"({"version": 1, "downloads": [)" + good +
               R"(, {"address": "x", "folder": "/d", "status": "failed"},)"
               R"( {"key": "k", "address": "x", "folder": "/d", "status": "lost"},)"
               R"( {"key": "k", "address": "x", "folder": "/d", "status": "complete"},)"
               R"( {"key": "k", "address": "x", "folder": "/d", "path": "/etc/passwd", "status": "failed"},)"
               R"( {"key": "k", "address": "x", "folder": "relative", "status": "failed"},)"
               R"( {"key": "k", "address": "x", "folder": "/d", "status": "failed", "total": "big"},)"
               R"( {"key": "k", "address": "x", "folder": "/d", "status": "failed", "install": "nullsoft"},)"
               R"( {"key": "k", "address": "x", "folder": "/d", "status": "failed", "install": {"silent": 1}}, 7]})")
        << none << int(Expect::GoodRowOnly);
    // The leftover has the state file's name plus a suffix. Reading has to ignore it and return
    // the complete list beside it.
    QTest::newRow("a crash left the temporary file")
        << true << none << QByteArray(R"({"version": 1, "downloads": [{"key": "half)")
        << int(Expect::Previous);
}

void TestCatalogueRestart::stateFile()
{
    QFETCH(bool, previous);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, leftover);
    QFETCH(int, expect);
    const QString path = downloadsStateFile();
    // Makes sure the path lies in the temporary home before anything is written, so a wrong lookup
    // cannot overwrite the list of the person running the tests.
    QVERIFY2(path.startsWith(m_home->filePath(u"data/launcher/"_s)), qPrintable(path));

    const QString folder = m_home->filePath(u"downloads"_s);
    // The four rows cover the four statuses, each with the optional fields that suit it, so the
    // comparison after reading would show a field lost on the way.
    SavedDownload finished = savedRow(u"谷歌浏览器"_s, SavedDownload::Status::Complete, folder);
    finished.total = 1234567;
    // How it installs comes back with it, for 安装 after a restart.
    finished.install = {u"inno"_s, u"/VERYSILENT \"/DIR=C:\\A B\""_s, u"machine"_s, u"x64"_s, u"{ABC}"_s,
                        u"Tool"_s};
    SavedDownload unfinished = savedRow(u"微信"_s, SavedDownload::Status::Unfinished, folder);
    unfinished.sha256 = QString(64, u'a');
    unfinished.sha256Source = PromiseSource::CatalogueFeed;
    unfinished.size = 99;
    SavedDownload failed = savedRow(u"腾讯QQ"_s, SavedDownload::Status::Failed, folder);
    failed.error = u"服务器上没有这个文件（HTTP 404）"_s;
    // A failed download may have no file path, and such a row must survive the round trip too.
    failed.path.clear();
    const QList<SavedDownload> rows{finished, unfinished, failed,
                                    savedRow(u"迅雷"_s, SavedDownload::Status::Cancelled, folder)};
    // The folder is not made for the writer here, while the handwritten files below need mkpath()
    // because QFile creates no folders. The leftover case relies on this write having created the
    // folder.
    if (previous)
        QVERIFY(writeDownloadsState(path, rows));
    if (!file.isNull()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // A "truncated" file is the first half of a real one.
        QVERIFY(writeBytes(path, file == "truncated" ? formatDownloadsState(rows).left(150) : file));
    }
    if (!leftover.isNull())
        QVERIFY(writeBytes(path + u".XYZ123"_s, leftover));

    const QList<SavedDownload> read = readDownloadsState(path);
    switch (Expect(expect)) {
    case Expect::Nothing:
        QCOMPARE(read.size(), 0);
        break;
    case Expect::Previous:
        // Sizes are compared first because QCOMPARE prints both numbers, while the whole-list
        // comparison below only says that something differs.
        QCOMPARE(read.size(), rows.size());
        QVERIFY(read == rows);
        break;
    case Expect::GoodRowOnly:
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().key, u"微信"_s);
        QCOMPARE(read.first().path, u"/d/a.exe"_s);
        QCOMPARE(read.first().total, qint64(12));
        QCOMPARE(read.first().status, SavedDownload::Status::Complete);
        break;
    }
    // What a program reading it at start makes of it: a list, never a crash.
    Run run(folder, "[catalogue]\n\"谷歌浏览器\" = \"" + m_server->url("/small.bin") + "\"\n");
    QVERIFY(run.downloads());
    const qsizetype shown = run.downloads()->window() ? run.downloads()->window()->rows().size() : 0;
    QCOMPARE(shown, Expect(expect) == Expect::Previous ? rows.size() : 0);
}

void TestCatalogueRestart::unfinishedResumesAfterRestart_data()
{
    // True removes both the partial file and its notes between the two runs, so there is nothing
    // to continue from.
    QTest::addColumn<bool>("partGone");
    QTest::newRow("continues from its partial data") << false;
    QTest::newRow("partial data gone: from the start") << true;
}

void TestCatalogueRestart::unfinishedResumesAfterRestart()
{
    QFETCH(bool, partGone);
    QTemporaryDir folder;
    // Both runs get the same configuration and folder; what carries the download over is on disk.
    const QByteArray toml = "[catalogue]\n\"谷歌浏览器\" = \"" + m_server->url("/big.bin") + "\"\n";
    const QString finalPath = folder.filePath(u"big.bin"_s);
    const QString part = finalPath + u".part"_s;
    {
        Run first(folder.path(), toml);
        first.press(u"谷歌浏览器"_s);
        DownloadRow *row = first.row(u"谷歌浏览器"_s);
        QVERIFY(row);
        // Part of the file is on disk and the component has noted how much.
        QTRY_VERIFY_WITH_TIMEOUT(
            row->job()->bytesDone() >= 256 * 1024 && QFileInfo::exists(part + u".state"_s), 30000);
        // Read while the first run is still alive: the row is already on disk as unfinished and
        // with its final path, so nothing has to be saved at exit.
        const QList<SavedDownload> saved = readDownloadsState(downloadsStateFile());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().status, SavedDownload::Status::Unfinished);
        QCOMPARE(saved.first().path, finalPath);
    } // the run ends without its exit routines, as a killed program's does
    QVERIFY(!QFileInfo::exists(finalPath));
    QVERIFY(QFileInfo(part).size() > 0);
    if (partGone) {
        QVERIFY(QFile::remove(part));
        QVERIFY(QFile::remove(part + u".state"_s));
    }
    // Requests of the first run are counted here and cut off below, so the check on ranges sees
    // just those of the second run.
    const qsizetype requestsBefore = ranges().size();

    Run second(folder.path(), toml);
    DownloadRow *row = second.row(u"谷歌浏览器"_s);
    QVERIFY2(row, "the unfinished row is not back");
    DownloadJob *job = row->job();
    // It continues once the window has painted, and the list shows itself.
    QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Running, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(second.downloads()->window()->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(ranges().size() > requestsBefore, 30000);
    // The gate stays closed until the job has been seen running, the window visible and a new
    // request made. Opened earlier, the download could complete before those states were observed.
    m_server->openGate();
    QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Complete, 60000);
    QCOMPARE(job->filePath(), finalPath);
    QVERIFY(readFile(finalPath) == m_big);
    const QStringList afterRestart = ranges().mid(requestsBefore);
    // Looks for a request that starts past the first byte: "bytes=262144-" counts, while
    // "bytes=0-" and an empty header do not. There must be one when the partial data was kept and
    // none when it was deleted.
    const bool ranged = std::any_of(afterRestart.cbegin(), afterRestart.cend(), [](const QString &r) {
        return r.startsWith(u"bytes=") && !r.startsWith(u"bytes=0-");
    });
    QVERIFY2(ranged != partGone, qPrintable(afterRestart.join(u" | ")));
    // The list is written off the GUI thread, soon after the change.
    QTRY_COMPARE_WITH_TIMEOUT(readDownloadsState(downloadsStateFile()).value(0).status,
                              SavedDownload::Status::Complete, 10000);
    // Hidden files are listed too, so a leftover .part or .part.state file would make this fail.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"big.bin"_s});
}

void TestCatalogueRestart::endedRowsComeBack_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("fileGone");
    QTest::newRow("finished") << QByteArray("/small.bin") << false;
    QTest::newRow("finished, file deleted since") << QByteArray("/small.bin") << true;
    QTest::newRow("failed") << QByteArray("/missing.bin") << false;
}

void TestCatalogueRestart::endedRowsComeBack()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, fileGone);
    QTemporaryDir folder;
    const QByteArray toml = "[catalogue]\n\"微信\" = \"" + m_server->url(path.constData()) + "\"\n";
    const bool fails = path == "/missing.bin";
    QString filePath;
    QString reason;
    {
        Run first(folder.path(), toml);
        first.press(u"微信"_s);
        QVERIFY(first.row(u"微信"_s));
        DownloadJob *job = first.row(u"微信"_s)->job();
        QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
        QCOMPARE(job->state(), fails ? DownloadJob::State::Failed : DownloadJob::State::Complete);
        // Copied out because the job does not outlive the first run; the second run's row is
        // compared with these values.
        filePath = job->filePath();
        reason = job->errorText();
    }
    if (fileGone)
        QVERIFY(QFile::remove(filePath));

    Run second(folder.path(), toml);
    DownloadRow *row = second.row(u"微信"_s);
    QVERIFY2(row, "the row is not back");
    // Nothing continues, so the list does not push itself forward.
    QVERIFY(!second.downloads()->window()->isVisible());
    auto *status = row->controls().status;
    auto *openFile = row->controls().openFile;
    auto *openFolder = row->controls().openFolder;
    auto *retry = row->controls().retry;
    // In place before the first click on the file and folder buttons.
    FileOpenings openings;
    if (fails) {
        QCOMPARE(row->job()->state(), DownloadJob::State::Failed);
        // The reason, and the way forward the entry's vendor page gives (微信's record
        // names one, which the user's own address leaves in place).
        QCOMPARE(status->text(), reason + u"。可点「打开官网」到厂商网页下载"_s);
        QVERIFY2(reason.contains(u"404"), qPrintable(reason));
        QVERIFY(retry->isEnabled());
        QVERIFY(!openFile->isEnabled());
        QVERIFY(!row->controls().page->isHidden() && row->controls().page->isEnabled());
        row->controls().page->click();
        // The services record the opened page, and the expected address is read from the built-in
        // record, so the test keeps working if that record changes.
        QCOMPARE(second.services->opened, QStringList{builtInPackageRecords().value(u"微信"_s).page});
        return;
    }
    QCOMPARE(row->job()->state(), DownloadJob::State::Complete);
    QCOMPARE(row->job()->filePath(), folder.filePath(u"small.bin"_s));
    if (fileGone) {
        QVERIFY2(status->text().contains(u"移动或删除"), qPrintable(status->text()));
        QVERIFY(!openFile->isEnabled());
        // click() does nothing on a disabled button; the empty list confirms that no opening was
        // requested.
        openFile->click();
        QVERIFY(openings.urls.isEmpty());
    } else {
        QCOMPARE(status->text(), u"已完成："_s + QDir::toNativeSeparators(filePath));
        QVERIFY(openFile->isEnabled());
        openFile->click();
        openFolder->click();
        // The list keeps the order of the clicks: first the file, then its folder.
        QCOMPARE(openings.urls,
                 (QList<QUrl>{QUrl::fromLocalFile(filePath), QUrl::fromLocalFile(folder.path())}));
        QVERIFY(readFile(filePath) == m_small);
    }
}

void TestCatalogueRestart::removedRowStaysGone()
{
    QTemporaryDir folder;
    const QByteArray toml = "[catalogue]\n\"微信\" = \"" + m_server->url("/small.bin") + "\"\n" +
                            "\"腾讯QQ\" = \"" + m_server->url("/missing.bin") + "\"\n";
    {
        Run first(folder.path(), toml);
        first.press(u"微信"_s);
        first.press(u"腾讯QQ"_s);
        // Both downloads have to be over first, so what is removed is a finished row and what
        // stays is a failed one.
        QTRY_VERIFY_WITH_TIMEOUT(
            !first.row(u"微信"_s)->job()->isActive() && !first.row(u"腾讯QQ"_s)->job()->isActive(), 30000);
        // The run ends right after this without waiting for the file, so the second run misses the
        // row only if the removal had reached the disk by the time the first was destroyed.
        first.row(u"微信"_s)->controls().remove->click();
        QVERIFY(!first.row(u"微信"_s));
        QCOMPARE(first.downloads()->window()->rows().size(), 1);
    }
    Run second(folder.path(), toml);
    QVERIFY(!second.row(u"微信"_s));
    // The other row shows that the list was read back; without it, an empty or unreadable list
    // would pass the check above as well.
    QVERIFY(second.row(u"腾讯QQ"_s));
    // Taking a finished row off the list leaves its file.
    QVERIFY(readFile(folder.filePath(u"small.bin"_s)) == m_small);
}

void TestCatalogueRestart::writtenOnChangesNotOnProgress()
{
    QTemporaryDir folder;
    Run run(folder.path(), "[catalogue]\n\"谷歌浏览器\" = \"" + m_server->url("/big.bin") + "\"\n");
    run.press(u"谷歌浏览器"_s);
    DownloadJob *job = run.row(u"谷歌浏览器"_s)->job();
    QTRY_VERIFY_WITH_TIMEOUT(job->bytesDone() > 0 && !job->fileName().isEmpty(), 30000);
    const QString file = downloadsStateFile();
    // The file name becoming known is itself a change that gets written. Waiting until the path is
    // on disk keeps that write from landing on top of the mark.
    QTRY_VERIFY_WITH_TIMEOUT(
        !readDownloadsState(file).isEmpty() && !readDownloadsState(file).first().path.isEmpty(), 10000);
    // A mark in the file shows whether anything writes it while the progress moves.
    QVERIFY(writeBytes(file, "mark"));
    QSignalSpy ticks(job, &DownloadJob::changed);
    // Six more signals show that the job went on reporting while the mark stayed untouched.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 6, 30000);
    QCOMPARE(readFile(file), QByteArray("mark"));
    m_server->openGate();
    QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Complete, 60000);
    // Completion is a change of status, so it must replace the mark with a readable list. This
    // also shows that the unchanged mark was not due to writing having stopped altogether.
    QTRY_COMPARE_WITH_TIMEOUT(readDownloadsState(file).value(0).status, SavedDownload::Status::Complete,
                              10000);
    QCOMPARE(readDownloadsState(file).size(), 1);
}

void TestCatalogueRestart::checksumWordsNameTheirSource_data()
{
    // Where the promise comes from: the user's file, a catalogue feed, or the built-in
    // record (from the package manifests; a press hands it over as the download is asked
    // for here, since the built-in addresses are the vendors').
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("words");
    QTest::newRow("configured") << int(PromiseSource::Configuration)
                                << u"文件校验失败（SHA-256 与配置的不符），文件已删除"_s;
    QTest::newRow("catalogue feed") << int(PromiseSource::CatalogueFeed)
                                    << u"文件校验失败（SHA-256 与软件目录提供的不符），文件已删除"_s;
    QTest::newRow("built-in record")
        << int(PromiseSource::Catalogue)
        << u"文件与软件目录的记录不符（SHA-256 不同，厂商可能已更新此文件），文件已删除"_s;
}

void TestCatalogueRestart::checksumWordsNameTheirSource()
{
    QFETCH(int, source);
    QFETCH(QString, words);
    // 64 hexadecimal digits, the length of a SHA-256, so the promise is well formed and the
    // download fails at the comparison and not earlier.
    const QByteArray wrong(64, '0');
    const QString address = QString::fromUtf8(m_server->url("/small.bin"));
    FeedKey key;
    FeedServer feedServer;
    QByteArray toml;
    if (source == int(PromiseSource::CatalogueFeed)) {
        const QByteArray feed = feedJson(1, "\"迅雷\": " + feedRecord(u"download"_s, address, wrong));
        // The signature is made over exactly the bytes that are served; any later change to the
        // feed text needs a new signature.
        feedServer.set(feed, key.sign(feed));
        toml = feedToml(feedServer, key);
    } else if (source == int(PromiseSource::Configuration)) {
        toml = "[catalogue]\n\"迅雷\" = \"" + address.toUtf8() +
               "\"\n[catalogue.kind]\n\"迅雷\" = \"download\"\n" + "[catalogue.sha256]\n\"迅雷\" = \"" +
               wrong + "\"\n";
    }
    QTemporaryDir folder;
    Run run(folder.path(), toml);
    if (source == int(PromiseSource::CatalogueFeed)) {
        auto *loader = CatalogueFeedLoader::of(*run.app);
        QVERIFY(loader);
        // The feed loads in the background. A press before it has finished would not yet see the
        // feed's record, and the promise would not carry the feed as its source.
        QTRY_VERIFY_WITH_TIMEOUT(loader->finished(), 30000);
        QVERIFY2(loader->records(), qPrintable(loader->refusal()));
    }
    if (source == int(PromiseSource::Catalogue))
        run.downloads()->request(u"迅雷"_s, address,
                                 {QString::fromLatin1(wrong), -1, PromiseSource::Catalogue});
    else
        run.press(u"迅雷"_s);
    QVERIFY(run.row(u"迅雷"_s));
    DownloadJob *job = run.row(u"迅雷"_s)->job();
    // Checked apart from the words, so a failure tells whether the source was lost on its way to
    // the job or the text was chosen wrongly.
    QCOMPARE(int(job->saved().sha256Source), source);
    QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
    QCOMPARE(job->state(), DownloadJob::State::Failed);
    QCOMPARE(run.row(u"迅雷"_s)->controls().status->text(), words);
    // Nothing of the file stays, under any name.
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // The source is kept with the row, for its words after a restart.
    QTRY_COMPARE_WITH_TIMEOUT(int(readDownloadsState(downloadsStateFile()).value(0).sha256Source), source,
                              10000);
}

void TestCatalogueRestart::vendorReplacedTheFile_data()
{
    // Where the record (with its vendor's page) comes from.
    QTest::addColumn<bool>("fromFeed");
    // The reason alone; the test adds the hint about the vendor's page, which both records name.
    QTest::addColumn<QString>("words");
    QTest::newRow("catalogue feed") << true << u"文件校验失败（SHA-256 与软件目录提供的不符），文件已删除"_s;
    QTest::newRow("user's file") << false << u"文件校验失败（SHA-256 与配置的不符），文件已删除"_s;
}

void TestCatalogueRestart::vendorReplacedTheFile()
{
    // An address that always serves the vendor's newest build: the record's SHA-256 is
    // that of the build the record was made from, until the vendor ships another.
    QFETCH(bool, fromFeed);
    QFETCH(QString, words);
    // Both builds are 51,200 bytes and differ in their seeds, so a check of the size could not
    // tell them apart and only the SHA-256 does.
    const QByteArray first = makeBody(50 * 1024, 21);
    const QByteArray second = makeBody(50 * 1024, 22);
    std::mutex servedLock;
    // Read by the handler on a server thread and swapped later by the test, hence the lock. Both
    // are declared before the server so that they outlive the handler that refers to them.
    QByteArray served = first;
    LocalServer vendor;
    vendor.server().Get("/latest/setup.exe", [&](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(servedLock);
        // The response takes its own copy of the bytes, so the lock can be released on return
        // while the body is still being sent.
        res.set_content(served.constData(), size_t(served.size()), "application/octet-stream");
    });
    vendor.start();
    // Plain http: the file is used only because its SHA-256 is known.
    const QString address = QString::fromUtf8(vendor.url("/latest/setup.exe"));
    QVERIFY(address.startsWith(u"http://"));
    const QString page = u"https://www.xunlei.com/"_s;
    // Taken from the first build and never updated, so the record becomes outdated when the second
    // build is served.
    const QByteArray sha = QCryptographicHash::hash(first, QCryptographicHash::Sha256).toHex();
    FeedKey key;
    FeedServer feedServer;
    QByteArray toml;
    if (fromFeed) {
        const QByteArray feed =
            feedJson(1, "\"迅雷\": {\"kind\": \"download\", \"url\": \"" + address.toUtf8() +
                            "\", \"sha256\": \"" + sha + "\", \"page\": \"" + page.toUtf8() +
                            "\", \"installer_type\": \"nullsoft\", \"silent\": \"/S\"}");
        feedServer.set(feed, key.sign(feed));
        toml = feedToml(feedServer, key);
    } else {
        toml = "[catalogue]\n\"迅雷\" = \"" + address.toUtf8() +
               "\"\n[catalogue.kind]\n\"迅雷\" = \"download\"\n" + "[catalogue.sha256]\n\"迅雷\" = \"" + sha +
               "\"\n[catalogue.page]\n\"迅雷\" = \"" + page.toUtf8() + "\"\n";
    }
    QTemporaryDir folder;
    Run run(folder.path(), toml);
    if (fromFeed) {
        auto *loader = CatalogueFeedLoader::of(*run.app);
        QVERIFY(loader);
        QTRY_VERIFY_WITH_TIMEOUT(loader->finished(), 30000);
        QVERIFY2(loader->records(), qPrintable(loader->refusal()));
    }
    // The build the record describes: checked, and the list says so.
    run.press(u"迅雷"_s);
    QVERIFY(run.row(u"迅雷"_s));
    // This job and the controls below are used again after the second press, so the test relies on
    // the row and its job being reused for the same key.
    DownloadJob *job = run.row(u"迅雷"_s)->job();
    QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
    QCOMPARE(job->state(), DownloadJob::State::Complete);
    const DownloadRowControls &c = run.row(u"迅雷"_s)->controls();
    QCOMPARE(c.status->text(), u"已完成，SHA-256 校验通过："_s + QDir::toNativeSeparators(job->filePath()));
    // The button is there because the record names a page, but it stays disabled while the
    // download has succeeded.
    QVERIFY(!c.page->isHidden());
    QVERIFY(!c.page->isEnabled());
    // Kept now, since the second download may change what the job reports as its path.
    const QString firstFile = job->filePath();
    QCOMPARE(readFile(firstFile), first);
    // The vendor ships a new build under the same address.
    {
        std::lock_guard lock(servedLock);
        served = second;
    }
    run.press(u"迅雷"_s);
    // The job must already be active when press() returns. If it were not, its old complete state
    // would end this wait at once and the next comparison would fail.
    QTRY_VERIFY_WITH_TIMEOUT(!job->isActive(), 30000);
    QCOMPARE(job->state(), DownloadJob::State::Failed);
    QCOMPARE(c.status->text(), words + u"。可点「打开官网」到厂商网页下载"_s);
    // Nothing of the new build stays; the earlier, checked file is left as it was.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QFileInfo(firstFile).fileName()});
    QCOMPARE(readFile(firstFile), first);
    // One press on the vendor's page.
    QVERIFY(!c.page->isHidden() && c.page->isEnabled());
    // A failure by itself opens nothing; the page waits for the click.
    QVERIFY(run.services->opened.isEmpty());
    c.page->click();
    QCOMPARE(run.services->opened, QStringList{page});
    // The row keeps its page across a restart.
    QTRY_COMPARE_WITH_TIMEOUT(readDownloadsState(downloadsStateFile()).value(0).page, page, 10000);
}

int main(int argc, char **argv)
{
    // Set before any part of the program is constructed, so code that reads the variable sees it
    // from the start.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestCatalogueRestart test;
    // The result is the number of failed tests, so the process exits with zero when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "test_catalogue_restart.moc"
