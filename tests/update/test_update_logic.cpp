#include "core/services.h"
#include "core/signeddata.h"
#include "update/manifest.h"
#include "update/progress.h"
#include "update/replacescript.h"
#include "update/updater.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace launcher;

namespace {

// Raw key bytes, not text: a row or config that needs base64 or hex encodes pk itself.
struct KeyPair
{
    QByteArray pk, sk;
};

// The arrays are copied with their explicit sizes, because key bytes may hold zeros that would cut
// a C string short. sodium_init must have run, which initTestCase sees to before a table is built.
KeyPair makeKey()
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    return {QByteArray(reinterpret_cast<char *>(pk), sizeof pk),
            QByteArray(reinterpret_cast<char *>(sk), sizeof sk)};
}

// Makes the text form a signature file carries: 64 raw signature bytes become 88 base64
// characters. The length pointer may be null because a detached signature has a fixed size. sk has
// to be the full secret key, since libsodium gets no length for it.
QByteArray signText(const QByteArray &bytes, const QByteArray &sk)
{
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()),
                         reinterpret_cast<const unsigned char *>(sk.constData()));
    return QByteArray(reinterpret_cast<char *>(sig), sizeof sig).toBase64();
}

// 64 hex digits stand for the 32 bytes of a SHA-256. It is well formed but belongs to no file
// here, which is enough for tests that only read the manifest.
const QByteArray kDigestHex = QByteArray(64, 'a');

// Adds just the outer braces. The caller writes the commas and quotes, so a row can drop a member
// or give it the wrong type.
QByteArray manifestText(const QByteArray &members)
{
    return "{" + members + "}";
}

// The raw literal ends inside the opened sha256 string, and the final quote closes it. It uses
// kDigestHex, which must stay defined above it, since objects of one source file are initialised
// in order of definition.
const QByteArray kGood = manifestText(R"("url": "https://downloads.example.org/launcher", "text": "新版本", )"
                                      R"("size": 1234, "sha256": ")" +
                                      kDigestHex + "\"");

// The program's services where the update's end meets them: folders of the test, and a record of
// the program that would have been started and of the end that would have come.
class UpdateServices : public Services
{
public:
    explicit UpdateServices(const QString &folder) : m_folder(folder) {}
    // Atomic, so the count can be raised on one thread and read by the test on another.
    std::atomic<int> ends{0};

    // Always empty, so the manifest of the proxy test cannot come from here and has to arrive over
    // the proxy's socket.
    QByteArray httpRead(const QString &) override { return {}; }
    bool openAddress(const QString &) override { return false; }
    void playSound(const QByteArray &) override {}
    QString readIni(const QString &, const QString &, const QString &) override { return {}; }
    bool writeIni(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    bool writeRegistryDword(RegistryRoot, const QString &, quint32) override { return false; }
    bool writeRegistryString(RegistryRoot, const QString &, const QString &) override { return false; }
    void setClipboardText(const QString &) override {}
    QString desktopFolder() override { return m_folder; }
    void seedRandom() override {}
    // Always the lower bound, which keeps a run repeatable.
    int randomNumber(int minimum, int) override { return minimum; }
    QString runDirectory() override { return m_folder; }
    QString currentDirectory() override { return m_folder; }
    QString programFileName() override { return QStringLiteral("launcher"); }
    QString dataDirectory() override { return m_folder; }
    bool runDirectoryWritable() override { return true; }
    bool packageManaged() override { return false; }
    // Really writes, into the test's temporary folder when given a path there. WriteOnly replaces
    // former content, and a write of fewer bytes than asked counts as a failure.
    bool writeFile(const QString &path, const QByteArray &bytes) override
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    bool deleteFile(const QString &path) override { return QFile::remove(path); }
    bool fileExists(const QString &path) override { return QFile::exists(path); }
    bool setFileAttributes(const QString &, int) override { return true; }
    // Answers at once, so no dialog can hold up an unattended run.
    int messageBox(const QString &, MessageButtons, const QString &, QWidget *) override { return AnswerNo; }
    int timedMessageBox(WindowHandle, const QString &, const QString &, int, int) override { return 0; }
    WindowHandle findProcessWindow(const WindowSearch &) override { return {}; }
    qint64 currentProcessId() override { return 0; }
    void delay(int) override {}
    void processEvents() override {}
    // Reports a successful start without starting anything, so a replace script is never run by
    // this test.
    bool runProgram(const QString &, const QStringList &) override { return true; }
    // Returns to its caller, so code after the call still runs here. The proxy test expects a
    // count of exactly 1 after a good download and 0 after a refused one.
    void endProgram(int) override { ++ends; }

private:
    QString m_folder;
};

// A proxy that answers for the update's host, which does not resolve: only a request that goes
// through the proxy reaches it. One answer per connection, one connection at a time.
class UpdateProxy
{
public:
    UpdateProxy(const QByteArray &manifest, const QByteArray &signature, const QByteArray &file)
        : m_manifest(manifest), m_signature(signature), m_file(file)
    {}
    // The order matters: the flag lets serve() leave its loop, the join waits until it has, and
    // only then is the listener closed. Closed earlier, its descriptor number could be given to
    // another socket while the thread still polls it. The thread is not joinable if start() failed
    // or was not called.
    ~UpdateProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    // Port 0 in the zeroed address lets the system choose a free port, and getsockname then reads
    // which one it was. The thread starts last, when the socket is listening and m_port is set, so
    // port() needs no lock. On failure the destructor closes whatever was opened.
    bool start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The chain stops at the first failing step, so no later call works on a bad descriptor.
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    // 0 until start() has succeeded.
    int port() const { return m_port; }
    // Whether a request for an address ending in `end` came.
    bool asked(const QByteArray &end)
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_targets.begin(), m_targets.end(),
                           [&end](const QByteArray &target) { return target.endsWith(end); });
    }

