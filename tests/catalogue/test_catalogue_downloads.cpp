// Download entries through real clicks: a local server, a temporary download folder,
// the real download component and the downloads list.

#include "accessibilityevents.h"
#include "catalogueenv.h"
#include "testfiles.h"

#include "core/exitroutines.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <climits>

using namespace launcher;
using namespace Qt::StringLiterals;

using launcher::test::readFile;

namespace {

// What a screen reader reads for a control.
QString readName(QWidget *w)
{
    // The interface belongs to Qt's accessibility cache, so nothing here deletes it. A widget
    // without one yields an empty name, which then fails the comparison with a label that shows
    // text.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Bytes that differ everywhere, so a misplaced range cannot go unnoticed.
QByteArray makeBody(int size, quint32 seed)
{
    // Leaving the buffer uninitialised is fine because the loop writes each of the size bytes. The
    // same seed gives the same bytes again, so the server and the expectations can share one
    // array.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed;
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined. The top byte is taken
        // because the low bits of such a generator repeat after short cycles: the lowest one
        // merely alternates.
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// Builds one TOML line, "key" = "value". The key is quoted because a bare TOML key may hold only
// ASCII letters, digits, underscore and dash, and the entries here have Chinese names. Nothing is
// escaped, so neither argument may contain a quote or a backslash. The checksum tables use it too,
// with the hash as the value.
QByteArray entryToml(const char *key, const QByteArray &address)
{
    return QByteArray("\"") + key + "\" = \"" + address + "\"\n";
}

// Receives the desktop's file openings instead of the desktop.
class FileOpenings : public QObject
{
    Q_OBJECT
public:
    // The handler is registered for the whole process and Qt calls it by name, so open has to stay
    // a slot with a QUrl parameter. Create the object before the click whose opening it should
    // catch.
    FileOpenings() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    // Gives the file scheme back to the desktop; otherwise the registration would outlast the test
    // that made it.
    ~FileOpenings() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Qt Test runs init, one test function with one data row, then cleanup, so each row gets its own
// server and a fresh failure count. A function ending in _data fills the table for the test of the
// same name. Each download test builds its own CatalogueEnv with a TOML text pointing at that
// server.
class TestCatalogueDownloads : public QObject
{
    Q_OBJECT
public:
    // The big body is 1,536,000 bytes, long enough to reach past the 256 KiB gate; the small one
    // is 71,680 bytes. Different seeds keep the two from sharing a beginning.
    TestCatalogueDownloads() : m_big(makeBody(1500 * 1024, 7)), m_small(makeBody(70 * 1024, 11)) {}

private slots:
    // Called by Qt Test around each test and each data row, also after a failed one; these two are
    // not tests themselves.
    void init();
    void cleanup();
    void downloadWithProgress();
    void missingFile();
    void retryAfterFailure();
    void checksum_data();
    void checksum();
    void secondPressAndSeveralAtOnce();
    void cancel();
    void existingFileKept();
    void programEndKeepsDataForRetry_data();
    void programEndKeepsDataForRetry();
    void doneFigureWhenComplete_data();
    void doneFigureWhenComplete();
    void listPlacement_data();
    void listPlacement();
    void listOpensWhereFirstPlaced();

private:
    // Serves /big.bin (gated after its first 256 KiB, named by Content-Disposition),
    // /small.bin, /missing.bin (404), /flaky.bin (404 once, then the file) and
    // /unsized.bin (the small file in chunks, naming no size).
    void serve();
    DownloadRow *pressAndGetRow(CatalogueEnv &env, const QString &entry);

    // The request handlers read both bodies from the server's threads without a lock. That works
    // because they are const and reached through constData, which never detaches.
    const QByteArray m_big;
    const QByteArray m_small;
    std::unique_ptr<LocalServer> m_server;
    // Atomic because the handler lowers it on a server thread while init sets it on the test's
    // thread.
    std::atomic<int> m_flakyFailures{1};
};

void TestCatalogueDownloads::init()
{
    m_server = std::make_unique<LocalServer>();
    // The failure is used up by the first GET of /flaky.bin, so without this reset the second test
    // that needs it would succeed at once and never reach Failed.
    m_flakyFailures = 1;
    // The routes are registered before the server starts, so no request can arrive while one is
    // still absent.
    serve();
    m_server->start();
}

// The CatalogueEnv is a local of the test function and is destroyed when that returns, even
// through a failed QVERIFY. The server therefore goes after the downloads that use it.
void TestCatalogueDownloads::cleanup()
{
    m_server.reset();
}

void TestCatalogueDownloads::serve()
{
    // The handlers capture a plain pointer. They are stored inside the server they point to, so
    // they do not keep it alive and are not meant to outlive it.
    LocalServer *server = m_server.get();
    server->server().Get("/big.bin", [this, server](const httplib::Request &req, httplib::Response &res) {
        // cpp-httplib sends HEAD requests through the Get handlers as well, so the method is
        // checked to count real transfers only.
        if (req.method == "GET")
            ++server->gets;
        // The header's name differs from the address's last part, big.bin. Tests that expect
        // 测试文件.bin thus show that the header wins and that its percent-encoded UTF-8 is decoded.
        res.set_header("Content-Disposition",
                       "attachment; filename*=UTF-8''%E6%B5%8B%E8%AF%95%E6%96%87%E4%BB%B6.bin");
        // With the total size given, cpp-httplib sends a Content-Length and can answer range
        // requests through this same provider. It calls the lambda repeatedly, with offset counted
        // from the start of the file, so a resumed transfer needs no route of its own.
        res.set_content_provider(size_t(m_big.size()), "application/octet-stream",
                                 [this, server](size_t offset, size_t length, httplib::DataSink &sink) {
                                     constexpr size_t gate = 256 * 1024;
                                     // The first answer sends four chunks of 65,536 bytes,
                                     // reaching 262,144; the call at that offset waits. A request
                                     // that begins beyond the gate waits too, so a test must open
                                     // the gate before it expects a resumed download to finish.
                                     if (offset >= gate)
                                         server->waitAtGate();
                                     const size_t end =
                                         offset < gate ? qMin(offset + length, gate) : offset + length;
                                     // The lambda may send less than was asked and is then called
                                     // again with the rest. For the whole body that makes 23 full
                                     // chunks and a last one of 28,672 bytes. Capping end at the
                                     // gate keeps a chunk from crossing it when a range starts at
                                     // an odd offset.
                                     const size_t chunk = qMin<size_t>(end - offset, 64 * 1024);
                                     return sink.write(m_big.constData() + offset, chunk);
                                 });
    });
    server->server().Get("/small.bin", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(m_small.constData(), size_t(m_small.size()), "application/octet-stream");
    });
    server->server().Get("/missing.bin", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        // The error carries a page of its own, so a client that ignored the status would save this
        // HTML as the file.
        res.set_content("<html><body>not here</body></html>", "text/html");
    });
    server->server().Get("/flaky.bin", [this](const httplib::Request &req, httplib::Response &res) {
        // Only a GET uses up the failure. With a count of 1, HEAD requests get 404 and leave it at
        // 1, the first GET gets 404 and makes it 0, and from then on both methods get the file.
        if (req.method == "GET" && m_flakyFailures > 0) {
            --m_flakyFailures;
            res.status = 404;
            res.set_content("gone for now", "text/plain");
            return;
        }
        if (req.method != "GET" && m_flakyFailures > 0) {
            res.status = 404;
            return;
        }
        res.set_content(m_small.constData(), size_t(m_small.size()), "application/octet-stream");
    });
    server->server().Get("/unsized.bin", [this](const httplib::Request &, httplib::Response &res) {
        // Without a total the answer goes out chunked and has no Content-Length. Offset is what
        // has been sent so far: four chunks of 16,384 bytes, one of 6,144, then the call at 71,680
        // ends the body with done. Leaving done out would keep the client waiting for more.
        res.set_chunked_content_provider(
            "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                if (offset >= size_t(m_small.size())) {
                    sink.done();
                    return true;
                }
                const size_t chunk = qMin<size_t>(size_t(m_small.size()) - offset, 16 * 1024);
                return sink.write(m_small.constData() + offset, chunk);
            });
    });
}

