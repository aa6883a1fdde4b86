/*
 * Exercises the HTTP client end to end against servers running inside the test process, and checks
 * the plain functions that write URLs for the wire and read client options from a config. A test
 * usually registers handlers on a TestServer, starts it, builds an HttpClient from adjusted
 * options and compares what comes back. Handlers run while the client call blocks, so values they
 * share with the test body are captured by reference, and those that handlers write are guarded by
 * a mutex or an atomic. Most tests use get(), which gives only the body and an empty array on
 * failure; the reason for a failure is checked through fetch().
 */
#include "core/config.h"
#include "core/http.h"
#include "core/netmodule.h"

#include "testserver.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// Bridges the two string types in use here: TestServer builds its URLs as std::string, while the
// client takes QString.
QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

// A port on 127.0.0.1 that is listening but never accepts: the connection
// is made by the kernel and then no answer ever comes.
class SilentPort
{
public:
    // The port in the zeroed address stays 0, so the kernel picks a free one at bind time. The
    // number is then read back with getsockname, which lets tests run side by side without
    // agreeing on ports.
    SilentPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Loopback only, in network byte order, so the port can't be reached from other machines.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 8);
        // In and out parameter: getsockname needs the buffer size on entry and writes back the
        // size of the address.
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // Closing the socket frees the port, so the object has to live as long as a test needs
    // connections to succeed.
    ~SilentPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port nobody listens on: taken from the system, then closed again.
int refusedPort()
{
    SilentPort port;
    // The number is read before the destructor closes the socket, so the caller receives a port
    // that has just stopped listening and a connection to it is refused at once.
    return port.port();
}

// Upper bounds for servers on the same machine, not expected durations. The size cap, CA file and
// proxy keep their defaults; tests that need others change the returned copy.
HttpClient::Options quickOptions()
{
    HttpClient::Options options;
    options.connectTimeoutMs = 5000;
    options.totalTimeoutMs = 20000;
    return options;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner of the same
// name ending in _data runs once for each row the partner adds.
class TestHttp : public QObject
{
    Q_OBJECT

private slots:
    void wireUrl_data();
    void wireUrl();
    // Has to stay ahead of the slots that make requests: it checks that the module is not loaded
    // yet, and an earlier request in the same process would already have loaded it.
    void networkModuleComesWithFirstRequest();

    void statusBodiesAndRedirects();
    void noAnswerGivesEmpty();
    void stalledServerHitsTotalTimeout();
    void oversizedBodyIsCutAtCap();
    void connectionIsReused();
    void https();
    void redirectsNeverLeaveHttps_data();
    void redirectsNeverLeaveHttps();
    void nonAsciiAddressReachesServer();
    void proxyIsUsed();
    void environmentProxyIsNotUsed();
    void failuresHaveReasons_data();
    void failuresHaveReasons();
    void optionsFromConfig();
};

// Each row pairs an address as a user might write it with the exact bytes expected on the wire.
// The comparison is by bytes, so the case of hex digits matters too.
void TestHttp::wireUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("plain ASCII unchanged")
        << u"https://h.example/a/b.php?x=1&y=2"_s << QByteArray("https://h.example/a/b.php?x=1&y=2");
    QTest::newRow("blank in query") << u"http://h/p?q=a b"_s << QByteArray("http://h/p?q=a%20b");
    // Non-ASCII characters become their UTF-8 bytes, each written as an upper-case escape: 搜 is E6
    // 90 9C, hence %E6%90%9C.
    QTest::newRow("Chinese path and query")
        << u"http://h/搜索?q=中文"_s << QByteArray("http://h/%E6%90%9C%E7%B4%A2?q=%E4%B8%AD%E6%96%87");
    QTest::newRow("full-width blank") << u"http://h/?q=\u3000"_s << QByteArray("http://h/?q=%E3%80%80");
    // A percent sign followed by two hex digits counts as an escape already made. It is neither
    // escaped again nor normalised, so the lower-case %2f stays as it is.
    QTest::newRow("existing escapes kept")
        << u"http://h/p?q=%E4%B8%AD%2f"_s << QByteArray("http://h/p?q=%E4%B8%AD%2f");
    // Neither percent sign starts a valid escape: the first is followed by "&r", the second by
    // "zz". Each becomes %25, so "100%" turns into "100%25" and "%zz" into "%25zz".
    QTest::newRow("lone percent escaped")
        << u"http://h/p?q=100%&r=%zz"_s << QByteArray("http://h/p?q=100%25&r=%25zz");
    // Once a query has begun, a hash is data and becomes %23; left alone it would start a fragment
    // and cut off the rest of the query. The next row shows the other side: with no question mark
    // before it, the hash still marks a fragment.
    QTest::newRow("hash in query") << u"http://h/p?tag=#1&b=#2"_s << QByteArray("http://h/p?tag=%231&b=%232");
    QTest::newRow("fragment without query kept") << u"http://h/p#top"_s << QByteArray("http://h/p#top");
    // These characters have a meaning in URLs, so escaping them could change what the address
    // says. User name, password, port and brackets must come through untouched.
    QTest::newRow("reserved characters kept") << u"http://u:p@h:81/a;b,c/!$&'()*+=?x=[1]&y=@:/"_s
                                              << QByteArray("http://u:p@h:81/a;b,c/!$&'()*+=?x=[1]&y=@:/");
    // The tab becomes %09 and the DEL character %7F; the printable marks between them are not
    // allowed bare in a URL and are escaped in the same way.
    QTest::newRow("controls and unsafe marks")
        << u"http://h/p?a=\t\"<>\\^`{|}\x7f"_s
        << QByteArray("http://h/p?a=%09%22%3C%3E%5C%5E%60%7B%7C%7D%7F");
    // Host and path need different encodings: the host name is turned into its ASCII-compatible
    // xn-- form for DNS, while the path is escaped as UTF-8 bytes.
    QTest::newRow("non-ASCII host in ACE form")
        << u"http://例子.测试/路径"_s << QByteArray("http://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF%E5%BE%84");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestHttp::wireUrl()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, wire);
    // The namespace must be spelled out: inside this member function a bare wireUrl would name the
    // test slot itself, not the function under test.
    QCOMPARE(launcher::wireUrl(url), wire);
}