private:
    // Runs on m_thread until the destructor sets m_stop.
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            // Waits at most 50 ms at a time, so that m_stop is looked at again even when nobody
            // connects. A timeout (0) and an error (-1) both go round the loop.
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            // answer() returns early in several places; closing the connection here covers them
            // all.
            answer(connection);
            ::close(connection);
        }
    }
    // Reads one request up to its blank line, notes its target and sends one whole reply. Only the
    // request line is looked at, so a request for part of a file also gets status 200 and the full
    // body.
    void answer(int connection)
    {
        QByteArray request;
        char buffer[4096];
        // The header may arrive in pieces, so they are collected until the empty line that ends
        // it.
        while (!request.contains("\r\n\r\n")) {
            pollfd readable{connection, POLLIN, 0};
            // A client that connects and stays silent is dropped after 5 seconds; without the
            // limit it would block every later connection and the join in the destructor.
            if (::poll(&readable, 1, 5000) <= 0)
                return;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            // 0 means the client closed before its header was complete, and a negative value is an
            // error. Neither gets a reply or an entry in m_targets.
            if (n <= 0)
                return;
            request.append(buffer, n);
        }
        // "GET http://update.invalid/app.bin HTTP/1.1"
        const QByteArray target = request.left(request.indexOf("\r\n")).split(' ').value(1);
        {
            // Noted before the reply goes out, so once a client has received anything, asked()
            // already finds its request. The inner block frees the lock before the slow sending.
            std::lock_guard lock(m_mutex);
            m_targets.push_back(target);
        }
        QByteArray status = "200 OK";
        QByteArray body;
        // The endings exclude one another: an address ending in "/manifest.json.sig" does not end
        // in "/manifest.json".
        if (target.endsWith("/manifest.json.sig"))
            body = m_signature;
        else if (target.endsWith("/manifest.json"))
            body = m_manifest;
        else if (target.endsWith("/app.bin"))
            body = m_file;
        else
            status = "404 Not Found";
        // Content-Length is the true length of the body, so an oversized file is announced as
        // such: 19 bytes of program plus 100000 extra give 100019. "Connection: close" matches the
        // one reply per connection.
        const QByteArray bytes = "HTTP/1.1 " + status +
                                 "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body;
        // A client that has heard enough closes early: no SIGPIPE for that.
        for (qsizetype sent = 0; sent < bytes.size();) {
            // send may take only part of the bytes, so the loop goes on from what was accepted.
            const ssize_t n =
                ::send(connection, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    // Set by the constructor before the thread exists and only read afterwards, so they need no
    // lock.
    QByteArray m_manifest, m_signature, m_file;
    // -1 means no socket yet, and the destructor then closes nothing.
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_targets, the one member that both threads use while one of them changes it; m_stop
    // is atomic instead.
    std::mutex m_mutex;
    std::vector<QByteArray> m_targets;
};

} // namespace

// A slot with a _data twin runs once for each row the twin adds; the others run once.
class TestUpdateLogic : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before any other slot and before the _data functions, some of which
    // already make keys.
    void initTestCase()
    {
        // sodium_init gives 0 the first time and 1 when it was done before; only a negative value
        // is a failure.
        QVERIFY(sodium_init() >= 0);
        // The proxy test offers versions that begin with 9.0, which are newer than this one.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    }
    void percent_data();
    void percent();
    void progressLine();
    void publicKey_data();
    void publicKey();
    void manifest_data();
    void manifest();
    void manifestReadsMembers();
    void versionOrder_data();
    void versionOrder();
    void manifestVersion_data();
    void manifestVersion();
    void acceptedVersionFile_data();
    void acceptedVersionFile();
    void downloadedFile_data();
    void downloadedFile();
    void scripts();
    void updateValues();
    void updateThroughProxy_data();
    void updateThroughProxy();
};

void TestUpdateLogic::percent_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("size not known yet") << qint64(0) << 0.0 << 0;
    // A total of 0 means the size is not known. Dividing by it would give infinity, which has no
    // valid conversion to int, so the result must be 0 however many bytes are done.
    QTest::newRow("bytes before the size") << qint64(5) << 0.0 << 0;
    QTest::newRow("nothing yet") << qint64(0) << 8.0 << 0;
    // Exact halves pin down the rounding. 12.5 must become 13, where cutting off or rounding to
    // the even neighbour would give 12; likewise 0.5 must become 1 and not 0.
    QTest::newRow("1 of 8 is 12.5: up") << qint64(1) << 8.0 << 13;
    QTest::newRow("1 of 3 is 33.3: down") << qint64(1) << 3.0 << 33;
    QTest::newRow("2 of 3 is 66.7: up") << qint64(2) << 3.0 << 67;
    QTest::newRow("1 of 200 is 0.5: up") << qint64(1) << 200.0 << 1;
    QTest::newRow("3 of 8 is 37.5: up") << qint64(3) << 8.0 << 38;
    QTest::newRow("whole") << qint64(8) << 8.0 << 100;
    // The total is the largest signed 32-bit number. One byte of it is far below half a percent,
    // so the result stays 0.
    QTest::newRow("large file") << qint64(1) << 2147483647.0 << 0;
}

