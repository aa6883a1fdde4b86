// What one web page costs a Qt widgets program that shows it once: an empty 950x650 window
// paints, then a window with a web view opens, loads a small page, stays a moment and is
// closed and deleted. Prints the resident and peak memory after the first paint and after
// the web window is gone, in the same "memory <mark> rss_kib=... hwm_kib=... anon_kib=..." lines as the
// launcher's own memory hooks. The memory benchmark runs it beside the launcher.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>

namespace {

void printMemory(const char *mark)
{
    QFile status(QStringLiteral("/proc/self/status"));
    long rss = 0;
    long hwm = 0;
    long anon = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').first().toLong();
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').first().toLong();
            else if (line.startsWith("RssAnon:"))
                anon = line.mid(8).trimmed().split(' ').first().toLong();
        }
    }
    std::printf("memory %s rss_kib=%ld hwm_kib=%ld anon_kib=%ld\n", mark, rss, hwm, anon);
    std::fflush(stdout);
}

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_done)
            return;
        m_done = true;
        QTimer::singleShot(0, this, [this] {
            printMemory("first-paint");
            openWebWindow();
        });
    }

private:
    void openWebWindow()
    {
        auto *view = new QWebEngineView;
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->resize(800, 600);
        connect(view, &QWebEngineView::loadFinished, this, [view] {
            // As long as the launcher's memory rounds keep a tool window open.
            bool ok = false;
            int settle = qEnvironmentVariableIntValue("LAUNCHER_BENCH_MEMORY_SETTLE_MS", &ok);
            if (!ok)
                settle = 800;
            QTimer::singleShot(settle, view, [view] {
                QObject::connect(view, &QObject::destroyed, [] {
                    // The page's objects go on the next turns of the event loop.
                    QTimer::singleShot(1000, [] {
                        printMemory("after-web");
                        std::printf("memory done\n");
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                    });
                });
                view->close();
            });
        });
        view->setHtml(QStringLiteral("<html><body><h1>Page</h1><p>A small page.</p></body></html>"));
        view->show();
    }

    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(950, 650);
    window.show();
    return QApplication::exec();
}