// Presses the entry's button as a user would and looks up its row by the entry's name. The click
// is delivered before mouseClick returns, so the row is expected at once, without a wait. Null
// means that the press brought up no list window or no row, so callers check before they use it.
DownloadRow *TestCatalogueDownloads::pressAndGetRow(CatalogueEnv &env, const QString &entry)
{
    env.pages()->setCurrentPage(0);
    QTest::mouseClick(env.entryButton(entry), Qt::LeftButton);
    if (!env.downloads() || !env.downloads()->window())
        return nullptr;
    return env.downloads()->window()->row(entry);
}

void TestCatalogueDownloads::downloadWithProgress()
{
    CatalogueEnv env("[catalogue]\n" + entryToml("谷歌浏览器", m_server->url("/big.bin")));
    QVERIFY(!env.downloads()->window()); // made on the first download only
    DownloadRow *row = pressAndGetRow(env, u"谷歌浏览器"_s);
    QVERIFY(row);
    DownloadsWindow *window = env.downloads()->window();
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    // The cast gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(window->parentWidget(), static_cast<QWidget *>(env.main()));

    auto *bar = row->controls().progress;
    auto *size = row->controls().size;
    auto *speed = row->controls().speed;
    auto *left = row->controls().left;
    auto *name = row->controls().name;
    auto *status = row->controls().status;
    // The server holds the rest back: progress stands part-way.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() == 1000 && bar->value() > 0 && bar->value() < 1000, 30000);
    QCOMPARE(name->text(), u"测试文件.bin"_s);
    // 1,536,000 / 1,048,576 is 1.4648, shown as 1.46 MB. The done part before the slash depends on
    // how far the transfer has got, so just the ending is compared.
    QVERIFY2(size->text().endsWith(u" / 1.46 MB"), qPrintable(size->text()));
    QVERIFY2(speed->text().endsWith(u"/s"), qPrintable(speed->text()));
    QVERIFY2(left->text().startsWith(u"剩余 "), qPrintable(left->text()));
    QCOMPARE(status->text(), u"正在下载"_s);
    // A screen reader reads the row as it is shown.
    for (QLabel *label : {name, size, speed, left, status})
        QCOMPARE(readName(label), label->text());
    QCOMPARE(QAccessible::queryAccessibleInterface(bar)->valueInterface()->currentValue().toInt(),
             bar->value());
    QVERIFY(row->controls().cancel->isEnabled());
    QVERIFY(!row->controls().openFile->isEnabled());
    const QString path = QDir(env.folder.path()).filePath(u"测试文件.bin"_s);
    QVERIFY(!QFileInfo::exists(path)); // the final name only when complete

    launcher::test::clearToldEvents();
    // Told events were cleared just before, while the transfer stood at the gate. Those found
    // after completion therefore come from the last stretch of the download, not from the row's
    // first filling.
    m_server->openGate();
    DownloadJob *job = row->job();
    QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Complete, 60000);
    QCOMPARE(bar->value(), 1000);
    QCOMPARE(job->filePath(), path);
    QVERIFY(readFile(path) == m_big);
    // Hidden files are listed as well, so a leftover part or state file would show up whatever its
    // attributes.
    QCOMPARE(QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"测试文件.bin"_s});
    QVERIFY(status->text().startsWith(u"已完成"));
    // ... and is told of each change of its lines.
    for (QLabel *label : {size, speed, left, status}) {
        QCOMPARE(readName(label), label->text());
        const QList<launcher::test::ToldEvent> told =
            launcher::test::toldEvents(label, QAccessible::NameChanged);
        QVERIFY2(!told.isEmpty(), qPrintable(label->objectName()));
        // Several updates may have been told on the way; the last must carry the text now shown,
        // or a screen reader would be left with an outdated line.
        QCOMPARE(told.last().name, label->text());
    }
    QVERIFY(!row->controls().cancel->isEnabled());

    // From here to the end of the test, openings of file addresses land in this list. The
    // comparison below also fixes their order: first the file, then its folder.
    FileOpenings openings;
    row->controls().openFile->click();
    row->controls().openFolder->click();
    QCOMPARE(openings.urls, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl::fromLocalFile(env.folder.path())}));
}