// libcurl and the TLS libraries live in a module of their own: making a client loads
// nothing, its first request loads the module.
void TestHttp::networkModuleComesWithFirstRequest()
{
    TestServer server;
    server.server().Get("/hello", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("hello", "text/plain");
    });
    server.start();
    // Built before the first check, so that check also covers the construction of a client, not
    // just the state at program start.
    HttpClient client(quickOptions());
    QVERIFY(!netModuleLoaded());
    QCOMPARE(client.get(qs(server.url("/hello"))), QByteArray("hello"));
    QVERIFY(netModuleLoaded());
}

// An error status still counts as an answer: the bodies sent with 404 and 500 are returned like
// those of a 200. Redirects are followed inside get(), so the caller sees only the last body.
void TestHttp::statusBodiesAndRedirects()
{
    TestServer server;
    auto &s = server.server();
    s.Get("/missing", [](const httplib::Request &, httplib::Response &r) {
        r.status = 404;
        r.set_content("no such picture", "text/plain");
    });
    s.Get("/broken", [](const httplib::Request &, httplib::Response &r) {
        r.status = 500;
        r.set_content("server fault", "text/plain");
    });
    s.Get("/final", [](const httplib::Request &, httplib::Response &r) {
        // The length is given because the data holds a zero byte: 8 signature bytes, the zero and
        // "bytes" make 14. Without it the string would end after the first 8.
        r.set_content(std::string("\x89PNG\r\n\x1a\n\0bytes", 14), "image/png");
    });
    // A chain of three: absolute, relative, 301, 302, 307.
    s.Get("/r1", [&server](const httplib::Request &, httplib::Response &r) {
        // The absolute URL is built when the request arrives, by which time the server has been
        // started.
        r.set_redirect(server.url("/r2"), 301);
    });
    s.Get("/r2", [](const httplib::Request &, httplib::Response &r) { r.set_redirect("/r3", 302); });
    // Relative to the directory of /r3, so "final" resolves to /final.
    s.Get("/r3", [](const httplib::Request &, httplib::Response &r) { r.set_redirect("final", 307); });
    s.Get("/loop", [](const httplib::Request &, httplib::Response &r) { r.set_redirect("/loop", 302); });
    server.start();

    HttpClient client(quickOptions());
    QCOMPARE(client.get(qs(server.url("/missing"))), QByteArray("no such picture"));
    QCOMPARE(client.get(qs(server.url("/broken"))), QByteArray("server fault"));
    const QByteArray png("\x89PNG\r\n\x1a\n\0bytes", 14);
    QCOMPARE(client.get(qs(server.url("/final"))), png);
    // Three hops, /r1 to /r2 to /r3 to /final, must end in the same 14 bytes as the direct
    // request.
    QCOMPARE(client.get(qs(server.url("/r1"))), png);
    // An endless chain ends at the redirect limit with nothing instead of hanging.
    QCOMPARE(client.get(qs(server.url("/loop"))), QByteArray());
}

