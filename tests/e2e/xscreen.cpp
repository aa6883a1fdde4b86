/*
 * Talks to an X display directly through Xlib, so a test can see and drive a program from outside,
 * as a person would. One connection and its root window, set by open(), are shared by the other
 * calls, which need open() to have succeeded first. Reading goes through the window tree, window
 * properties and root pixels; input is faked with the XTEST extension and flushed to the server
 * without waiting for the program to react.
 */
#include "xscreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <thread>

struct XScreen::Private
{
    Display *display = nullptr;
    ::Window root = 0;
};

namespace {

// Windows come and go while the tree is read; a request about one that has just gone
// fails, and that is no reason to end the test.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XScreen::XScreen() : d(std::make_unique<Private>()) {}

XScreen::~XScreen()
{
    close();
}

void XScreen::close()
{
    if (d->display)
        XCloseDisplay(d->display);
    // Clearing the pointer lets the destructor call close() again after an explicit call without
    // closing the connection twice.
    d->display = nullptr;
}

bool XScreen::open(const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    // A null name makes Xlib take the display from the DISPLAY variable.
    d->display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!d->display)
        return false;
    d->root = DefaultRootWindow(d->display);
    // The handler is process-wide and replaces Xlib's default one, which ends the process on a
    // protocol error.
    XSetErrorHandler(ignoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(d->display, &event, &error, &major, &minor);
}

QSize XScreen::size() const
{
    XWindowAttributes a;
    XGetWindowAttributes(d->display, d->root, &a);
    return QSize(a.width, a.height);
}

namespace {

QString windowTitle(Display *display, ::Window w)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // The property has 8-bit items, so count is the length in bytes. A window without this
        // property gets an empty title.
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    return title;
}

QString windowClass(Display *display, ::Window w)
{
    XClassHint hint;
    if (!XGetClassHint(display, w, &hint))
        return {};
    const QString cls = QString::fromLocal8Bit(hint.res_class);
    // XGetClassHint allocates both strings, so the unused name must be freed too.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return cls;
}

} // namespace

QList<XScreen::Window> XScreen::windows(const QString &wmClass) const
{
    QList<Window> found;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(::Window)> walk = [&](::Window w) {
        ::Window root = 0, parent = 0;
        ::Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d->display, w, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            const ::Window c = children[i];
            XWindowAttributes a;
            // A child that has vanished or is not viewable is skipped together with its whole
            // subtree.
            if (!XGetWindowAttributes(d->display, c, &a) || a.map_state != IsViewable)
                continue;
            // A match ends the descent, so windows nested inside it are not listed. Anything else
            // is searched further, which finds program windows that a window manager has put
            // inside its own frames. Both sides must exceed 20 pixels: a 20x300 window does not
            // count.
            if (windowClass(d->display, c).compare(wmClass, Qt::CaseInsensitive) == 0 && a.width > 20 &&
                a.height > 20) {
                int x = 0, y = 0;
                ::Window child = 0;
                // The attributes give a position relative to the parent, perhaps a frame, so the
                // window's origin is translated to root coordinates.
                XTranslateCoordinates(d->display, c, d->root, 0, 0, &x, &y, &child);
                found.append({c, windowTitle(d->display, c), QRect(x, y, a.width, a.height)});
            } else {
                walk(c);
            }
        }
        if (children)
            XFree(children);
    };
    walk(d->root);
    return found;
}

QImage XScreen::grab(const QRect &rect) const
{
    // XGetImage fails on an area reaching outside the root, so it is clipped first and the result
    // may be smaller than asked. On a 1280x800 screen, a 200x200 rectangle at (1200, 700) gives
    // 80x100.
    const QRect r = rect.intersected(QRect(QPoint(0, 0), size()));
    if (r.isEmpty())
        return {};
    XImage *image = XGetImage(d->display, d->root, r.x(), r.y(), unsigned(r.width()), unsigned(r.height()),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Takes red from the high byte, as on a 24-bit display: 0x336699 becomes red 0x33,
            // green 0x66, blue 0x99.
            line[x] = qRgb(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
        }
    }
    XDestroyImage(image);
    return out;
}

std::optional<QMargins> XScreen::frameExtents(unsigned long window) const
{
    const Atom extents = XInternAtom(d->display, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<QMargins> out;
    if (XGetWindowProperty(d->display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (format == 32 && count == 4) {
            // Xlib hands over 32-bit items as an array of long, even where long has 64 bits.
            const auto *v = reinterpret_cast<const long *>(data);
            // The property is ordered left, right, top, bottom, but QMargins takes left, top,
            // right, bottom: 1, 2, 30, 4 becomes QMargins(1, 30, 2, 4).
            out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        XFree(data);
    }
    return out;
}

// Reads the window manager's note on the root window; 0 means that it is absent or malformed.
unsigned long XScreen::activeWindow() const
{
    const Atom active = XInternAtom(d->display, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    unsigned long window = 0;
    if (XGetWindowProperty(d->display, d->root, active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            window = *reinterpret_cast<const unsigned long *>(data);
        XFree(data);
    }
    return window;
}

void XScreen::moveTo(QPoint p)
{
    XTestFakeMotionEvent(d->display, -1, p.x(), p.y(), CurrentTime);
    XFlush(d->display);
}

void XScreen::press(QPoint p)
{
    // A faked button event carries no position and acts where the pointer is, so the move must
    // come first.
    moveTo(p);
    XTestFakeButtonEvent(d->display, 1, True, CurrentTime);
    XFlush(d->display);
}

void XScreen::release(QPoint p)
{
    moveTo(p);
    XTestFakeButtonEvent(d->display, 1, False, CurrentTime);
    XFlush(d->display);
}

void XScreen::click(QPoint p)
{
    // A hand needs a moment between arriving, pressing and letting go; the program
    // sees the pointer enter before the press, as it does with a mouse.
    moveTo(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    press(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    release(p);
}

void XScreen::key(const QString &name, const QStringList &modifiers)
{
    auto code = [this](const QString &keysym) {
        return XKeysymToKeycode(d->display, XStringToKeysym(keysym.toLatin1().constData()));
    };
    for (const QString &m : modifiers)
        XTestFakeKeyEvent(d->display, code(m), True, CurrentTime);
    XTestFakeKeyEvent(d->display, code(name), True, CurrentTime);
    XTestFakeKeyEvent(d->display, code(name), False, CurrentTime);
    // Modifiers are let go in reverse order, after the key: Control, Shift down, then Shift,
    // Control up.
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        XTestFakeKeyEvent(d->display, code(*it), False, CurrentTime);
    XFlush(d->display);
}

void XScreen::type(const QString &text)
{
    for (const QChar c : text) {
        key(QString(c));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void XScreen::sync() const
{
    // Unlike XFlush, this waits until the server has processed the requests sent; False keeps
    // queued events.
    XSync(d->display, False);
}
