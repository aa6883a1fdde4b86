// One network policy for both ways the program reaches the network: an HTTP read (pictures, the
// update manifest) and a download of the download component, each as the program makes it through
// the network module. Every case runs both against the same servers on 127.0.0.1 and expects the
// same verdict of both.

#include "core/http.h"
#include "core/netmodule.h"
#include "failurekind.h"

#include "testserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

const std::string kContent = "the file's bytes";
const std::string kProxied = "an answer of the proxy";
// More redirects than any request may follow.
constexpr int kTooManyRedirects = 11;

QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

QString tlsFile(const char *name)
{
    return QString::fromStdString(TestServer::tlsFile(name));
}

// Sets environment variables for one case and puts back what was there.
class Environment
{
public:
    ~Environment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        save(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name)
    {
        if (m_saved.count(name))
            return;
        m_saved[name] =
            qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

// What a server saw: the paths asked for and the user agents that asked.
struct Seen
{
    std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<std::string> agents;
    void note(const httplib::Request &request)
    {
        std::lock_guard lock(mutex);
        paths.push_back(request.path);
        agents.push_back(request.get_header_value("User-Agent"));
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return paths.size();
    }
};

// Whatever a proxy is asked for, it answers itself: a proxied request cannot pass unseen.
void serveProxy(httplib::Server &server, Seen &seen)
{
    server.Get(".*", [&seen](const httplib::Request &request, httplib::Response &r) {
        seen.note(request);
        r.set_content(kProxied, "application/octet-stream");
    });
}

// The origin: the file and chains of redirects (/hop/N, N redirects before the file).
void serveOrigin(TestServer &server, Seen &seen)
{
    auto &s = server.server();
    s.Get("/file", [&seen](const httplib::Request &request, httplib::Response &r) {
        seen.note(request);
        r.set_content(kContent, "application/octet-stream");
    });
    s.Get(R"(/hop/(\d+))", [&seen](const httplib::Request &request, httplib::Response &r) {
        seen.note(request);
        const int left = std::stoi(request.matches[1]);
        r.set_redirect(left > 1 ? "/hop/" + std::to_string(left - 1) : std::string("/file"), 302);
    });
}

// A proxy on port 80, where a proxy named without a port is asked.
class Port80Proxy
{
public:
    explicit Port80Proxy(Seen &seen) { serveProxy(m_server, seen); }
    ~Port80Proxy()
    {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }
    // False when the port is taken or may not be bound here.
    bool start()
    {
        if (!m_server.bind_to_port("127.0.0.1", 80))
            return false;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
};

} // namespace

class TestDownloadPolicy : public QObject
{
    Q_OBJECT

private slots:
    void bothPathsObeyOnePolicy_data();
    void bothPathsObeyOnePolicy();
};

void TestDownloadPolicy::bothPathsObeyOnePolicy_data()
{
    QTest::addColumn<QString>("kind");
    // What both must come to: the bytes of the answer, or nothing at all.
    QTest::addColumn<QByteArray>("expected");
    const QByteArray file = QByteArray::fromStdString(kContent);
    QTest::newRow("the environment's proxy is not used") << u"environment proxy"_s << file;
    QTest::newRow("the settings' proxy is used for every host")
        << u"settings proxy"_s << QByteArray::fromStdString(kProxied);
    QTest::newRow("a proxy without a port is asked on port 80")
        << u"proxy without port"_s << QByteArray::fromStdString(kProxied);
    QTest::newRow("https redirected to http: refused") << u"https to http"_s << QByteArray();
    QTest::newRow("http redirected to https: followed") << u"http to https"_s << file;
    QTest::newRow("http redirected to ftp: refused") << u"http to ftp"_s << QByteArray();
    QTest::newRow("the CA file setting is trusted") << u"ca file"_s << file;
    QTest::newRow("no CA file: the test server is not trusted") << u"no ca file"_s << QByteArray();
    QTest::newRow("SSL_CERT_FILE where no CA file is set") << u"ssl cert file"_s << file;
    QTest::newRow("an unreadable CA file fails, no fall-back") << u"unreadable ca file"_s << QByteArray();
    QTest::newRow("ten redirects are followed") << u"ten redirects"_s << file;
    QTest::newRow("eleven redirects are too many") << u"eleven redirects"_s << QByteArray();
    QTest::newRow("one user agent") << u"user agent"_s << file;
}

void TestDownloadPolicy::bothPathsObeyOnePolicy()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);

    TestServer plain;
    TestServer secure(TestServer::Scheme::Https);
    TestServer proxy;
    QVERIFY(secure.valid());
    Seen plainSeen, secureSeen, proxySeen;
    serveProxy(proxy.server(), proxySeen);
    Port80Proxy port80(proxySeen);
    if (kind == u"proxy without port"_s && !port80.start())
        QSKIP("port 80 of 127.0.0.1 cannot be bound here");
    // Ports first: the redirect targets name them.
    QVERIFY(proxy.start());
    const int ftpPort = proxy.port(); // nothing there speaks FTP: only a refusal ends fast
    std::string plainTarget, secureTarget;
    if (kind == u"https to http"_s)
        plainTarget = secureTarget = "plain";
    else if (kind == u"http to https"_s)
        plainTarget = "secure";
    else if (kind == u"http to ftp"_s)
        plainTarget = "ftp://127.0.0.1:" + std::to_string(ftpPort) + "/file";