void TestHttp::noAnswerGivesEmpty()
{
    HttpClient client(quickOptions());
    const int port = refusedPort();
    // Zero would mean that the system assigned no port, and the request below would then not test
    // a refused connection.
    QVERIFY(port > 0);
    QCOMPARE(client.get(u"http://127.0.0.1:%1/x"_s.arg(port)), QByteArray());
    QCOMPARE(client.get(u"not an address"_s), QByteArray());
    QCOMPARE(client.get(QString()), QByteArray());
    // Only HTTP is read: another scheme gives nothing.
    QCOMPARE(client.get(u"file:///etc/hostname"_s), QByteArray());
}

// Covers two ways to stall: no byte at all, and a body that stops halfway. In both the connection
// itself succeeds, so only the limit on the whole transfer can end the call.
void TestHttp::stalledServerHitsTotalTimeout()
{
    SilentPort silent;
    HttpClient::Options options;
    options.connectTimeoutMs = 5000;
    // Far below the connect limit, so it is the total limit that is put to the test.
    options.totalTimeoutMs = 300;
    HttpClient client(options);
    // Without the time-out this call would never return and the test would be killed.
    QCOMPARE(client.get(u"http://127.0.0.1:%1/slow"_s.arg(silent.port())), QByteArray());

    // A server that sends its headers and part of the body, then stalls: the
    // broken transfer is no answer either.
    TestServer server;
    // The mutex, condition and flag keep the handler waiting until the client has given up, so the
    // stall doesn't depend on a guessed sleep.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    server.server().Get("/half", [&](const httplib::Request &, httplib::Response &r) {
        r.set_chunked_content_provider("application/octet-stream",
                                       [&](size_t offset, httplib::DataSink &sink) {
                                           // The provider is called again for each further piece,
                                           // with the number of bytes sent so far. The first call
                                           // has offset 0 and sends "part"; the next has offset 4
                                           // and goes on to wait.
                                           if (offset == 0) {
                                               sink.write("part", 4);
                                               return true;
                                           }
                                           std::unique_lock lock(mutex);
                                           // The predicate guards against spurious wake-ups and
                                           // against the flag being set before the wait begins.
                                           released.wait(lock, [&] { return release; });
                                           return false;
                                       });
    });
    server.start();
    // Four bytes have been sent by then, yet the result is empty: a transfer that breaks off
    // yields no partial body.
    QCOMPARE(client.get(qs(server.url("/half"))), QByteArray());
    {
        std::lock_guard lock(mutex);
        // Lets the waiting handler return. Without it the server's thread would stay blocked in
        // the provider.
        release = true;
    }
    released.notify_all();
}