void TestCatalogueDownloads::missingFile()
{
    CatalogueEnv env("[catalogue]\n" + entryToml("腾讯QQ", m_server->url("/missing.bin")));
    DownloadRow *row = pressAndGetRow(env, u"腾讯QQ"_s);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Failed, 30000);
    const QString status = row->controls().status->text();
    // Both the plain words and the status code must appear, so the user can read the reason and
    // pass on the number.
    QVERIFY2(status.contains(u"没有这个文件") && status.contains(u"404"), qPrintable(status));
    QVERIFY(row->controls().retry->isEnabled());
    QVERIFY(!row->controls().openFile->isEnabled());
    // No error page saved, nothing left behind.
    QCOMPARE(QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCatalogueDownloads::retryAfterFailure()
{
    CatalogueEnv env("[catalogue]\n" + entryToml("腾讯企点", m_server->url("/flaky.bin")));
    DownloadRow *row = pressAndGetRow(env, u"腾讯企点"_s);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Failed, 30000);
    // The server's single failure was used up by the first attempt, so this one finds the file. No
    // new press of the entry is needed.
    row->controls().retry->click();
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Complete, 30000);
    // This route sends no Content-Disposition, so the name comes from the last part of the
    // address.
    QCOMPARE(row->job()->fileName(), u"flaky.bin"_s);
    QVERIFY(readFile(row->job()->filePath()) == m_small);
    QCOMPARE(QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"flaky.bin"_s});
}

