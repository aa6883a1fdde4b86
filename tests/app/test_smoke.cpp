// Starts the real program under Xvfb with --screenshot and checks what it drew.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class SmokeTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowScreenshot()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString shot = dir.filePath(QStringLiteral("main.png"));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        // Keep the user's own settings, registry store and music switch out of it.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), dir.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(XVFB_RUN),
                      {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                       QStringLiteral(LAUNCHER_BINARY), QStringLiteral("--screenshot"), shot});
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(120000), "the program did not exit after its screenshot");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QImage image(shot);
        QVERIFY2(!image.isNull(), "no screenshot written");
        QCOMPARE(image.size(), QSize(950, 650));
        // The first navigation entry (at 1,41 in the window) is selected at start.
        QCOMPARE(image.pixelColor(4, 44).rgb(), QColor(170, 240, 190).rgb());
        QCOMPARE(image.pixelColor(62, 72).rgb(), QColor(170, 240, 190).rgb());
        // The second entry is not.
        QCOMPARE(image.pixelColor(76, 44).rgb(), QColor(255, 255, 255).rgb());
        // The slider stands above the first entry.
        QCOMPARE(image.pixelColor(20, 35).rgb(), QColor(38, 170, 71).rgb());
    }

    // Files named on the command line are relative to the folder the program was started
    // from, not to the program's own folder.
    void relativePathsAreTheCallers()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("mine.toml")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // An unknown key, so that reading the file shows on standard error.
        config.write("[general]\nproduct_titel = \"Relative\"\n");
        config.close();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), dir.path());
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(LAUNCHER_BINARY),
                      {QStringLiteral("--config"), QStringLiteral("mine.toml"),
                       QStringLiteral("--screenshot"), QStringLiteral("shot.png")});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitCode(), 0);
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(QFile::exists(dir.filePath(QStringLiteral("shot.png"))), errors.constData());
        QVERIFY2(
            errors.contains(QByteArray(QFile::encodeName(dir.filePath(QStringLiteral("mine.toml"))) + ":2")),
            errors.constData());
    }
};

QTEST_GUILESS_MAIN(SmokeTest)
#include "test_smoke.moc"