    // The redirect's target is known only once the other server has its port.
    std::string plainGo, secureGo;
    plain.server().Get("/go", [&plainGo, &plainSeen](const httplib::Request &request, httplib::Response &r) {
        plainSeen.note(request);
        r.set_redirect(plainGo, 302);
    });
    secure.server().Get("/go",
                        [&secureGo, &secureSeen](const httplib::Request &request, httplib::Response &r) {
                            secureSeen.note(request);
                            r.set_redirect(secureGo, 302);
                        });
    serveOrigin(plain, plainSeen);
    serveOrigin(secure, secureSeen);
    QVERIFY(plain.start());
    QVERIFY(secure.start());
    plainGo = plainTarget == "secure" ? secure.url("/file") : plainTarget;
    secureGo = secureTarget == "plain" ? plain.url("/file") : secureTarget;

    Environment environment;
    // Each case names the variables it depends on; none of the caller's may decide it.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "no_proxy",
                             "NO_PROXY", "SSL_CERT_FILE"})
        environment.unset(name);

    HttpClient::Options options;
    options.connectTimeoutMs = 5000;
    options.totalTimeoutMs = 20000;
    options.caFile = tlsFile("ca.pem");
    std::string address = plain.url("/file");
    if (kind == u"environment proxy"_s) {
        const QByteArray via = QByteArray::fromStdString(proxy.url(""));
        for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            environment.set(name, via);
    } else if (kind == u"settings proxy"_s) {
        // As a user writes it: host and port, no scheme. The host itself never resolves.
        options.proxy = u"127.0.0.1:"_s + QString::number(proxy.port());
        address = "http://file.invalid/file";
    } else if (kind == u"proxy without port"_s) {
        options.proxy = u"127.0.0.1"_s;
        address = "http://file.invalid/file";
    } else if (kind == u"https to http"_s) {
        address = secure.url("/go");
    } else if (kind == u"http to https"_s || kind == u"http to ftp"_s) {
        address = plain.url("/go");
    } else if (kind == u"ca file"_s) {
        address = secure.url("/file");
    } else if (kind == u"no ca file"_s) {
        // Without the setting the environment's store decides: here a CA that signed nothing
        // (the machine's own bundle would make the case depend on the machine, and parsing it
        // takes minutes under the sanitizers' whole-stack unwinding).
        options.caFile.clear();
        environment.set("SSL_CERT_FILE", QFile::encodeName(tlsFile("other-ca.pem")));
        address = secure.url("/file");
    } else if (kind == u"ssl cert file"_s) {
        options.caFile.clear();
        environment.set("SSL_CERT_FILE", QFile::encodeName(tlsFile("ca.pem")));
        address = secure.url("/file");
    } else if (kind == u"unreadable ca file"_s) {
        options.caFile = tlsFile("missing.pem");
        environment.set("SSL_CERT_FILE", QFile::encodeName(tlsFile("ca.pem")));
        address = secure.url("/file");
    } else if (kind == u"ten redirects"_s) {
        address = plain.url("/hop/" + std::to_string(kTooManyRedirects - 1));
    } else if (kind == u"eleven redirects"_s) {
        address = plain.url("/hop/" + std::to_string(kTooManyRedirects));
    }

    // The HTTP read, as the picture tools and the update make it.
    HttpClient client(options);
    const HttpResult read = client.fetch(qs(address));
    QVERIFY2(netModule(), "the network module did not load");

    // The download, as the program makes it: a manager of the network module that trusts what the
    // reads trust, and the settings' proxy in the task.
    std::unique_ptr<dl::Manager> download(netModule()->createDownloadManager(options));
    QVERIFY(download);
    dl::TaskLimits limits = download->limits();
    limits.retryBudget = 2;
    download->setLimits(limits);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString local = dir.filePath(u"file.bin"_s);
    dl::TaskParam param;
    param.source = address;
    param.localFile = local.toStdString();
    param.connectTimeoutMs = 5000;
    param.sendTimeoutMs = 5000;
    param.receiveTimeoutMs = 5000;
    if (!options.proxy.isEmpty())
        param.proxy = options.proxy.toStdString();
    QVERIFY(download->add(param));
    QVERIFY(download->waitForEnd(60000));
    QFile file(local);
    const QByteArray downloaded = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();

    const bool ok = !expected.isEmpty();
    QVERIFY2((read.failure == HttpFailure::None) == ok, qPrintable(read.detail));
    QCOMPARE(read.body, expected);
    QVERIFY2((download->outcome() == dl::Manager::Outcome::Complete) == ok,
             download->failureReason().c_str());
    QCOMPARE(downloaded, expected);

    if (kind == u"environment proxy"_s)
        QCOMPARE(proxySeen.count(), size_t(0));
    if (kind == u"settings proxy"_s || kind == u"proxy without port"_s)
        QCOMPARE(proxySeen.count(), size_t(2));
    if (kind == u"https to http"_s) {
        // Nothing went over the plain connection.
        QCOMPARE(plainSeen.count(), size_t(0));
        QCOMPARE(read.failure, HttpFailure::InsecureRedirect);
        QCOMPARE(download->failureKind(), dl::Failure::InsecureRedirect);
    }
    if (kind == u"http to ftp"_s) {
        QCOMPARE(read.failure, HttpFailure::InsecureRedirect);
        QCOMPARE(download->failureKind(), dl::Failure::InsecureRedirect);
    }
    if (kind == u"no ca file"_s || kind == u"unreadable ca file"_s) {
        QCOMPARE(read.failure, HttpFailure::Tls);
        QCOMPARE(download->failureKind(), dl::Failure::Tls);
    }
    if (kind == u"user agent"_s) {
        std::lock_guard lock(plainSeen.mutex);
        QCOMPARE(plainSeen.agents.size(), size_t(2));
        QVERIFY(!plainSeen.agents[0].empty());
        QCOMPARE(qs(plainSeen.agents[1]), qs(plainSeen.agents[0]));
    }
}

QTEST_GUILESS_MAIN(TestDownloadPolicy)
#include "test_download_policy.moc"
