// The command lines of launcher, launcher-get and launcher-publish as a terminal over
// ssh or a packaging script meets them: no display and no Qt platform named. Asking
// for the help or the version answers on standard output with status 0; a mistake is
// reported on standard error with status 2, and nothing goes to standard output.

#include "launcher/version.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Starts the built programs as child processes without any display setting and compares what they
// print and return. The table in answers_data() gives a program, its arguments, the expected
// status and a text; answers() runs each row through runWithoutDisplay(), which collects the
// outcome in a Run. The expected status also selects the stream to look at: standard output for 0,
// standard error otherwise, and the other one must be empty.
struct Run
{
    bool finished = false;
    // -1 stands for no usable status, after a time-out or a crash; no row expects it, so such a
    // run cannot pass.
    int code = -1;
    QString out;
    QString err;
};

// Runs the program to its end and returns status and output. After 60 seconds it is killed and the
// Run goes back with finished still false.
Run runWithoutDisplay(const QString &program, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed from a copy of the environment, so the child sees neither an X11 nor a Wayland
    // display nor a chosen Qt platform, even when the tests run on a desktop.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to be gone, since a QProcess should not be destroyed while
        // its program runs.
        process.waitForFinished();
        return run;
    }
    run.finished = true;
    // exitCode() means something only after a normal exit, so a crash becomes -1 and not a number
    // that might match a row.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The four paths are macros that the build defines, so the tests run the programs just built and
// not installed ones.
const QString Launcher = QStringLiteral(LAUNCHER_BINARY);
const QString LauncherGet = QStringLiteral(LAUNCHER_GET_BINARY);
const QString LauncherUpdate = QStringLiteral(LAUNCHER_UPDATE_BINARY);
const QString LauncherPublish = QStringLiteral(LAUNCHER_PUBLISH_BINARY);

QString version()
{
    // Without a length, fromUtf16() reads up to the terminating zero.
    return QString::fromUtf16(launcher::ProgramVersion);
}

} // namespace