void TestUpdateLogic::percent()
{
    QFETCH(qint64, done);
    QFETCH(double, total);
    QFETCH(int, percent);
    QCOMPARE(progressPercent(done, total), percent);
}

void TestUpdateLogic::progressLine()
{
    // The number goes in as it is, without padding or decimals.
    QCOMPARE(progressText(0), QStringLiteral("稍等一下，程序已更新了：0%"));
    QCOMPARE(progressText(13), QStringLiteral("稍等一下，程序已更新了：13%"));
    QCOMPARE(progressText(100), QStringLiteral("稍等一下，程序已更新了：100%"));
}

void TestUpdateLogic::publicKey_data()
{
    const QByteArray key = makeKey().pk;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("base64") << QString::fromLatin1(key.toBase64()) << key;
    // The 64 hex digits are also valid base64 letters and would decode to 48 bytes that way, so
    // the two forms have to be told apart.
    QTest::newRow("hex") << QString::fromLatin1(key.toHex()) << key;
    QTest::newRow("hex upper, blanks around")
        << QStringLiteral("  ") + QString::fromLatin1(key.toHex().toUpper()) + u'\n' << key;
    QTest::newRow("empty") << QString() << QByteArray();
    // 31 bytes make 44 base64 characters, just as 32 bytes do, so the text's length does not show
    // the fault; the decoded length must be checked.
    QTest::newRow("too short") << QString::fromLatin1(key.left(31).toBase64()) << QByteArray();
    QTest::newRow("not base64") << QStringLiteral("这不是密钥") << QByteArray();
}

// A refused text gives an empty array, which is what the last three rows expect.
void TestUpdateLogic::publicKey()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, key);
    QCOMPARE(decodeEd25519PublicKey(text), key);
}

