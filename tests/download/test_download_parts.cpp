// The pure pieces of the download component and the network policy it shares with the HTTP
// reads: proxy and referer forms, which protocols an address may use, FTP transfer type choice,
// address redaction and the resume state kept beside a partial file.

#include "download/addressing.h"
#include "download/netpolicy.h"
#include "download/partfile.h"
#include "download/resumestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace dl;

class TestDownloadParts : public QObject
{
    Q_OBJECT

private slots:
    void proxy_data();
    void proxy();
    void protocols_data();
    void protocols();
    void referer_data();
    void referer();
    void ftpType_data();
    void ftpType();
    void redaction();
    void resumeStateRoundTrip();
    void resumeStateRejects_data();
    void resumeStateRejects();
    void fullDiskLeavesNoTemporaryState();
    void chineseFolderNames();
};

void TestDownloadParts::proxy_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host only: port 80") << "proxy.example.net"
                                        << "http://proxy.example.net:80";
    QTest::newRow("host and port") << "10.0.0.2:3128"
                                   << "http://10.0.0.2:3128";
    QTest::newRow("blanks around") << "  10.0.0.2:8080 "
                                   << "http://10.0.0.2:8080";
    QTest::newRow("with scheme") << "http://proxy:8000/"
                                 << "http://proxy:8000";
    QTest::newRow("scheme, no port") << "http://proxy/"
                                     << "http://proxy:80";
    QTest::newRow("IPv6 without port") << "[::1]"
                                       << "http://[::1]:80";
    QTest::newRow("IPv6 with port") << "[::1]:3128"
                                    << "http://[::1]:3128";
    QTest::newRow("empty: direct") << ""
                                   << "";
    QTest::newRow("blank: direct") << "   "
                                   << "";
}

void TestDownloadParts::proxy()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(net::proxyAddress(given.toStdString())), expected);
}

// Which addresses a read and a download fetch, and the protocols they and their redirects may use.
void TestDownloadParts::protocols_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("protocols");
    QTest::newRow("http: https allowed too") << "http://h/x" << true << true << "http,https";
    QTest::newRow("https: never back to http") << "https://h/x" << true << true << "https";
    QTest::newRow("upper-case scheme") << "HTTPS://h/x" << true << true << "https";
    QTest::newRow("ftp: downloads only, ftp only") << "FTP://h/x" << false << true << "ftp";
    QTest::newRow("file: nothing") << "file:///etc/passwd" << false << false << "";
    QTest::newRow("no address: nothing") << "no address" << false << false << "";
}

void TestDownloadParts::protocols()
{
    QFETCH(QString, address);
    QFETCH(bool, read);
    QFETCH(bool, download);
    QFETCH(QString, protocols);
    const net::Scheme scheme = net::schemeOf(address.toStdString());
    QCOMPARE(net::fetches(net::Purpose::Read, scheme), read);
    QCOMPARE(net::fetches(net::Purpose::Download, scheme), download);
    QCOMPARE(QString::fromLatin1(net::allowedProtocols(scheme)), protocols);
}

void TestDownloadParts::referer_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("path") << "http://dl.example.com/a/b/setup.exe"
                          << "http://dl.example.com/";
    QTest::newRow("port and query") << "https://h.example:8443/f?x=1"
                                    << "https://h.example:8443/";
    QTest::newRow("credentials left out") << "http://user:pw@host/file"
                                          << "http://host/";
    QTest::newRow("upper-case scheme") << "HTTP://Host/x"
                                       << "http://Host/";
    QTest::newRow("no path") << "http://host"
                             << "http://host/";
    QTest::newRow("not an address") << "setup.exe"
                                    << "";
}

void TestDownloadParts::referer()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(derivedReferer(source.toStdString())), expected);
}

void TestDownloadParts::ftpType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("ascii");
    const QString list = QStringLiteral(".exe|.rar|.zip|.gif|.jpg|.mp3|.rm");
    QTest::newRow("1 is image") << 1 << "ftp://h/readme.txt" << list << false;
    QTest::newRow("3, listed") << 3 << "ftp://h/pub/setup.exe" << list << false;
    QTest::newRow("3, listed, other case") << 3 << "ftp://h/SETUP.EXE" << list << false;
    QTest::newRow("3, last in list") << 3 << "ftp://h/song.rm" << list << false;
    QTest::newRow("3, unlisted") << 3 << "ftp://h/readme.txt" << list << true;
    QTest::newRow("3, extension only inside the name") << 3 << "ftp://h/a.exe.txt" << list << true;
    QTest::newRow("3, empty list") << 3 << "ftp://h/setup.exe" << QString() << true;
    QTest::newRow("0 is ASCII") << 0 << "ftp://h/setup.exe" << list << true;
    QTest::newRow("2 is ASCII") << 2 << "ftp://h/setup.exe" << list << true;
    QTest::newRow("-1 is ASCII") << -1 << "ftp://h/setup.exe" << list << true;
}