void TestCatalogueDownloads::checksum_data()
{
    // What the record promises: the SHA-256 (right, wrong or none) and the size
    // (difference to the real one, or none); whether the file is taken; the words.
    QTest::addColumn<QString>("hash");
    QTest::addColumn<int>("sizeOffset");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("words");
    // Marks a row without a promised size. Zero cannot serve for that, since it stands for a
    // promise that is exactly right.
    constexpr int NoSize = INT_MIN;
    QTest::newRow("matching checksum") << u"right"_s << NoSize << true << QString();
    QTest::newRow("checksum mismatch") << u"wrong"_s << NoSize << false << u"校验失败"_s;
    QTest::newRow("matching size") << QString() << 0 << true << QString();
    QTest::newRow("size and checksum") << u"right"_s << 0 << true << QString();
    // The offset is added to the real 71,680 bytes: +1 promises 71,681, so the file comes out one
    // byte short, and -1 promises 71,679, so it is one byte too long.
    QTest::newRow("smaller than promised") << QString() << 1 << false << u"文件大小不符"_s;
    QTest::newRow("larger than promised") << QString() << -1 << false << u"文件大小不符"_s;
    // A correct hash does not make up for a wrong size, and the message has to name the size.
    QTest::newRow("size wrong, checksum right") << u"right"_s << -100 << false << u"文件大小不符"_s;
}

void TestCatalogueDownloads::checksum()
{
    QFETCH(QString, hash);
    QFETCH(int, sizeOffset);
    QFETCH(bool, taken);
    QFETCH(QString, words);
    QByteArray toml = "[catalogue]\n" + entryToml("微信", m_server->url("/small.bin"));
    // The sub-tables repeat the entry's name as their key, which ties a promise to its address.
    // They follow the address line because a TOML table header claims the lines after it. The
    // wrong hash still has 64 hex digits, the length of a SHA-256, so it differs in value and not
    // in form.
    if (!hash.isEmpty())
        toml += "[catalogue.sha256]\n" +
                entryToml("微信", hash == u"right"
                                      ? QCryptographicHash::hash(m_small, QCryptographicHash::Sha256).toHex()
                                      : QByteArray(64, '0'));
    if (sizeOffset != INT_MIN)
        toml += "[catalogue.size]\n\"微信\" = " + QByteArray::number(m_small.size() + sizeOffset) + "\n";
    CatalogueEnv env(toml);
    DownloadRow *row = pressAndGetRow(env, u"微信"_s);
    QVERIFY(row);
    // Waits for either ending instead of a given state, so a row that ends the wrong way fails at
    // the comparison below at once and not after the full timeout. The folder is listed only after
    // this.
    QTRY_VERIFY_WITH_TIMEOUT(!row->job()->isActive(), 30000);
    const QStringList files = QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden);
    if (taken) {
        QCOMPARE(row->job()->state(), DownloadJob::State::Complete);
        QCOMPARE(files, QStringList{u"small.bin"_s});
        QVERIFY(readFile(row->job()->filePath()) == m_small);
    } else {
        // Nothing under the final name, nor any part of it, and the list says why.
        QCOMPARE(row->job()->state(), DownloadJob::State::Failed);
        const QString status = row->controls().status->text();
        QVERIFY2(status.contains(words), qPrintable(status));
        QCOMPARE(files, QStringList());
    }
}