// Reaching the cap is not a failure: the transfer stops and the first maxBytes bytes are returned,
// unlike a broken transfer, which gives nothing.
void TestHttp::oversizedBodyIsCutAtCap()
{
    TestServer server;
    const std::string big(100000, 'x');
    server.server().Get("/big", [&](const httplib::Request &, httplib::Response &r) {
        r.set_content(big, "application/octet-stream");
    });
    // Never ends on its own: only a client that stops the transfer gets an answer.
    server.server().Get("/endless", [&](const httplib::Request &, httplib::Response &r) {
        r.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink &sink) {
            static const std::string block(16384, 'y');
            // Passing on the result of the write lets the provider end once the client has closed
            // the connection. One block of 16384 bytes is already more than the cap of 1000.
            return sink.write(block.data(), block.size());
        });
    });
    server.start();

    HttpClient::Options options = quickOptions();
    options.maxBytes = 1000;
    HttpClient client(options);
    QCOMPARE(client.get(qs(server.url("/big"))), QByteArray(1000, 'x'));
    QCOMPARE(client.get(qs(server.url("/endless"))), QByteArray(1000, 'y'));
    // The limit is inclusive: a body of exactly 100000 bytes under a cap of 100000 arrives whole.
    options.maxBytes = 100000;
    HttpClient exact(options);
    QCOMPARE(exact.get(qs(server.url("/big"))).size(), 100000);
}

void TestHttp::connectionIsReused()
{
    TestServer server;
    server.server().Get(
        "/a", [](const httplib::Request &, httplib::Response &r) { r.set_content("A", "text/plain"); });
    server.server().Get(
        "/b", [](const httplib::Request &, httplib::Response &r) { r.set_content("B", "text/plain"); });
    server.start();

    HttpClient client(quickOptions());
    QCOMPARE(client.get(qs(server.url("/a"))), QByteArray("A"));
    QCOMPARE(client.get(qs(server.url("/b"))), QByteArray("B"));
    QCOMPARE(client.get(qs(server.url("/a"))), QByteArray("A"));
    // Three requests to two paths have used a single connection, so the client keeps it open
    // between calls.
    QCOMPARE(server.connections(), size_t(1));

    // A second client has its own connection.
    HttpClient other(quickOptions());
    QCOMPARE(other.get(qs(server.url("/b"))), QByteArray("B"));
    // The count is cumulative: one connection from the first client and one from the second.
    QCOMPARE(server.connections(), size_t(2));
}

void TestHttp::https()
{
    // The path is joined by the compiler, so LAUNCHER_TEST_FIXTURES has to be defined as a string
    // literal.
    const std::string dir = LAUNCHER_TEST_FIXTURES "/tls/";
    TestServer server(dir + "server.pem", dir + "server.key");
    server.server().Get("/picture", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("secure bytes", "image/jpeg");
    });
    server.server().Get("/again", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("again", "text/plain");
    });
    server.start();

    HttpClient::Options options = quickOptions();
    options.caFile = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/ca.pem");
    HttpClient trusting(options);
    QCOMPARE(trusting.get(qs(server.url("/picture"))), QByteArray("secure bytes"));
    QCOMPARE(trusting.get(qs(server.url("/again"))), QByteArray("again"));
    // Reuse holds for TLS as well: the second request needs no new connection.
    QCOMPARE(server.connections(), size_t(1));

    // Without the test CA the certificate is not trusted and nothing is read.
    HttpClient::Options strictOptions = quickOptions();
    strictOptions.caFile = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/other-ca.pem");
    HttpClient strict(strictOptions);
    QCOMPARE(strict.get(qs(server.url("/picture"))), QByteArray());
}

