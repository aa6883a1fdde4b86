#pragma once

#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

// A client of a real X display, as a user's hands and eyes: it finds the program's
// windows, presses and types through the XTEST extension and reads the screen back.
class XScreen
{
public:
    XScreen();
    ~XScreen();
    XScreen(const XScreen &) = delete;
    XScreen &operator=(const XScreen &) = delete;

    bool open(const QString &display); // empty: $DISPLAY
    void close();
    QSize size() const;

    struct Window
    {
        unsigned long id = 0;
        QString title;
        QRect rect; // the client area in screen coordinates
    };
    // The mapped top-level windows of the program with the given WM_CLASS.
    QList<Window> windows(const QString &wmClass) const;

    QImage grab(const QRect &rect) const;
    // What the window manager's frame adds around a window's client area (left, top,
    // right, bottom); nothing while the window manager has not framed the window.
    std::optional<QMargins> frameExtents(unsigned long window) const;
    // The window the window manager has made the active one (0: none).
    unsigned long activeWindow() const;

    void moveTo(QPoint p);
    void press(QPoint p);
    void release(QPoint p);
    void click(QPoint p);
    // A key by its X keysym name ("Escape", "F4"), with modifier keysym names held.
    void key(const QString &name, const QStringList &modifiers = {});
    // Types letters and digits, as fast as a hand on a keyboard (a few ms a key).
    void type(const QString &text);
    void sync() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