void TestCatalogueDownloads::secondPressAndSeveralAtOnce()
{
    CatalogueEnv env("[catalogue]\n" + entryToml("谷歌浏览器", m_server->url("/big.bin")) +
                     entryToml("Bandizip压缩", m_server->url("/small.bin")));
    DownloadRow *first = pressAndGetRow(env, u"谷歌浏览器"_s);
    QVERIFY(first);
    DownloadJob *job = first->job();
    // Once bytes have arrived the transfer is truly under way, and the closed gate keeps it from
    // finishing during the checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(job->bytesDone() > 0, 30000);
    DownloadsWindow *window = env.downloads()->window();

    // A second press while it runs: the same download, the same single row.
    QCOMPARE(pressAndGetRow(env, u"谷歌浏览器"_s), first);
    QCOMPARE(env.downloads()->job(u"谷歌浏览器"_s), job);
    QCOMPARE(int(window->rows().size()), 1);
    QCOMPARE(job->state(), DownloadJob::State::Running);

    // Another entry meanwhile runs beside it and finishes while the first still waits.
    DownloadRow *second = pressAndGetRow(env, u"Bandizip压缩"_s);
    QVERIFY(second && second != first);
    // The entry pressed last stands on top.
    QCOMPARE(window->rows().first(), second);
    QTRY_COMPARE_WITH_TIMEOUT(second->job()->state(), DownloadJob::State::Complete, 30000);
    // The gate is still closed, so the small file's completion shows that one waiting download
    // does not hold up another.
    QCOMPARE(job->state(), DownloadJob::State::Running);

    // Pressing the running entry again brings its row to the top.
    window->hide();
    QCOMPARE(pressAndGetRow(env, u"谷歌浏览器"_s), first);
    QCOMPARE(window->rows().first(), first);
    QVERIFY(window->isVisible());

    m_server->openGate();
    QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Complete, 60000);
    QCOMPARE(m_server->gets.load() > 0, true);
    QStringList files = QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden);
    // Sorting by character code gives a fixed order, with the Latin name before the Chinese one,
    // whatever order the folder listing uses.
    files.sort();
    QCOMPARE(files, (QStringList{u"small.bin"_s, u"测试文件.bin"_s}));
    QVERIFY(readFile(job->filePath()) == m_big);
}

void TestCatalogueDownloads::cancel()
{
    CatalogueEnv env("[catalogue]\n" + entryToml("谷歌浏览器", m_server->url("/big.bin")));
    DownloadRow *row = pressAndGetRow(env, u"谷歌浏览器"_s);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->job()->bytesDone() > 0, 30000);
    row->controls().cancel->click();
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Cancelled, 30000);
    QCOMPARE(row->controls().status->text(), u"已取消"_s);
    QVERIFY(row->controls().retry->isEnabled());
    // Cancelling by hand removes the partial data, unlike the program's end, which ends in the
    // same Cancelled state but keeps it.
    QCOMPARE(QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Pressing the entry again starts it afresh.
    m_server->openGate();
    // The entry keeps its row; the press restarts the download there and adds no second one. The
    // gate was opened first, otherwise the new transfer would stop at 256 KiB again.
    QCOMPARE(pressAndGetRow(env, u"谷歌浏览器"_s), row);
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Complete, 60000);
    QVERIFY(readFile(row->job()->filePath()) == m_big);
}

