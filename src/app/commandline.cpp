/*
 * Sorts the command line into the program's own options and those meant for Qt, and makes the
 * texts shown for help, version and mistakes. Parsing neither prints nor exits: it returns a
 * StartOptions whose action tells the caller what to do. Qt's options are recognised only so that
 * they and their values are not reported as mistakes; their values are not kept. A new option that
 * takes a value must consume it during parsing, or the value is refused as a stray argument.
 */
#include "app/commandline.h"

#include "launcher/version.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace launcher {

namespace {

// The options QGuiApplication, QApplication and the X11 platform take from the command
// line (with one dash or two); those of the first list are followed by a value.
constexpr std::array<std::u16string_view, 16> QtValueOptions = {u"platform",
                                                                u"platformpluginpath",
                                                                u"platformtheme",
                                                                u"plugin",
                                                                u"qwindowgeometry",
                                                                u"geometry",
                                                                u"qwindowtitle",
                                                                u"title",
                                                                u"qwindowicon",
                                                                u"icon",
                                                                u"session",
                                                                u"style",
                                                                u"stylesheet",
                                                                u"display",
                                                                u"name",
                                                                u"visual"};
constexpr std::array<std::u16string_view, 7> QtFlagOptions = {
    u"reverse", u"widgetcount", u"nograb", u"dograb", u"sync", u"testability", u"qmljsdebugger"};

// Compares whole names, with case: "style" matches, "Style" and "styles" do not. The views refer
// to the constant lists without copying.
bool isOneOf(QStringView name, auto const &list)
{
    for (const std::u16string_view candidate : list) {
        if (name == QStringView(candidate.data(), qsizetype(candidate.size())))
            return true;
    }
    return false;
}

} // namespace

// Expects the arguments without the program's name, which would be refused as an unexpected
// argument. Parsing stops at the first mistake, and options read up to then stay set in the
// result.
StartOptions parseStartOptions(const QStringList &arguments)
{
    StartOptions options;
    const auto fail = [&options](const QString &error) {
        options.action = StartOptions::Action::Error;
        options.error = error;
        return options;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-" is refused like a file name, and after "--" so is everything, even what looks
        // like an option.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-")
            return fail(
                QStringLiteral("unexpected argument '%1' (the program takes no file names)").arg(argument));
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        // Returns at once, so what follows is not looked at: "--help --bogus" shows the help, but
        // "--bogus --help" is an error.
        if (argument == u"-h" || argument == u"--help" || argument == u"-?") {
            options.action = StartOptions::Action::Help;
            return options;
        }
        if (argument == u"-v" || argument == u"--version") {
            options.action = StartOptions::Action::Version;
            return options;
        }

        // "--name value" or "--name=value".
        const QString dashless = argument.mid(argument.startsWith(u"--") ? 2 : 1);
        // Only the first equals sign separates name and value, so "--config=a=b" gives the name
        // "config" and the value "a=b".
        const qsizetype equals = dashless.indexOf(u'=');
        const QString name = equals < 0 ? dashless : dashless.left(equals);
        const bool doubleDash = argument.startsWith(u"--");
        const auto takeValue = [&](QString *value) {
            if (equals >= 0) {
                *value = dashless.mid(equals + 1);
                return true;
            }
            // With no "=" the next argument is the value, whatever it looks like: "--config
            // --help" names a file called "--help". Advancing i here keeps the loop from reading
            // the value again as an argument.
            if (i + 1 >= arguments.size())
                return false;
            *value = arguments[++i];
            return true;
        };

        // The option takes no value. "--confirm-update=1" fails this test, matches none of the
        // later ones and ends as an unknown option.
        if (doubleDash && name == u"confirm-update" && equals < 0) {
            options.confirmUpdate = true;
        } else if (doubleDash && (name == u"config" || name == u"screenshot")) {
            QString value;
            // An empty name is refused as well as a missing one, so "--config=" is an error. The
            // branch needs two dashes; "-config" ends as unknown.
            if (!takeValue(&value) || value.isEmpty())
                return fail(QStringLiteral("option '--%1' needs a file name").arg(name));
            (name == u"config" ? options.configFile : options.screenshotFile) = value;
        } else if (isOneOf(name, QtValueOptions)) {
            // The value is read only to step over it. For "-platform xcb" this keeps "xcb" from
            // being refused as a file name on the next pass. Unlike a file name, it may be empty.
            QString value;
            if (!takeValue(&value))
                return fail(QStringLiteral("option '%1' needs a value").arg(argument));
        } else if (!isOneOf(name, QtFlagOptions) || (equals >= 0 && name != u"qmljsdebugger")) {
            // Reached by names in neither list and by flags given a value, such as "-reverse=1".
            // Of the flags only qmljsdebugger may carry one.
            return fail(QStringLiteral("unknown option '%1'").arg(argument));
        }
    }
    return options;
}

QString startHelpText()
{
    return QStringLiteral(
        "usage: launcher [--config FILE] [--screenshot FILE]\n"
        "Opens the software launcher: a catalogue of software downloads with small picture,\n"
        "video and music tools.\n"
        "\n"
        "Options:\n"
        "  --config FILE      read the settings from FILE instead of the user's settings file\n"
        "  --screenshot FILE  save a PNG picture of the main window once it has painted, then exit\n"
        "  --confirm-update   (used by the update) confirm that this version starts\n"
        "  -h, --help         show this help and exit\n"
        "  -v, --version      show the program's name and version and exit\n"
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are passed on to Qt.\n"
        "Exit status: 0 when the program ends normally, 2 for a mistake in the options.\n");
}

QString startVersionText()
{
    // The text ends with its own line feed, like the other two, because showCommandLineText adds
    // none.
    return QStringLiteral("launcher %1\n").arg(QString::fromUtf16(ProgramVersion));
}

QString startErrorText(const QString &error)
{
    return QStringLiteral("launcher: %1\nTry 'launcher --help' for more information.\n").arg(error);
}

#ifndef Q_OS_WIN
void showCommandLineText(const QString &text, bool error)
{
    std::FILE *stream = error ? stderr : stdout;
    // The temporary byte array lives until the end of this statement, so the pointer is valid
    // throughout the call. It must not be stored for later use.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
#endif

} // namespace launcher