void TestUpdateLogic::manifest_data()
{
    const KeyPair key = makeKey();
    const KeyPair other = makeKey();
    const auto signedBy = [](const QByteArray &m, const KeyPair &k) { return signText(m, k.sk); };
    QByteArray tampered = kGood;
    // The changed size keeps the text well formed and equally long, so only the signature can
    // reveal the change.
    tampered.replace("1234", "1235");

    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("publicKey");
    QTest::addColumn<int>("error");
    // The errors travel as int, a type the test table can hold without further registration.
    const int none = int(ManifestError::None);
    const int noKey = int(ManifestError::NoKey);
    const int unsignedManifest = int(ManifestError::Unsigned);
    const int bad = int(ManifestError::BadSignature);
    const int malformed = int(ManifestError::Malformed);
    QTest::newRow("good") << kGood << signedBy(kGood, key) << key.pk << none;
    QTest::newRow("signature with line end") << kGood << signedBy(kGood, key) + "\r\n" << key.pk << none;
    QTest::newRow("tampered") << tampered << signedBy(kGood, key) << key.pk << bad;
    // Without its closing brace the text is no longer JSON either. The expected error is the
    // signature's, which shows that the signature is checked before anything is parsed.
    QTest::newRow("truncated") << kGood.left(kGood.size() - 1) << signedBy(kGood, key) << key.pk << bad;
    QTest::newRow("other key") << kGood << signedBy(kGood, other) << key.pk << bad;
    // Unsigned means there is nothing of a signature's form to check; BadSignature means there is
    // one and it does not fit the bytes and key.
    QTest::newRow("no signature") << kGood << QByteArray() << key.pk << unsignedManifest;
    QTest::newRow("signature not base64") << kGood << QByteArray("Not Found") << key.pk << unsignedManifest;
    // The first 40 of 88 base64 characters decode cleanly, but to 30 bytes instead of 64.
    QTest::newRow("signature too short")
        << kGood << signedBy(kGood, key).left(40) << key.pk << unsignedManifest;
    QTest::newRow("no key") << kGood << signedBy(kGood, key) << QByteArray() << noKey;

    // Signs each manifest with the matching key, so the refusal can only come from the content.
    const auto row = [&](const char *name, const QByteArray &manifest) {
        QTest::newRow(name) << manifest << signedBy(manifest, key) << key.pk << malformed;
    };
    row("not json", "url=https://downloads.example.org/launcher");
    row("json array", "[1, 2]");
    row("no url", manifestText(R"("size": 1, "sha256": ")" + kDigestHex + "\""));
    // A valid signature does not make every scheme acceptable: file addresses are refused, while
    // other rows and tests take http, https and ftp.
    row("file url",
        manifestText(R"("url": "file:///etc/passwd", "size": 1, "sha256": ")" + kDigestHex + "\""));
    row("url not text", manifestText(R"("url": 7, "size": 1, "sha256": ")" + kDigestHex + "\""));
    row("no size", manifestText(R"("url": "https://a.example/x", "sha256": ")" + kDigestHex + "\""));
    row("size zero",
        manifestText(R"("url": "https://a.example/x", "size": 0, "sha256": ")" + kDigestHex + "\""));
    // JSON has one number type, so a fraction has to be refused by its value and not by its type.
    row("size fraction",
        manifestText(R"("url": "https://a.example/x", "size": 1.5, "sha256": ")" + kDigestHex + "\""));
    row("size text",
        manifestText(R"("url": "https://a.example/x", "size": "1", "sha256": ")" + kDigestHex + "\""));
    row("no digest", manifestText(R"("url": "https://a.example/x", "size": 1)"));
    row("short digest", manifestText(R"("url": "https://a.example/x", "size": 1, "sha256": "abcd")"));
    // The length is right at 64 characters, but "g" is no hex digit, so counting characters is not
    // enough.
    row("digest not hex",
        manifestText(R"("url": "https://a.example/x", "size": 1, "sha256": ")" + QByteArray(64, 'g') + "\""));
    // The text may be left out, as manifestReadsMembers shows, but when it is there it must be a
    // string.
    row("text not text", manifestText(R"("url": "https://a.example/x", "text": 5, "size": 1, "sha256": ")" +
                                      kDigestHex + "\""));
    // A whole-program package, when named, is complete: a publisher's slip refuses the manifest
    // rather than leaving a copy to fall back on a file that is not meant for it.
    const QByteArray program = R"("url": "https://a.example/x", "size": 1, "sha256": ")" + kDigestHex + "\"";
    // The program's own members are valid in this and the next rows, so the fault lies in the
    // package alone.
    row("installer not object", manifestText(program + R"(, "installer": "https://a.example/setup.exe")"));
    row("installer without url",
        manifestText(program + R"(, "installer": {"size": 5, "sha256": ")" + kDigestHex + "\"}"));
    row("installer file url", manifestText(program +
                                           R"(, "installer": {"url": "file:///setup.exe", "size": 5, )"
                                           R"("sha256": ")" +
                                           kDigestHex + "\"}"));
    row("portable size zero", manifestText(program +
                                           R"(, "portable": {"url": "https://a.example/p.zip", )"
                                           R"("size": 0, "sha256": ")" +
                                           kDigestHex + "\"}"));
    row("portable short digest",
        manifestText(program +
                     R"(, "portable": {"url": "https://a.example/p.zip", "size": 3, "sha256": "ab"})"));

    // The version is spliced in as raw JSON, so each row brings its own quotes, and 102 without
    // them is a number.
    const auto versionRow = [&](const char *name, const QByteArray &version) {
        const QByteArray m =
            manifestText(R"("version": )" + version +
                         R"(, "url": "https://a.example/x", "size": 1, "sha256": ")" + kDigestHex + "\"");
        QTest::newRow(name) << m << signedBy(m, key) << key.pk << int(ManifestError::BadVersion);
    };
    versionRow("version not text", "102");
    // A version that is present but null is an error, whereas one left out is accepted at this
    // stage: kGood names none and passes.
    versionRow("version null", "null");
    versionRow("version empty", R"("")");
    versionRow("version with suffix", R"("1.0.2-beta")");
    versionRow("version with prefix", R"("v1.0.2")");
    // A signature over a manifest with a bad version still counts first.
    QByteArray badVersion = manifestText(R"("version": "x", "url": "https://a.example/x", "size": 1, )"
                                         R"("sha256": ")" +
                                         kDigestHex + "\"");
    QTest::newRow("bad version, other key") << badVersion << signedBy(badVersion, other) << key.pk << bad;
}

void TestUpdateLogic::manifest()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, publicKey);
    QFETCH(int, error);
    const ManifestCheck check = checkManifest(manifest, signature, publicKey);
    QCOMPARE(int(check.error), error);
    // After any error the address must be empty, so a caller that goes on regardless has nothing
    // to download. Each error must also have a text to show.
    if (check.error != ManifestError::None) {
        QVERIFY(check.manifest.url.isEmpty());
        QVERIFY(!manifestErrorText(check.error).isEmpty());
    }
}

void TestUpdateLogic::manifestReadsMembers()
{
    const KeyPair key = makeKey();
    const ManifestCheck check = checkManifest(kGood, signText(kGood, key.sk), key.pk);
    QCOMPARE(int(check.error), int(ManifestError::None));
    QCOMPARE(check.manifest.url, QStringLiteral("https://downloads.example.org/launcher"));
    QCOMPARE(check.manifest.text, QStringLiteral("新版本"));
    QCOMPARE(check.manifest.size, qint64(1234));
    // The manifest's 64 hex digits are kept as 32 raw bytes, the form in which checkDownloadedFile
    // gets its digest.
    QCOMPARE(check.manifest.sha256, QByteArray::fromHex(kDigestHex));
    // A missing version is no error here; it comes back empty, and checkManifestVersion is what
    // turns that into NoVersion.
    QCOMPARE(check.manifest.version, QString()); // none named

    // The version is kept as written, so "1.0.10" must not come back as a number or be shortened.
    // The ftp address is accepted too.
    const QByteArray versioned = manifestText(R"("version": "1.0.10", "url": "ftp://a.example/x", )"
                                              R"("size": 9, "sha256": ")" +
                                              kDigestHex + "\"");
    const ManifestCheck withVersion = checkManifest(versioned, signText(versioned, key.sk), key.pk);
    QCOMPARE(int(withVersion.error), int(ManifestError::None));
    QCOMPARE(withVersion.manifest.version, QStringLiteral("1.0.10"));

    // Packages that are not named are simply absent, which is different from a package named with
    // faulty members.
    QVERIFY(!withVersion.manifest.installer.present());
    QVERIFY(!withVersion.manifest.portable.present());

    // The whole program as a setup and as a zip, each with its own size and digest.
    const QByteArray otherHex = QByteArray(64, 'b');
    // The portable digest is written in capitals. It must decode to the same bytes as the small
    // letters it is compared with below.
    const QByteArray packages = manifestText(
        R"("version": "1.0.2", "url": "https://a.example/launcher.exe", "size": 9, "sha256": ")" +
        kDigestHex + R"(", "installer": {"url": "https://a.example/setup.exe", "size": 700, "sha256": ")" +
        otherHex + R"("}, "portable": {"url": "https://a.example/p.zip", "size": 800, "sha256": ")" +
        kDigestHex.toUpper() + "\"}");
    const ManifestCheck withPackages = checkManifest(packages, signText(packages, key.sk), key.pk);
    QCOMPARE(int(withPackages.error), int(ManifestError::None));
    QCOMPARE(withPackages.manifest.installer.url, QStringLiteral("https://a.example/setup.exe"));
    QCOMPARE(withPackages.manifest.installer.size, qint64(700));
    QCOMPARE(withPackages.manifest.installer.sha256, QByteArray::fromHex(otherHex));
    QCOMPARE(withPackages.manifest.portable.url, QStringLiteral("https://a.example/p.zip"));
    QCOMPARE(withPackages.manifest.portable.size, qint64(800));
    QCOMPARE(withPackages.manifest.portable.sha256, QByteArray::fromHex(kDigestHex));
    // Even with both packages named, programFile() gives the address at the top level.
    QCOMPARE(withPackages.manifest.programFile().url, QStringLiteral("https://a.example/launcher.exe"));

    // No text: the update information is empty.
    const QByteArray bare =
        manifestText(R"("url": "ftp://a.example/x", "size": 9, "sha256": ")" + kDigestHex + "\"");
    const ManifestCheck noText = checkManifest(bare, signText(bare, key.sk), key.pk);
    QCOMPARE(int(noText.error), int(ManifestError::None));
    QVERIFY(noText.manifest.text.isEmpty());
}

void TestUpdateLogic::versionOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order"); // sign of a compared with b; 2: one of them is malformed
    // Compared as text, "1.0.10" would come before "1.0.9", because "1" sorts before "9".
    QTest::newRow("numbers, not text") << QStringLiteral("1.0.10") << QStringLiteral("1.0.9") << 1;
    QTest::newRow("older") << QStringLiteral("1.0.9") << QStringLiteral("1.0.10") << -1;
    QTest::newRow("major first") << QStringLiteral("2.0") << QStringLiteral("1.99.99") << 1;
    QTest::newRow("same") << QStringLiteral("1.2.3") << QStringLiteral("1.2.3") << 0;
    QTest::newRow("missing parts are 0") << QStringLiteral("1.2") << QStringLiteral("1.2.0.0") << 0;
    QTest::newRow("one more part") << QStringLiteral("1.2.0.1") << QStringLiteral("1.2") << 1;
    QTest::newRow("leading zeros") << QStringLiteral("01.002") << QStringLiteral("1.2") << 0;
    // Nine digits are the most a part may have, and 999999999 fits a quint32. The ten digits of
    // 1234567890 would fit as well, yet that row is refused, so the limit goes by length.
    QTest::newRow("largest part") << QStringLiteral("999999999") << QStringLiteral("999999998") << 1;
    // Only the first version is faulty; the second is a valid "1.0", so a failed parse can be put
    // down to the first.
    const auto malformed = [](const char *name, const char *version) {
        QTest::newRow(name) << QString::fromUtf8(version) << QStringLiteral("1.0") << 2;
    };
    malformed("empty", "");
    malformed("empty part", "1..2");
    malformed("trailing dot", "1.2.");
    malformed("leading dot", ".1");
    malformed("five parts", "1.2.3.4.5");
    malformed("part too long", "1.1234567890");
    malformed("letter", "1.0a");
    malformed("sign", "+1.0");
    malformed("blank", "1.0 ");
    // These are digits by Unicode's reckoning, so a general digit test would let them through;
    // only ASCII digits count.
    malformed("other script's digits", "١.٢");
}

void TestUpdateLogic::versionOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const std::optional<QList<quint32>> x = parseVersion(a);
    const std::optional<QList<quint32>> y = parseVersion(b);
    // Checked before the malformed rows leave, since even there the second version must parse.
    QVERIFY(y);
    if (order == 2) {
        QVERIFY(!x);
        return;
    }
    QVERIFY(x);
    // Brings the result down to -1, 0 or 1, so that compareVersions may return any number of the
    // right sign.
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    QCOMPARE(sign(compareVersions(*x, *y)), order);
    // Swapping the two must flip the sign, and equal versions stay at 0.
    QCOMPARE(sign(compareVersions(*y, *x)), -order);
}

// "accepted" is the newest version taken earlier, empty when there is none. An offer has to be
// newer than the running version and not older than the accepted one.
void TestUpdateLogic::manifestVersion_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<int>("error");
    const int none = int(ManifestError::None);
    const int notNewer = int(ManifestError::NotNewer);
    const int replayed = int(ManifestError::Replayed);
    const auto v = [](const char *text) { return QString::fromLatin1(text); };
    QTest::newRow("newer") << v("1.0.2") << v("1.0.1") << QString() << none;
    QTest::newRow("newer by number") << v("1.0.10") << v("1.0.9") << QString() << none;
    QTest::newRow("same") << v("1.0.1") << v("1.0.1") << QString() << notNewer;
    QTest::newRow("same, other spelling") << v("1.0.1.0") << v("1.0.1") << QString() << notNewer;
    QTest::newRow("older") << v("1.0.0") << v("1.0.1") << QString() << notNewer;
    QTest::newRow("older by number") << v("1.0.9") << v("1.0.10") << QString() << notNewer;
    // 1.0.2 is newer than the running 1.0.1, but 1.0.3 was taken before. Compared with the running
    // version alone, this old manifest would pass.
    QTest::newRow("replay after a newer one") << v("1.0.2") << v("1.0.1") << v("1.0.3") << replayed;
    // Equality with the accepted version is allowed, so an update that was taken but is not
    // running yet can be offered again.
    QTest::newRow("the newest taken, again") << v("1.0.3") << v("1.0.1") << v("1.0.3") << none;
    QTest::newRow("newer than the one taken") << v("1.0.4") << v("1.0.1") << v("1.0.3") << none;
    // Both refusals apply here, since 1.0.1 is the running version and also older than 1.0.3; the
    // replay is the one reported.
    QTest::newRow("replay of what runs now") << v("1.0.1") << v("1.0.1") << v("1.0.3") << replayed;
    // A kept version that cannot be parsed counts as none, so a damaged record does not block
    // updates.
    QTest::newRow("kept version unreadable") << v("1.0.2") << v("1.0.1") << v("x") << none;
    QTest::newRow("malformed") << v("1.0.2-rc1") << v("1.0.1") << QString() << int(ManifestError::BadVersion);
    QTest::newRow("missing") << QString() << v("1.0.1") << QString() << int(ManifestError::NoVersion);
    QTest::newRow("missing, one taken before")
        << QString() << v("1.0.1") << v("1.0.3") << int(ManifestError::NoVersion);
    // Without a running version nothing can be called newer, so the offer is refused even though
    // it is well formed.
    QTest::newRow("running version unknown")
        << v("1.0.2") << QString() << QString() << int(ManifestError::UnknownRunningVersion);
}

void TestUpdateLogic::manifestVersion()
{
    QFETCH(QString, offered);
    QFETCH(QString, running);
    QFETCH(QString, accepted);
    QFETCH(int, error);
    const ManifestError result = checkManifestVersion(offered, running, accepted);
    QCOMPARE(int(result), error);
    // This result has its exact wording checked; the other errors only need some text.
    if (result == ManifestError::NotNewer)
        QCOMPARE(manifestErrorText(result), QStringLiteral("已是最新版本"));
    else if (result != ManifestError::None)
        QVERIFY(!manifestErrorText(result).isEmpty());
}

void TestUpdateLogic::acceptedVersionFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("version");
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("version and line end") << QByteArray("1.0.3\n") << QStringLiteral("1.0.3");
    QTest::newRow("Windows line end") << QByteArray("1.0.3\r\n") << QStringLiteral("1.0.3");
    QTest::newRow("not a version") << QByteArray("garbage") << QString();
    // An empty literal gives an array that is empty but not null, so a file of 0 bytes is written,
    // unlike in the "no file" row.
    QTest::newRow("empty") << QByteArray("") << QString();
}

void TestUpdateLogic::acceptedVersionFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // isNull, not isEmpty: the latter would skip the file in the "empty" row too.
    if (!content.isNull()) {
        // The file object ends with this block, which flushes and closes it before acceptedVersion
        // reads the folder.
        QFile file(dir.filePath(QLatin1String(kAcceptedVersionFileName)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QCOMPARE(Updater::acceptedVersion(dir.path()), version);
}

void TestUpdateLogic::downloadedFile_data()
{
    const QByteArray content = "new program";
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    QTest::addColumn<bool>("exists");
    QTest::addColumn<qint64>("expectedSize");
    QTest::addColumn<qint64>("reportedSize");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<int>("result");
    // 11 bytes, the length of "new program". downloadedFile writes the same literal, and the two
    // must be changed together.
    const qint64 n = content.size();
    QTest::newRow("good") << true << n << n << digest << int(FileCheck::Ok);
    // -1 means that no size was reported; only the manifest's size is then compared.
    QTest::newRow("good, no size reported") << true << n << qint64(-1) << digest << int(FileCheck::Ok);
    // 12 expected against 11 on disk. The digest is right in this row, and the size must still
    // refuse the file.
    QTest::newRow("manifest size differs") << true << n + 1 << n << digest << int(FileCheck::SizeMismatch);
    QTest::newRow("reported size differs") << true << n << n + 1 << digest << int(FileCheck::SizeMismatch);
    // Both sizes agree and the digest has the proper 32 bytes, so only its value can give the
    // mismatch.
    QTest::newRow("digest differs") << true << n << n << QByteArray(32, '\0')
                                    << int(FileCheck::DigestMismatch);
    QTest::newRow("no file") << false << n << n << digest << int(FileCheck::Missing);
}

void TestUpdateLogic::downloadedFile()
{
    QFETCH(bool, exists);
    QFETCH(qint64, expectedSize);
    QFETCH(qint64, reportedSize);
    QFETCH(QByteArray, sha256);
    QFETCH(int, result);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("QPLXMD5.exe.tmp"));
    // The block closes the file, so its bytes are on disk before the check opens it.
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new program");
    }
    const FileCheck check = checkDownloadedFile(path, expectedSize, reportedSize, sha256);
    QCOMPARE(int(check), result);
    // The text is empty for Ok and for nothing else; updateThroughProxy relies on that when it
    // takes an empty status as success.
    QCOMPARE(fileCheckText(check).isEmpty(), check == FileCheck::Ok);
}

void TestUpdateLogic::scripts()
{
    // Windows: the batch script in GBK, byte for byte, started through cmd.
    const ReplaceScript bat = windowsReplaceScript(QStringLiteral("轻量启动器.exe"));
    QFile fixture(QStringLiteral(LAUNCHER_TEST_FIXTURES "/5update_chinese.bat"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QCOMPARE(bat.bytes, fixture.readAll());
    QCOMPARE(bat.fileName, QStringLiteral("5update.bat"));
    QCOMPARE(bat.program, QStringLiteral("cmd.exe"));
    QCOMPARE(bat.arguments, QStringList({QStringLiteral("/c"), QStringLiteral("5update.bat")}));

    // Here: the POSIX script beside the program, run by sh from the program's directory.
    const ReplaceScript sh = replaceScriptFor(QStringLiteral("launcher"), QStringLiteral("/opt/app"),
                                              QStringLiteral("/opt/app/QPLXMD5.exe.tmp"));
    QCOMPARE(sh.fileName, QStringLiteral("5update.sh"));
    QCOMPARE(sh.program, QStringLiteral("/bin/sh"));
    // The script is named without a folder, so the shell must be started in the directory that
    // holds it.
    QCOMPARE(sh.arguments, QStringList{QStringLiteral("5update.sh")});
    QVERIFY(sh.bytes.startsWith("#!/bin/sh\n"));
    QVERIFY(sh.bytes.contains("'已更新_launcher'"));
    // It works in the program's folder and takes the download by its full path.
    QVERIFY(sh.bytes.contains("cd -- '/opt/app'"));
    QVERIFY(sh.bytes.contains("'/opt/app/QPLXMD5.exe.tmp'"));

    // An updated program updates to a name with the prefix once more.
    const ReplaceScript again =
        replaceScriptFor(QStringLiteral("已更新_launcher"), QStringLiteral("/opt/app"),
                         QStringLiteral("/opt/app/QPLXMD5.exe.tmp"));
    QVERIFY(again.bytes.contains("'已更新_已更新_launcher'"));
    QStringEncoder gbk("GBK");
    // The quotes are part of what is searched for. Without them a match could begin in the middle
    // of a longer name and hide a prefix too many.
    const QByteArray quotedName = gbk.encode(QStringLiteral("\"已更新_已更新_a.exe\""));
    QVERIFY(windowsReplaceScript(QStringLiteral("已更新_a.exe")).bytes.contains(quotedName));
}

void TestUpdateLogic::updateValues()
{
    // writeUpdateValues fills in an existing record, so whatever it does not set keeps its start
    // value; both groups are checked below.
    dl::TaskParam p;
    Updater::writeUpdateValues(p, QStringLiteral("https://downloads.example.org/x"),
                               QStringLiteral("/opt/app/QPLXMD5.exe.tmp"));
    // The members the update sets.
    QCOMPARE(p.options, 4096u);
    QCOMPARE(QString::fromStdString(p.source), QStringLiteral("https://downloads.example.org/x"));
    QCOMPARE(QString::fromStdString(p.localFile), QStringLiteral("/opt/app/QPLXMD5.exe.tmp"));
    QCOMPARE(p.connections, 5);
    QCOMPARE(p.connectTimeoutMs, 5000);
    QCOMPARE(p.sendTimeoutMs, 5000);
    QCOMPARE(p.receiveTimeoutMs, 10000);
    QCOMPARE(p.stopWaitMs, 1000);
    QCOMPARE(p.blockSize, 10240);
    // The members left at their start values.
    const dl::TaskParam start;
    // Compared with a fresh record, so the start value itself is not fixed by this test.
    QCOMPARE(p.ftpUser, start.ftpUser);
    QCOMPARE(p.ftpPassword, start.ftpPassword);
    QCOMPARE(p.speedLimit, 0);
    QCOMPARE(p.reserved13, 1024);
    QCOMPARE(p.reserved14, 0);
    QCOMPARE(p.reserved16, std::string());
    QCOMPARE(p.ftpTransferType, 1);
    QCOMPARE(p.imageExtensions, std::string(".exe|.rar|.zip|.gif|.jpg|.mp3|.rm"));
    // This step sets no proxy. In updateThroughProxy the task does carry one, so it is added
    // elsewhere.
    QVERIFY(!p.proxy.has_value());
    QVERIFY(!p.referer.has_value());
}

void TestUpdateLogic::updateThroughProxy_data()
{
    QTest::addColumn<int>("extra"); // bytes the server sends beyond the manifest's size
    QTest::addColumn<QString>("status");
    QTest::newRow("the file named: the program is replaced") << 0 << QString();
    // The expected status comes from fileCheckText, so the test follows a change of wording.
    QTest::newRow("a larger file: refused") << 100000 << fileCheckText(FileCheck::SizeMismatch);
}

// The update's download goes the way of its manifest's read, through the proxy of the settings,
// and a file larger than the manifest names is stopped by the download component and refused as
// ever.
void TestUpdateLogic::updateThroughProxy()
{
    QFETCH(int, extra);
    QFETCH(QString, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray program = "#!/bin/sh\necho new\n";
    const QByteArray sha = QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
    // The extra count also forms the last version part, giving 9.0.0 and 9.0.100000, both newer
    // than the 1.0.0 set in initTestCase. The size named is that of the bare program, 19 bytes, in
    // both rows.
    const QByteArray manifest =
        manifestText(R"("url": "http://update.invalid/app.bin", "text": "", "size": )" +
                     QByteArray::number(program.size()) + R"(, "sha256": ")" + sha +
                     R"(", "version": "9.0.)" + QByteArray::number(extra) + "\"");
    const KeyPair key = makeKey();
    // In the second row the body begins with the right 19 bytes, followed by 100000 more. A client
    // that stopped reading at the named size would hold a file with the right digest, so the
    // excess itself has to be noticed.
    UpdateProxy proxy(manifest, signText(manifest, key.sk), program + QByteArray(extra, 'z'));
    QVERIFY(proxy.start());
    QStringList errors;
    const Config config =
        Config::fromText("[update]\nmanifest_url = \"http://update.invalid/manifest.json\"\npublic_key = \"" +
                             key.pk.toBase64() +
                             "\"\n[http]\nproxy = \"127.0.0.1:" + QByteArray::number(proxy.port()) + "\"\n",
                         QStringLiteral("test"), &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    UpdateServices services(dir.path());
    Updater &updater = Updater::instance();
    updater.setUp(services, config);
    // Guards reported, which the update may write from its own threads while the test reads it.
    std::mutex mutex;
    QString reported;
    // This reporter and the sink's setStatus write to the same string, so the last status counts
    // whichever way it came.
    updater.setStatusReporter([&](const QString &text) {
        std::lock_guard lock(mutex);
        reported = text;
    });
    // Read before the start because the count belongs to the shared Updater and still includes the
    // first row when the second runs.
    const int adds = updater.addsAccepted();
    UpdateSink sink;
    sink.setText = [](const QString &) {};
    sink.setStatus = [&](const QString &text) {
        std::lock_guard lock(mutex);
        reported = text;
    };
    updater.startWorker(sink);
    // The worker reads the manifest and adds the download, so download() can be relied on only
    // after this wait. The download then runs on by itself and needs the second wait below.
    QVERIFY(updater.waitForWorkers(30000));
    QCOMPARE(updater.addsAccepted(), adds + 1);
    QVERIFY(updater.download());
    QVERIFY(updater.download()->waitForEnd(30000));
    // The host name does not resolve, so this request can only have come through the proxy.
    QVERIFY(proxy.asked("/app.bin"));
    QCOMPARE(QString::fromStdString(updater.taskParam().proxy.value_or(std::string())),
             QStringLiteral("127.0.0.1:") + QString::number(proxy.port()));
    {
        std::lock_guard lock(mutex);
        QCOMPARE(reported, status);
    }
    if (status.isEmpty()) {
        QCOMPARE(updater.download()->outcome(), dl::Manager::Outcome::Complete);
        QCOMPARE(services.ends.load(), 1);
    } else {
        QCOMPARE(updater.download()->outcome(), dl::Manager::Outcome::Failed);
        // Failed could have many causes; tooLarge() shows that the excess bytes were the reason.
        QVERIFY(updater.download()->tooLarge());
        QCOMPARE(services.ends.load(), 0);
        // Neither the finished name nor the partial file may remain after a refusal.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("QPLXMD5.exe.tmp"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("QPLXMD5.exe.tmp.part"))));
    }
    // The reporter holds references to mutex and reported, which end with this function, while the
    // Updater lives on. It has to be taken out before they go.
    updater.setStatusReporter({});
}

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(TestUpdateLogic)
#include "test_update_logic.moc"