// A redirect may go from http to https, never from https to http (nor to anything but HTTP).
void TestHttp::redirectsNeverLeaveHttps_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("https to http") << u"https"_s << u"http"_s << QByteArray();
    // The two servers send different bodies, so the expected bytes also tell which of them
    // answered after the redirect.
    QTest::newRow("http to https") << u"http"_s << u"https"_s << QByteArray("secure bytes");
    QTest::newRow("https to https") << u"https"_s << u"https"_s << QByteArray("secure bytes");
    QTest::newRow("http to http") << u"http"_s << u"http"_s << QByteArray("plain bytes");
    QTest::newRow("http to ftp") << u"http"_s << u"ftp"_s << QByteArray();
}

void TestHttp::redirectsNeverLeaveHttps()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QByteArray, expected);
    const std::string dir = LAUNCHER_TEST_FIXTURES "/tls/";
    TestServer secure(dir + "server.pem", dir + "server.key");
    TestServer plain;
    // Captured by reference and filled in only after both servers have started. The handlers read
    // it when a request comes in, so it must be set before the client's call.
    std::string target;
    for (TestServer *server : {&secure, &plain}) {
        server->server().Get("/go", [&target](const httplib::Request &, httplib::Response &r) {
            r.set_redirect(target, 302);
        });
    }
    secure.server().Get("/picture", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("secure bytes", "image/jpeg");
    });
    plain.server().Get("/picture", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("plain bytes", "image/jpeg");
    });
    secure.start();
    plain.start();
    if (to == u"ftp"_s)
        target = "ftp://127.0.0.1:" + std::to_string(refusedPort()) + "/picture";
    else
        target = (to == u"https"_s ? secure : plain).url("/picture");
    HttpClient::Options options = quickOptions();
    // The secure server's certificate has to be accepted in every row; otherwise the https rows
    // could come out empty because of the certificate rather than the redirect.
    options.caFile = QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/ca.pem");
    HttpClient client(options);
    QCOMPARE(client.get(qs((from == u"https"_s ? secure : plain).url("/go"))), expected);
}

// Sends an address as typed, with Chinese text, a blank and a hash, and checks that the server
// decodes it back to the same characters. On the wire the tag value is %E5%8E%9F%E7%A5%9E%20%231;
// with a bare hash, "#1" would never reach the server.
void TestHttp::nonAsciiAddressReachesServer()
{
    TestServer server;
    std::mutex mutex;
    std::string target;
    std::string query;
    server.server().Get("/图片/get", [&](const httplib::Request &request, httplib::Response &r) {
        std::lock_guard lock(mutex);
        target = request.path;
        query = request.get_param_value("tag");
        r.set_content("ok", "text/plain");
    });
    server.start();

    HttpClient client(quickOptions());
    QCOMPARE(client.get(qs(server.url("")) + u"/图片/get?tag=原神 #1"_s), QByteArray("ok"));
    // The handler wrote these strings on a server thread, so they are read under the same mutex.
    std::lock_guard lock(mutex);
    QCOMPARE(qs(target), u"/图片/get"_s);
    QCOMPARE(qs(query), u"原神 #1"_s);
}

void TestHttp::proxyIsUsed()
{
    // A proxy is asked for the whole address; the host itself is never resolved.
    TestServer proxy;
    std::mutex mutex;
    std::string asked;
    // The pattern matches any target, because a request to a proxy carries the full address
    // instead of just a path.
    proxy.server().Get(".*", [&](const httplib::Request &request, httplib::Response &r) {
        std::lock_guard lock(mutex);
        asked = request.target.empty() ? request.path : request.target;
        r.set_content("via proxy", "text/plain");
    });
    proxy.start();
    HttpClient::Options options = quickOptions();
    options.proxy = qs(proxy.url(""));
    HttpClient client(options);
    // The .invalid domain is reserved and never resolves, so this body can only have come through
    // the proxy.
    QCOMPARE(client.get(u"http://picture.invalid/api?x=1"_s), QByteArray("via proxy"));
    std::lock_guard lock(mutex);
    QVERIFY2(QByteArray::fromStdString(asked).contains("picture.invalid"), asked.c_str());
}

