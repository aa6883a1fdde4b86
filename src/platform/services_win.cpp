/*
 * Overrides the Qt services that should go through Win32, converting between Qt strings and the
 * byte strings the Win32 half takes. The encoding depends on the call: UTF-8 for paths and
 * registry text, the ANSI code page for profile entries and window classes, and GBK for message
 * texts and window titles. Using the wrong helper garbles non-ASCII text without an error.
 * quoteArgument also serves the installer runner, which builds its parameter string with it.
 */
#include "platform/services_win.h"

#include "core/http.h"
#include "core/text.h"
#include "platform/win/winsystem.h"

#include <QApplication>
#include <QDir>
#include <QUrl>
#include <QWidget>

#include <string>

namespace launcher {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string gbk(const QString &text)
{
    return toGbk(text).toStdString();
}

// The ANSI code page is the one the profile API reads and writes; on the Chinese
// systems the program is made for, that is GBK.
std::string ansi(const QString &text)
{
    return text.toLocal8Bit().toStdString();
}

// A caller may hold a widget rather than a system handle: take its window's handle.
win::WindowHandle systemWindow(WindowHandle owner)
{
    if (owner && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *w : widgets) {
            // A child widget may have no native window of its own, so the handle comes from the
            // top-level window around it. An owner that matches no widget is passed on as a system
            // handle.
            if (reinterpret_cast<WindowHandle>(w) == owner)
                return win::WindowHandle(w->window()->winId());
        }
    }
    return win::WindowHandle(owner);
}

} // namespace

WinServices::WinServices(const Config &config) : QtServices(config) {}

bool WinServices::openAddress(const QString &url)
{
    const QUrl address = QUrl::fromEncoded(wireUrl(url), QUrl::TolerantMode);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    // The scheme itself is checked again on the Win32 side.
    return win::openAddress(address.toEncoded().toStdString());
}

QString WinServices::readIni(const QString &path, const QString &section, const QString &key)
{
    // The bytes must be decoded with the same code page that writeIni encodes with, or stored text
    // would not read back unchanged.
    return QString::fromLocal8Bit(win::readIniValue(utf8(path), ansi(section), ansi(key)));
}

bool WinServices::writeIni(const QString &path, const QString &section, const QString &key,
                           const QString &value)
{
    return win::writeIniValue(utf8(path), ansi(section), ansi(key), ansi(value));
}

bool WinServices::writeRegistryDword(RegistryRoot root, const QString &fullPath, quint32 value)
{
    return win::writeRegistryDword(int(root), utf8(fullPath), value);
}

bool WinServices::writeRegistryString(RegistryRoot root, const QString &fullPath, const QString &value)
{
    return win::writeRegistryString(int(root), utf8(fullPath), utf8(value));
}

QString WinServices::desktopFolder()
{
    return fromUtf8(win::desktopFolder());
}

QString WinServices::programFileName()
{
    return fromUtf8(win::programFileName());
}

bool WinServices::setFileAttributes(const QString &path, int flags)
{
    return win::setFileAttributes(utf8(QDir::toNativeSeparators(path)), flags);
}

int WinServices::timedMessageBox(WindowHandle owner, const QString &text, const QString &title, int style,
                                 int timeoutMs)
{
    return win::messageBoxTimeout(systemWindow(owner), gbk(text), gbk(title), style, timeoutMs);
}

WindowHandle WinServices::findProcessWindow(const WindowSearch &search)
{
    win::WindowSearch s;
    s.processId = std::uint32_t(search.processId);
    // A fragment that was not given leaves its field in s at the default.
    if (search.titleFragment)
        s.titleFragmentGbk = gbk(*search.titleFragment);
    if (search.classFragment)
        s.classFragment = ansi(*search.classFragment);
    s.timeLimitMs = search.timeLimitMs;
    s.visibleOnly = search.visibleOnly;
    return WindowHandle(win::findProcessWindow(s, [this] { processEvents(); }));
}

qint64 WinServices::currentProcessId()
{
    return qint64(win::currentProcessId());
}

QString quoteArgument(const QString &argument)
{
    // An empty argument must be quoted, or it would vanish from the command line and shift those
    // after it.
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') &&
        !argument.contains(u'"'))
        return argument;
    QString out = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            // Backslashes are only counted until the next character shows whether they stand
            // before a quote, where they need escaping, or are ordinary ones.
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote itself: one
        // backslash and a quote become three backslashes and a quote.
        if (c == u'"')
            out += QString(backslashes * 2 + 1, u'\\');
        else
            out += QString(backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    out += QString(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

bool WinServices::runProgram(const QString &program, const QStringList &arguments)
{
    // Program and arguments travel as one string, so a program path with spaces needs quoting as
    // well.
    QString commandLine = quoteArgument(QDir::toNativeSeparators(program));
    for (const QString &argument : arguments) {
        commandLine += QLatin1Char(' ');
        commandLine += quoteArgument(argument);
    }
    return win::runHidden(utf8(commandLine));
}

} // namespace launcher