void TestDownloadParts::ftpType()
{
    QFETCH(int, type);
    QFETCH(QString, source);
    QFETCH(QString, extensions);
    QFETCH(bool, ascii);
    QCOMPARE(ftpAsciiType(type, source.toStdString(), extensions.toStdString()), ascii);
}

void TestDownloadParts::redaction()
{
    QCOMPARE(redactedAddress("ftp://user:secret@host:21/f.bin"), std::string("ftp://host:21/f.bin"));
    QCOMPARE(redactedAddress("http://host/a@b"), std::string("http://host/a@b"));
    QVERIFY(sourceFingerprint("http://a/x") != sourceFingerprint("http://a/y"));
    QCOMPARE(sourceFingerprint("http://a/x"), sourceFingerprint("http://a/x"));
}

void TestDownloadParts::resumeStateRoundTrip()
{
    ResumeState state;
    state.fingerprint = sourceFingerprint("http://h/f");
    state.total = 1000;
    state.validator = "\"etag-1\"";
    state.ranges = {{500, 700, 1000}, {0, 100, 500}};
    const auto parsed = parseResumeState(formatResumeState(state));
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->fingerprint, state.fingerprint);
    QCOMPARE(parsed->total, int64_t(1000));
    QCOMPARE(parsed->validator, state.validator);
    QCOMPARE(parsed->ranges.size(), size_t(2));
    QCOMPARE(parsed->ranges[0].start, int64_t(0)); // in file order
    QCOMPARE(parsed->ranges[0].pos, int64_t(100));
    QCOMPARE(parsed->ranges[1].pos, int64_t(700));
}

void TestDownloadParts::resumeStateRejects_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray head = "launcher-download-state 1\nsource abc\ntotal 100\n";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other format") << QByteArray("something else\n");
    QTest::newRow("cut short") << QByteArray(head + "range 0 10 100\n");
    QTest::newRow("gap") << QByteArray(head + "range 0 10 40\nrange 50 50 100\nend\n");
    QTest::newRow("overlap") << QByteArray(head + "range 0 10 60\nrange 50 50 100\nend\n");
    QTest::newRow("short of total") << QByteArray(head + "range 0 10 90\nend\n");
    QTest::newRow("position past end") << QByteArray(head + "range 0 120 100\nend\n");
    QTest::newRow("position before start") << QByteArray(head + "range 0 50 50\nrange 50 40 100\nend\n");
    QTest::newRow("no ranges") << QByteArray(head + "end\n");
    QTest::newRow("unknown key") << QByteArray(head + "colour blue\nrange 0 0 100\nend\n");
    QTest::newRow("bad number") << QByteArray(head + "range 0 1x 100\nend\n");
    // A hand-edited state must not bring sizes whose sums overflow.
    QTest::newRow("total near INT64_MAX")
        << QByteArray("launcher-download-state 1\nsource abc\ntotal 9223372036854775800\n"
                      "range 0 10 9223372036854775800\nend\n");
    QTest::newRow("total above 1 PiB")
        << QByteArray("launcher-download-state 1\nsource abc\ntotal 1125899906842625\n"
                      "range 0 0 1125899906842625\nend\n");
}

void TestDownloadParts::resumeStateRejects()
{
    QFETCH(QByteArray, text);
    QVERIFY(!parseResumeState(text.toStdString()).has_value());
}

// The state file is written to "<name>.new" and renamed; a full disk fails the write and must
// leave neither file behind.
void TestDownloadParts::fullDiskLeavesNoTemporaryState()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("x.part.state")).toStdString();
    // The device that answers every write with "no space left", as a full disk does.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), QString::fromStdString(path + ".new")));
    const dl::FileError error = dl::writeWholeFile(path, "launcher-download-state 1\n");
    QVERIFY2(error.diskFull, error.text.c_str());
    QVERIFY2(error.text.rfind("disk full", 0) == 0, error.text.c_str());
    QVERIFY(!QFileInfo(QString::fromStdString(path + ".new")).isSymLink());
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path + ".new")));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
}

// Names and reasons are UTF-8 on every system: a part file opens in a folder whose name
// is Chinese, and the reason a missing folder gives reads back as the same text (the
// system's message on a Chinese Windows is not in UTF-8 unless the component makes it so).
void TestDownloadParts::chineseFolderNames()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("下载 文件"));
    QVERIFY(QDir().mkpath(folder));
    dl::PartFile file;
    QCOMPARE(file.open(QString(folder + QStringLiteral("/x.part")).toStdString()).text, std::string());
    file.close();
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/x.part")));

    dl::PartFile missing;
    const dl::FileError error =
        missing.open(dir.filePath(QStringLiteral("没有的文件夹/x.part")).toStdString());
    const std::string &reason = error.text;
    QVERIFY(!reason.empty());
    QVERIFY(!error.diskFull);
    const QString text = QString::fromStdString(reason);
    QVERIFY2(text.toStdString() == reason, "the reason is not UTF-8");
    QVERIFY2(text.contains(QStringLiteral("没有的文件夹")), reason.c_str());
}

QTEST_GUILESS_MAIN(TestDownloadParts)
#include "test_download_parts.moc"