void TestHttp::environmentProxyIsNotUsed()
{
    // Without a proxy in the settings every request goes direct, as downloads do, even
    // where the environment names a proxy for every host.
    TestServer proxy;
    // Counted on the proxy's own thread and read here, hence atomic.
    std::atomic_int proxied{0};
    proxy.server().Get(".*", [&](const httplib::Request &, httplib::Response &r) {
        ++proxied;
        r.set_content("via proxy", "text/plain");
    });
    proxy.start();
    TestServer server;
    server.server().Get("/direct", [](const httplib::Request &, httplib::Response &r) {
        r.set_content("direct", "text/plain");
    });
    server.start();

    // The environment belongs to the whole process, so the old values are kept and put back for
    // the slots that run later.
    const QByteArray saved[] = {qgetenv("http_proxy"), qgetenv("no_proxy"), qgetenv("NO_PROXY")};
    qputenv("http_proxy", QByteArray::fromStdString(proxy.url("")));
    // An exemption list in the environment could cover the loopback address. The request would
    // then go direct for that reason, and the test would prove nothing.
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    HttpClient client(quickOptions());
    // The body is only stored here and compared after the environment has been restored: a failing
    // QCOMPARE returns from the function at once and would skip the restoring lines.
    const QByteArray body = client.get(qs(server.url("/direct")));
    qputenv("http_proxy", saved[0]);
    qputenv("no_proxy", saved[1]);
    qputenv("NO_PROXY", saved[2]);
    QCOMPARE(body, QByteArray("direct"));
    QCOMPARE(proxied.load(), 0);
}

// The kind selects the server and address in the test body. The failure travels as an int, so the
// enum needs no registration with Qt's meta-type system.
void TestHttp::failuresHaveReasons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("failure");
    QTest::addColumn<long>("status");
    QTest::newRow("answer") << u"ok"_s << int(HttpFailure::None) << 200L;
    QTest::newRow("error status is an answer") << u"404"_s << int(HttpFailure::None) << 404L;
    QTest::newRow("nobody listens") << u"refused"_s << int(HttpFailure::Refused) << 0L;
    QTest::newRow("no answer in time") << u"silent"_s << int(HttpFailure::TimedOut) << 0L;
    QTest::newRow("no such host") << u"unknown host"_s << int(HttpFailure::HostNotFound) << 0L;
    QTest::newRow("untrusted certificate") << u"untrusted"_s << int(HttpFailure::Tls) << 0L;
    // The secure server does send a 302, but the result reports status 0: on a failure no status
    // from an earlier step is passed on. The same holds for the row below, where a status line
    // arrives before the body breaks off.
    QTest::newRow("https to http") << u"insecure redirect"_s << int(HttpFailure::InsecureRedirect) << 0L;
    QTest::newRow("cut short") << u"short"_s << int(HttpFailure::Broken) << 0L;
}

