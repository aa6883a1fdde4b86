// The web module is loaded only on the first navigation, and then really fetches
// the page (from a server in the test).
#include "toolkit/webengine.h"
#include "toolkit/widgets.h"

#include "testserver.h"

#include <QApplication>
#include <QTest>

#include <atomic>
#include <thread>

using namespace launcher;

// Opens a page from a local server in an HtmlViewer, once shown and once hidden, and follows the
// order from no engine, through setUrl() loading it, to the request reaching the server.
class WebViewTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsOnFirstNavigationAndFetches_data()
    {
        QTest::addColumn<bool>("invisible");
        QTest::newRow("visible viewer") << false;
        QTest::newRow("invisible viewer") << true;
    }

    void loadsOnFirstNavigationAndFetches()
    {
        QFETCH(bool, invisible);
        TestServer server;
        // Atomic because the server answers on its own thread while the test reads the count.
        std::atomic<int> hits{0};
        server.server().Get("/song", [&](const httplib::Request &, httplib::Response &res) {
            ++hits;
            res.set_content("<html><body><script>alert('x')</script>song</body></html>", "text/html");
        });
        QVERIFY(server.start());
        const int port = server.port();

        QWidget window;
        window.resize(200, 200);
        auto *viewer = new HtmlViewer(&window);
        viewer->setGeometry(0, 0, 100, 100);
        viewer->setSilent(true);
        if (invisible)
            viewer->hide();
        window.show();
        // Showing the window must not load the engine; only setUrl() may.
        QVERIFY(!viewer->hasEngine());
        const QString url = QStringLiteral("http://127.0.0.1:%1/song").arg(port);
        viewer->setUrl(url);
        QCOMPARE(viewer->url(), url);
        QVERIFY(webEngineLoaded());
        QVERIFY(viewer->hasEngine());
        // Keeps the event loop running for up to 60 seconds, as the engine fetches the page in the
        // background.
        QTRY_VERIFY_WITH_TIMEOUT(hits.load() >= 1, 60000);
        delete viewer;
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    WebViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_webview.moc"