void TestCatalogueDownloads::existingFileKept()
{
    CatalogueEnv env("[catalogue]\n" + entryToml("微信", m_server->url("/small.bin")));
    const QString existing = QDir(env.folder.path()).filePath(u"small.bin"_s);
    {
        // The inner block closes the file, and so flushes it, before the download looks at the
        // folder.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own file");
    }
    DownloadRow *row = pressAndGetRow(env, u"微信"_s);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Complete, 30000);
    // The number goes before the extension, so the file keeps its type.
    QCOMPARE(row->job()->fileName(), u"small (1).bin"_s);
    QCOMPARE(readFile(existing), QByteArray("the user's own file"));
    QVERIFY(readFile(row->job()->filePath()) == m_small);
}

// What an unfinished download keeps on disk, under the names the README gives: "<name>.part" and
// the component's "<name>.part.state"; for a file with a promised SHA-256, "<name>.unverified.part"
// and its state, so nothing unchecked ever carries the final name.
void TestCatalogueDownloads::programEndKeepsDataForRetry_data()
{
    QTest::addColumn<bool>("checksum");
    // The suffix follows the complete file name, extension included: 测试文件.bin becomes
    // 测试文件.bin.part.
    QTest::addColumn<QString>("kept");
    QTest::newRow("no promise") << false << u".part"_s;
    QTest::newRow("SHA-256 promised") << true << u".unverified.part"_s;
}

void TestCatalogueDownloads::programEndKeepsDataForRetry()
{
    QFETCH(bool, checksum);
    QFETCH(QString, kept);
    QByteArray toml = "[catalogue]\n" + entryToml("谷歌浏览器", m_server->url("/big.bin"));
    if (checksum)
        toml += "[catalogue.sha256]\n" +
                entryToml("谷歌浏览器", QCryptographicHash::hash(m_big, QCryptographicHash::Sha256).toHex());
    CatalogueEnv env(toml);
    DownloadRow *row = pressAndGetRow(env, u"谷歌浏览器"_s);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->job()->bytesDone() > 0, 30000);
    // What the program's end runs first: the transfer stops, the data stays.
    QVERIFY(runExitRoutines() >= 1);
    // The exit routines ask the transfer to stop; the state follows once the event loop has run,
    // hence the wait before the files are examined.
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Cancelled, 30000);
    const QString name = u"测试文件.bin"_s;
    const QString path = QDir(env.folder.path()).filePath(name);
    QVERIFY(!QFileInfo::exists(path));
    // QFileInfo reports size 0 for a file that does not exist, so this checks presence and content
    // in one go.
    QVERIFY(QFileInfo(path + kept).size() > 0);
    QStringList files = QDir(env.folder.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, (QStringList{name + kept, name + kept + u".state"_s}));
    // The README names these files as the program keeps them.
    QFile readme(QStringLiteral(LAUNCHER_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const QString &file : files) {
        // Cuts the real name off and puts the placeholder in its place: 测试文件.bin.part.state is
        // looked up as <name>.part.state between backquotes. Changing a suffix in the program
        // therefore means changing the README too.
        const QString named = u"`<name>"_s + file.mid(name.size()) + u"`"_s;
        QVERIFY2(text.contains(named), qPrintable(named));
    }

    m_server->openGate();
    // The row and its job still work after the exit routines, so the retry can be tried within one
    // run. The byte comparison at the end would reveal kept data joined to the wrong range.
    row->controls().retry->click();
    QTRY_COMPARE_WITH_TIMEOUT(row->job()->state(), DownloadJob::State::Complete, 60000);
    QCOMPARE(row->job()->filePath(), path);
    QVERIFY(readFile(path) == m_big);
}

namespace {

// How a download reaches its end. The data table carries it as an int, which the test casts back.
enum class Route { Direct, RetryAfterFailure, ResumeAfterStop };

} // namespace