void TestHttp::failuresHaveReasons()
{
    QFETCH(QString, kind);
    QFETCH(int, failure);
    QFETCH(long, status);
    const std::string dir = LAUNCHER_TEST_FIXTURES "/tls/";
    TestServer secure(dir + "server.pem", dir + "server.key");
    TestServer plain;
    plain.server().Get(
        "/ok", [](const httplib::Request &, httplib::Response &r) { r.set_content("fine", "text/plain"); });
    plain.server().Get("/404", [](const httplib::Request &, httplib::Response &r) {
        r.status = 404;
        r.set_content("no such page", "text/plain");
    });
    plain.server().Get("/short", [](const httplib::Request &, httplib::Response &r) {
        // Promises 1000 bytes, sends 4 and ends the connection.
        r.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink &sink) {
            if (offset == 0)
                sink.write("four", 4);
            return false;
        });
    });
    secure.server().Get("/go", [&plain](const httplib::Request &, httplib::Response &r) {
        // The target would answer with "fine" if it were asked, so a failure here can only come
        // from the refusal to leave https.
        r.set_redirect(plain.url("/ok"), 302);
    });
    secure.server().Get(
        "/ok", [](const httplib::Request &, httplib::Response &r) { r.set_content("fine", "text/plain"); });
    plain.start();
    secure.start();
    SilentPort silent;

    HttpClient::Options options = quickOptions();
    // Short for the server that never answers; the others may take longer (reading the system's
    // certificate store under the sanitizers takes seconds) and must fail for their own reason.
    const int timeoutMs = kind == u"silent"_s ? 2000 : 30000;
    options.connectTimeoutMs = timeoutMs;
    options.totalTimeoutMs = timeoutMs;
    // The untrusted case trusts a CA that signed nothing, not the machine's bundle.
    options.caFile = kind == u"untrusted"_s ? QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/other-ca.pem")
                                            : QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/ca.pem");
    QString url;
    // For these three the kind doubles as the path: "404" becomes "/404". The last branch below
    // serves the insecure redirect, so a new kind needs a branch of its own before it.
    if (kind == u"ok"_s || kind == u"404"_s || kind == u"short"_s)
        url = qs(plain.url(std::string(1, '/').append(kind.toStdString())));
    else if (kind == u"refused"_s)
        url = u"http://127.0.0.1:"_s + QString::number(refusedPort()) + u"/"_s;
    else if (kind == u"silent"_s)
        url = u"http://127.0.0.1:"_s + QString::number(silent.port()) + u"/"_s;
    else if (kind == u"unknown host"_s)
        url = u"http://no-such-host.invalid/"_s;
    else if (kind == u"untrusted"_s)
        url = qs(secure.url("/ok"));
    else
        url = qs(secure.url("/go"));

    HttpClient client(options);
    const HttpResult result = client.fetch(url);
    // A plain check with a message is used instead of QCOMPARE so that a mismatch prints the
    // client's own detail text rather than two bare numbers.
    QVERIFY2(int(result.failure) == failure, qPrintable(result.detail));
    QCOMPARE(result.status, status);
    // A body is present exactly when there is no failure. The "short" row shows it: four bytes are
    // sent, but the body stays empty.
    QCOMPARE(result.body.isEmpty(), failure != int(HttpFailure::None));
    // The readable text follows the same rule: empty for None, and some words for each failure in
    // the table.
    QCOMPARE(httpFailureText(result.failure).isEmpty(), failure == int(HttpFailure::None));
}

// Parses a config from a string, so no file is needed and neither the CA path nor the proxy has to
// exist. Keys left out must fall back to their defaults.
void TestHttp::optionsFromConfig()
{
    QStringList errors;
    const Config config =
        Config::fromText("[http]\nconnect_timeout_ms = 1234\nmax_bytes = 99\n"
                         "ca_file = \"/certs/ca.pem\"\nproxy = \"http://proxy.test:3128\"\n",
                         u"test.toml"_s, &errors);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    const HttpClient::Options options = httpOptionsFromConfig(config);
    QCOMPARE(options.connectTimeoutMs, 1234);
    // The text sets no total timeout, so this is the default standing next to values that were
    // given.
    QCOMPARE(options.totalTimeoutMs, 30000);
    QCOMPARE(options.maxBytes, qint64(99));
    QCOMPARE(options.caFile, u"/certs/ca.pem"_s);
    QCOMPARE(options.proxy, u"http://proxy.test:3128"_s);

    const HttpClient::Options defaults = httpOptionsFromConfig(Config());
    QCOMPARE(defaults.connectTimeoutMs, 10000);
    // 64 MiB, or 67108864 bytes. The first factor is cast so that the product has the 64-bit type
    // of the field, which QCOMPARE needs on both sides.
    QCOMPARE(defaults.maxBytes, qint64(64) * 1024 * 1024);
    QVERIFY(defaults.caFile.isEmpty());
}

// Makes a main function with a QCoreApplication, so the tests run without a display. The moc
// output is included after it because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
