// Starts the real program with a settings file in a temporary home and checks which
// file it reads: $XDG_CONFIG_HOME/launcher/launcher.toml, or ~/.config/launcher/
// when XDG_CONFIG_HOME is unset or empty. A bad file there is reported on standard
// error with its path, line and key; a file anywhere else is not read.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString Unset = u"(unset)"_s;
}

class UserConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void userFileLocation_data()
    {
        // XDG_CONFIG_HOME relative to the temporary folder ("" empty, Unset not set);
        // where the file lies, relative to the same folder; whether it is read.
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("read");

        QTest::newRow("XDG_CONFIG_HOME set") << u"xdg"_s << u"xdg/launcher/launcher.toml"_s << true;
        QTest::newRow("XDG_CONFIG_HOME unset") << Unset << u"home/.config/launcher/launcher.toml"_s << true;
        QTest::newRow("XDG_CONFIG_HOME empty")
            << QString() << u"home/.config/launcher/launcher.toml"_s << true;
        QTest::newRow("XDG_CONFIG_HOME set: ~/.config not read")
            << u"xdg"_s << u"home/.config/launcher/launcher.toml"_s << false;
        QTest::newRow("XDG_CONFIG_HOME set: launcher/launcher/ not read")
            << u"xdg"_s << u"xdg/launcher/launcher/launcher.toml"_s << false;
        QTest::newRow("XDG_CONFIG_HOME unset: launcher/launcher/ not read")
            << Unset << u"home/.config/launcher/launcher/launcher.toml"_s << false;
    }

    void userFileLocation()
    {
        QFETCH(QString, xdg);
        QFETCH(QString, file);
        QFETCH(bool, read);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The value of product_title is missing: an error on line 2.
        const QString path = writeFile(dir, file, "[general]\nproduct_title =\n");
        QVERIFY(!path.isEmpty());

        QString err;
        QVERIFY(runProgram(dir, xdg, &err));
        const QString report = path + u":2: key \"general.product_title\""_s;
        if (read)
            QVERIFY2(err.contains(report), qPrintable(u"expected \""_s + report + u"\" in:\n"_s + err));
        else
            QVERIFY2(!err.contains(u"launcher.toml"_s), qPrintable(u"a file read in:\n"_s + err));
    }

    // An unknown key is a warning naming file, line and key; the program still starts.
    void unknownKeyWarned()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeFile(dir, u"xdg/launcher/launcher.toml"_s,
                                       "[general]\nproduct_title = \"助手\"\n[genral]\nslogan_url = \"x\"\n");
        QVERIFY(!path.isEmpty());
        QString err;
        QVERIFY(runProgram(dir, u"xdg"_s, &err));
        const QString report = u"warning: "_s + path + u":3: key \"genral\": unknown key"_s;
        QVERIFY2(err.contains(report), qPrintable(u"expected \""_s + report + u"\" in:\n"_s + err));
        QVERIFY2(!err.contains(u"product_title"_s), qPrintable(err));
    }

private:
    static QString writeFile(const QTemporaryDir &dir, const QString &relative, const QByteArray &text)
    {
        const QString path = dir.filePath(relative);
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write(text) != text.size())
            return QString();
        return path;
    }

    // Runs the program until it has saved its screenshot and ended by itself; its
    // standard error goes to *err.
    static bool runProgram(const QTemporaryDir &dir, const QString &xdg, QString *err)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        env.insert(u"HOME"_s, dir.filePath(u"home"_s));
        if (xdg == Unset)
            env.remove(u"XDG_CONFIG_HOME"_s);
        else
            env.insert(u"XDG_CONFIG_HOME"_s, xdg.isEmpty() ? QString() : dir.filePath(xdg));
        // The program's other folders stay inside the temporary one as well.
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
        QDir().mkpath(dir.filePath(u"home"_s));

        const QString shot = dir.filePath(u"main.png"_s);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LAUNCHER_BINARY), {u"--screenshot"_s, shot});
        if (!program.waitForStarted()) {
            qWarning("the program did not start");
            return false;
        }
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
            qWarning("the program did not end after its screenshot");
            return false;
        }
        *err = QString::fromUtf8(program.readAllStandardError());
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0 || !QFile::exists(shot)) {
            qWarning("the program failed (exit code %d): %s", program.exitCode(), qPrintable(*err));
            return false;
        }
        return true;
    }
};

QTEST_GUILESS_MAIN(UserConfigTest)
#include "test_userconfig.moc"