void TestCatalogueDownloads::doneFigureWhenComplete_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("checksum");
    // Tells which body the path serves and must agree with it: /big.bin sends the big one, the
    // other paths here the small one.
    QTest::addColumn<bool>("big");
    QTest::newRow("size known") << QByteArray("/small.bin") << int(Route::Direct) << false << false;
    QTest::newRow("size not known beforehand")
        << QByteArray("/unsized.bin") << int(Route::Direct) << false << false;
    QTest::newRow("checked against SHA-256")
        << QByteArray("/small.bin") << int(Route::Direct) << true << false;
    QTest::newRow("retried after a failure")
        << QByteArray("/flaky.bin") << int(Route::RetryAfterFailure) << false << false;
    // This row needs /big.bin, because only its gate holds a transfer part-way long enough to be
    // stopped.
    QTest::newRow("resumed after a stop")
        << QByteArray("/big.bin") << int(Route::ResumeAfterStop) << false << true;
}

// A finished row says the whole file is there: done equals the file's size.
void TestCatalogueDownloads::doneFigureWhenComplete()
{
    QFETCH(QByteArray, path);
    QFETCH(int, route);
    QFETCH(bool, checksum);
    QFETCH(bool, big);
    const QByteArray &body = big ? m_big : m_small;
    QByteArray toml = "[catalogue]\n" + entryToml("微信", m_server->url(path.constData()));
    if (checksum)
        toml += "[catalogue.sha256]\n" +
                entryToml("微信", QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    CatalogueEnv env(toml);
    DownloadRow *row = pressAndGetRow(env, u"微信"_s);
    QVERIFY(row);
    // The job is fetched once and read again after the retry, so the test relies on a retry
    // continuing the same job object.
    DownloadJob *job = row->job();
    auto *retry = row->controls().retry;

    if (Route(route) == Route::RetryAfterFailure) {
        QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Failed, 30000);
        retry->click();
    } else if (Route(route) == Route::ResumeAfterStop) {
        QTRY_VERIFY_WITH_TIMEOUT(job->bytesDone() > 0, 30000);
        QVERIFY(runExitRoutines() >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Cancelled, 30000);
        // The plain .part name is right here because the row that takes this route promises no
        // checksum; with one the name would be .unverified.part.
        QVERIFY(QFileInfo(QDir(env.folder.path()).filePath(job->fileName() + u".part"_s)).size() > 0);
        m_server->openGate();
        retry->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(job->state(), DownloadJob::State::Complete, 60000);
    QVERIFY(readFile(job->filePath()) == body);

    const qint64 size = body.size();
    QCOMPARE(job->bytesDone(), size);
    // Holds for /unsized.bin as well: its size is unknown during the transfer but must be filled
    // in by the end.
    QCOMPARE(job->totalSize(), size);
    QCOMPARE(row->controls().size->text(), formatBytes(size) + u" / "_s + formatBytes(size));
    auto *bar = row->controls().progress;
    QCOMPARE(bar->maximum(), 1000);
    QCOMPARE(bar->value(), 1000);
}

void TestCatalogueDownloads::listPlacement_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("list");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");

    // The rows follow the order of preference: right of the main window, left of it, below it,
    // then the place that covers least. In the first row the main window ends at 100 + 950 = 1050,
    // and 1050 + 560 = 1610 fits into 1920.
    const QRect wide(0, 0, 1920, 1040);
    const QSize list(560, 360);
    QTest::newRow("room on the right") << QRect(100, 100, 950, 650) << list << wide << QPoint(1050, 100);
    // An exact fit counts as room: 410 + 950 + 560 = 1920.
    QTest::newRow("right, touching the screen's edge")
        << QRect(410, 100, 950, 650) << list << wide << QPoint(1360, 100);
    // On the right the list would end at 1750 + 560 = 2310, past 1920; on the left it starts at
    // 800 - 560 = 240.
    QTest::newRow("no room right: left") << QRect(800, 100, 950, 650) << list << wide << QPoint(240, 100);
    QTest::newRow("left, touching the screen's edge")
        << QRect(560, 100, 950, 650) << list << wide << QPoint(0, 100);
    // At the main window's top the list would end at 800 + 360 = 1160, so it moves up to 1040 -
    // 360 = 680 and stays beside the window.
    QTest::newRow("beside, kept above the screen's bottom")
        << QRect(100, 800, 950, 650) << list << wide << QPoint(1050, 680);
    QTest::newRow("beside, kept below the screen's top")
        << QRect(100, -50, 950, 650) << list << wide << QPoint(1050, 0);
    QTest::newRow("screen with an offset: right")
        << QRect(1920 + 100, 30, 950, 650) << list << QRect(1920, 30, 1920, 1040) << QPoint(1920 + 1050, 30);
    // The right would need 1600 + 560 = 2160 and the left would start at -260, so the list goes
    // under the window at 50 + 600 = 650 and ends at 1010, inside 1040.
    QTest::newRow("neither side: below") << QRect(300, 50, 1300, 600) << list << wide << QPoint(300, 650);
    QTest::newRow("below, kept inside on the left")
        << QRect(-100, 50, 1500, 600) << list << wide << QPoint(0, 650);
    // 1280 x 720 with a 950 x 650 main window: nowhere free; the corner that covers least.
    QTest::newRow("nowhere free: least overlap, bottom right")
        << QRect(100, 30, 950, 650) << list << QRect(0, 0, 1280, 720) << QPoint(720, 360);
    // The main window spans 230 to 1180 across and 30 to 680 down. Bottom left covers 330 x 320 =
    // 105,600 pixels of it, top left 330 x 330 = 108,900, bottom right 460 x 320 = 147,200.
    QTest::newRow("nowhere free: least overlap, bottom left")
        << QRect(230, 30, 950, 650) << list << QRect(0, 0, 1280, 720) << QPoint(0, 360);
    // Here the window reaches the screen's bottom. Top right covers 330 x 270 = 89,100 pixels,
    // bottom right 330 x 360 = 118,800.
    QTest::newRow("nowhere free: least overlap, top right")
        << QRect(100, 90, 950, 630) << list << QRect(0, 0, 1280, 720) << QPoint(720, 0);
    QTest::newRow("nowhere free: least overlap, above")
        << QRect(0, 300, 1280, 420) << QSize(560, 300) << QRect(0, 0, 1280, 720) << QPoint(0, 0);
    // Wherever the list goes it covers the same area, so overlap cannot decide; the expected place
    // is the bottom right, at 1280 - 560 and 720 - 360.
    QTest::newRow("main window covers the screen: inside the screen")
        << QRect(0, 0, 1280, 720) << list << QRect(0, 0, 1280, 720) << QPoint(720, 360);
    QTest::newRow("list larger than the screen: its top-left corner")
        << QRect(100, 100, 400, 300) << QSize(1400, 900) << QRect(0, 0, 1280, 720) << QPoint(0, 0);
}

