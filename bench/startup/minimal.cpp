// The floor for start-up: an empty 950x650 Qt widgets window that ends on its first paint.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_done)
            return;
        m_done = true;
        QTimer::singleShot(0, [] {
            std::printf("painted\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

private:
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