class TestCommandLines : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void TestCommandLines::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Expected on standard output (status 0) or standard error (status 2); the other
    // stream stays empty.
    QTest::addColumn<QString>("expected");
    // True asks for the exact text, false for a text that occurs in the answer. Version rows use
    // true, so anything beside the one line fails them.
    QTest::addColumn<bool>("wholeText");

    const QString launcherVersion = u"launcher "_s + version() + u'\n';
    QTest::newRow("launcher --help") << Launcher << QStringList{u"--help"_s} << 0
                                     << u"usage: launcher [--config FILE] [--screenshot FILE]\n"_s << false;
    QTest::newRow("launcher -h") << Launcher << QStringList{u"-h"_s} << 0 << u"--screenshot FILE"_s << false;
    QTest::newRow("launcher --version")
        << Launcher << QStringList{u"--version"_s} << 0 << launcherVersion << true;
    QTest::newRow("launcher -v") << Launcher << QStringList{u"-v"_s} << 0 << launcherVersion << true;
    // Qt's own options are let through to Qt, also before --version.
    QTest::newRow("launcher -platform xcb --version")
        << Launcher << QStringList{u"-platform"_s, u"xcb"_s, u"--version"_s} << 0 << launcherVersion << true;
    QTest::newRow("launcher --bogus")
        << Launcher << QStringList{u"--bogus"_s} << 2 << u"launcher: unknown option '--bogus'\n"_s << false;
    QTest::newRow("launcher -x") << Launcher << QStringList{u"-x"_s} << 2 << u"unknown option '-x'"_s
                                 << false;
    QTest::newRow("launcher --config without file")
        << Launcher << QStringList{u"--config"_s} << 2 << u"option '--config' needs a file name"_s << false;
    // An equals sign with nothing after it counts as a missing file name, just like the option
    // standing last.
    QTest::newRow("launcher --screenshot= empty") << Launcher << QStringList{u"--screenshot="_s} << 2
                                                  << u"option '--screenshot' needs a file name"_s << false;
    QTest::newRow("launcher file name")
        << Launcher << QStringList{u"stray.txt"_s} << 2 << u"unexpected argument 'stray.txt'"_s << false;
    // Arguments are taken in order: the unknown option ends the run with status 2 before --help is
    // reached.
    QTest::newRow("launcher bad option before --help")
        << Launcher << QStringList{u"--bogus"_s, u"--help"_s} << 2 << u"unknown option '--bogus'"_s << false;

    const QString getVersion = u"launcher-get "_s + version() + u'\n';
    QTest::newRow("launcher-get --help")
        << LauncherGet << QStringList{u"--help"_s} << 0 << u"usage: launcher-get URL -o FILE"_s << false;
    QTest::newRow("launcher-get -h") << LauncherGet << QStringList{u"-h"_s} << 0 << u"usage: launcher-get"_s
                                     << false;
    QTest::newRow("launcher-get --version")
        << LauncherGet << QStringList{u"--version"_s} << 0 << getVersion << true;
    QTest::newRow("launcher-get --bogus") << LauncherGet << QStringList{u"--bogus"_s} << 2
                                          << u"launcher-get: unknown option --bogus\n"_s << false;
    QTest::newRow("launcher-get without URL")
        << LauncherGet << QStringList{u"-o"_s, u"file"_s} << 2 << u"no URL given"_s << false;
    // The URL and the output file are in order here, so the number of connections is the one thing
    // left to refuse. It is refused as a usage mistake, with status 2.
    QTest::newRow("launcher-get -c 99")
        << LauncherGet << QStringList{u"http://127.0.0.1:1/x"_s, u"-o"_s, u"x"_s, u"-c"_s, u"99"_s} << 2
        << u"-c needs a number of connections"_s << false;

    const QString publishVersion = u"launcher-publish "_s + version() + u'\n';
    QTest::newRow("launcher-publish --help")
        << LauncherPublish << QStringList{u"--help"_s} << 0 << u"usage: launcher-publish keygen"_s << false;
    QTest::newRow("launcher-publish -h")
        << LauncherPublish << QStringList{u"-h"_s} << 0 << u"launcher-publish --help | --version"_s << false;
    // --help is also understood after a command and wins over the command's missing arguments.
    QTest::newRow("launcher-publish sign --help") << LauncherPublish << QStringList{u"sign"_s, u"--help"_s}
                                                  << 0 << u"usage: launcher-publish"_s << false;
    QTest::newRow("launcher-publish --version")
        << LauncherPublish << QStringList{u"--version"_s} << 0 << publishVersion << true;
    QTest::newRow("launcher-publish --bogus") << LauncherPublish << QStringList{u"--bogus"_s} << 2
                                              << u"launcher-publish: unknown command --bogus\n"_s << false;
    QTest::newRow("launcher-publish sign --bogus")
        << LauncherPublish << QStringList{u"sign"_s, u"x"_s, u"--bogus"_s, u"y"_s} << 2
        << u"unknown or incomplete option"_s << false;
    // The same usage text as for --help, but as a mistake: status 2 and standard error.
    QTest::newRow("launcher-publish no command")
        << LauncherPublish << QStringList() << 2 << u"usage: launcher-publish"_s << false;

    // The update's swap helper: only from the folder an update unpacked, with its two options.
    const QString updateVersion = u"launcher-update "_s + version() + u'\n';
    QTest::newRow("launcher-update --help") << LauncherUpdate << QStringList{u"--help"_s} << 0
                                            << u"usage: launcher-update --program NAME --pid N"_s << false;
    QTest::newRow("launcher-update --version")
        << LauncherUpdate << QStringList{u"--version"_s} << 0 << updateVersion << true;
    QTest::newRow("launcher-update --bogus") << LauncherUpdate << QStringList{u"--bogus"_s, u"1"_s} << 2
                                             << u"launcher-update: unknown option --bogus\n"_s << false;
    QTest::newRow("launcher-update without pid")
        << LauncherUpdate << QStringList{u"--program"_s, u"launcher"_s} << 2 << u"usage: launcher-update"_s
        << false;
    // Both options are given, so the command line is complete and the refusal comes from the
    // folder the program was started in.
    QTest::newRow("launcher-update outside an update")
        << LauncherUpdate << QStringList{u"--program"_s, u"launcher"_s, u"--pid"_s, u"1"_s} << 2
        << u"not started from the update's folder"_s << false;
    // --confirm-update takes no value. With =1 attached the whole word is an unknown option, and
    // the message quotes it in full.
    QTest::newRow("launcher --confirm-update with a value")
        << Launcher << QStringList{u"--confirm-update=1"_s} << 2 << u"unknown option '--confirm-update=1'"_s
        << false;
}

void TestCommandLines::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, expected);
    QFETCH(bool, wholeText);

    const Run run = runWithoutDisplay(program, args);
    QVERIFY2(run.finished, "the program did not end");
    // Put together before the checks, so that whichever fails shows the status and both streams.
    const QString said = u"status "_s + QString::number(run.code) + u"\nstandard output:\n"_s + run.out +
                         u"standard error:\n"_s + run.err;
    QVERIFY2(run.code == code, qPrintable(said));
    // Chosen by the expected status, not the actual one; they are equal by now, as the check above
    // would have returned otherwise.
    const QString &answer = code == 0 ? run.out : run.err;
    const QString &other = code == 0 ? run.err : run.out;
    QVERIFY2(wholeText ? answer == expected : answer.contains(expected), qPrintable(said));
    QVERIFY2(other.isEmpty(), qPrintable(said));
}

// Makes a QCoreApplication only, so the test program itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLines)
#include "test_command_lines.moc"