void TestCatalogueDownloads::listPlacement()
{
    QFETCH(QRect, main);
    QFETCH(QSize, list);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    const QPoint at = downloadsListPlacement(main, list, screen);
    QCOMPARE(at, expected);
    // A list larger than the screen cannot lie inside it, so containment is asked only of those
    // that fit.
    if (list.width() <= screen.width() && list.height() <= screen.height())
        QVERIFY(screen.contains(QRect(at, list)));
}

void TestCatalogueDownloads::listOpensWhereFirstPlaced()
{
    CatalogueEnv env("[catalogue]\n" + entryToml("Bandizip压缩", m_server->url("/small.bin")));
    Form *main = env.main();
    // The window is moved before the first press, because the list is placed when it opens.
    // QRect::right() is the last column inside, so adding 1 gives the edge itself, and the frame
    // ends 40 pixels short of it.
    const QRect available = main->screen()->availableGeometry();
    // A main window that leaves room on its left only.
    main->move(available.right() + 1 - main->frameGeometry().width() - 40, available.top() + 10);
    QVERIFY(pressAndGetRow(env, u"Bandizip压缩"_s));
    DownloadsWindow *window = env.downloads()->window();
    QVERIFY(window->isVisible());
    const QRect frame = window->frameGeometry();
    // Both rectangles include the window frames. Taking the contents' size instead would give a
    // different place wherever the desktop draws title bars.
    QCOMPARE(frame.topLeft(), downloadsListPlacement(main->frameGeometry(), frame.size(), available));
    QVERIFY(available.contains(frame));
}

int main(int argc, char **argv)
{
    // Set before the application and the tests exist, so code that reads the variable later finds
    // it. The test object is declared after the application and so is destroyed before it.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestCatalogueDownloads test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_catalogue_downloads.moc"
