// Problems of the user's settings file shown in the program: a warning box over the
// main window once it is up, blocking nothing; the settings in force meanwhile.
#include "catalogue/catalogue.h"
#include "catalogue/configwarning.h"
#include "core/config.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "platform/qtservices.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace launcher;
using namespace Qt::StringLiterals;

// Writes a settings file with a chosen fault, loads it with loadUserConfig and checks what is
// reported and what the user then sees. The box tests go on to build QtServices and an App from
// the same Config, hand the problems to showConfigProblemsWhenShown and only then show the main
// window. All tests share one temporary directory and one file name in it, so each writes its own
// text before it loads. initTestCase has to pass first: it proves the directory exists and moves
// the standard paths to test locations.
class ConfigWarningTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns the path, or a null string if opening or writing fails, which callers test with
    // isEmpty(). The name is the same each time, so Truncate matters: a shorter text must not keep
    // the tail of the one before. The QFile is destroyed on return, which flushes and closes it
    // before the loader opens the path.
    QString writeFile(const QByteArray &text)
    {
        const QString path = m_dir.filePath(u"launcher.toml"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return QString();
        return path;
    }

    // Searches all descendants by object name. The result is null both before the box opens and
    // after it is deleted, so the tests can poll it for either.
    static QMessageBox *box(QWidget *main) { return main->findChild<QMessageBox *>(u"configProblems"_s); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // From here on QStandardPaths gives test locations, so a run does not work in the user's
        // own settings folders.
        QStandardPaths::setTestModeEnabled(true);
    }

    // Keys the defaults do not list but the program reads are no warnings; keys
    // nothing reads are.
    void unknownKeys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("keys");

        // 64 hex digits, the length of a SHA-256 in hex: the values have the form of a checksum,
        // and only the key names are under test.
        const QByteArray hash = QByteArray(64, 'a');
        QTest::newRow("entry addresses and checksums")
            << QByteArray("[catalogue]\n\"谷歌浏览器\" = \"https://example.org/c.exe\"\nps = "
                          "\"https://example.org/\"\n"
                          "[catalogue.sha256]\n\"谷歌浏览器\" = \"" +
                          hash + "\"\n\"3_9_x防撤\" = \"" + hash + "\"\n")
            << QStringList();
        QTest::newRow("notes of both buttons")
            << QByteArray("[catalogue.notes.\"按钮1\"]\nbody = [\"a\"]\n[catalogue.notes.\"按钮2\"]\ntitle = "
                          "\"t\"\n")
            << QStringList();
        QTest::newRow("registry store file") << QByteArray("[registry]\nfile = \"r.reg\"\n") << QStringList();
        // One character short of the entry 谷歌浏览器 accepted in the first row, so a name that merely
        // begins like an entry is still unknown.
        QTest::newRow("no such entry") << QByteArray("[catalogue]\n\"谷歌浏览\" = \"https://example.org/\"\n")
                                       << QStringList{u"catalogue.谷歌浏览"_s};
        QTest::newRow("checksum of no entry")
            << QByteArray("[catalogue.sha256]\n\"微心\" = \"" + hash + "\"\n")
            << QStringList{u"catalogue.sha256.微心"_s};
        QTest::newRow("a tool entry has no address")
            << QByteArray("[catalogue]\n\"原神图片\" = \"https://example.org/\"\n")
            << QStringList{u"catalogue.原神图片"_s};
        // The report stops at the unknown table and does not go on to its body key. In the next
        // row the table is known, so the path runs down to the misspelt key itself.
        QTest::newRow("no such notes button") << QByteArray("[catalogue.notes.\"按钮3\"]\nbody = [\"a\"]\n")
                                              << QStringList{u"catalogue.notes.按钮3"_s};
        QTest::newRow("typo in a notes key") << QByteArray("[catalogue.notes.\"按钮1\"]\nbdy = [\"a\"]\n")
                                             << QStringList{u"catalogue.notes.按钮1.bdy"_s};
        QTest::newRow("typo in the registry table")
            << QByteArray("[registry]\nfiel = \"r.reg\"\n") << QStringList{u"registry.fiel"_s};
        // One warning for the whole section: product_title inside it must not add a second, since
        // the test compares the counts.
        QTest::newRow("typo in a section")
            << QByteArray("[genral]\nproduct_title = \"x\"\n") << QStringList{u"genral"_s};

        // Every entry with an address may be given a checksum.
        QByteArray all = "[catalogue.sha256]\n";
        // Built from the catalogue itself, so an entry added there is covered without touching
        // this test. Entries with a null configKey have no name to write and are skipped.
        for (const CatalogueEntry &entry : catalogueEntries()) {
            if (entry.configKey)
                all += '"' + QString::fromUtf16(entry.configKey).toUtf8() + "\" = \"" + hash + "\"\n";
        }
        QTest::newRow("a checksum for every entry") << all << QStringList();
    }

    void unknownKeys()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, keys);
        const QString file = writeFile(text);
        QVERIFY(!file.isEmpty());
        ConfigProblems problems;
        loadUserConfig(file, &problems);
        QVERIFY2(problems.errors.isEmpty(), qPrintable(problems.errors.join(u'\n')));
        // Compared before the loop, because a failed QCOMPARE leaves the function: the indexing
        // below stays in range, and a surplus warning is caught too.
        QCOMPARE(problems.warnings.size(), keys.size());
        // The opening quote pins the start of the path. For "genral" the warning must contain
        // "genral" directly after a quote, so a longer path ending in the same word would not
        // pass.
        for (qsizetype i = 0; i < keys.size(); ++i)
            QVERIFY2(problems.warnings[i].contains(u'"' + keys[i] + u"\": unknown key"_s),
                     qPrintable(problems.warnings[i]));
    }

    // Each row sets product_title to 我的助手, which is not the default. The title in force therefore
    // tells whether the file was applied or dropped as a whole. The messages begin with the line
    // number of the bad key, such as 4 for host_a in the first row.
    void boxOverMainWindow_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message"); // after "file:"
        QTest::addColumn<bool>("error");      // else a warning
        QTest::addColumn<QString>("title");   // the product title in force

        QTest::newRow("syntax error: defaults only")
            << QByteArray("[general]\nproduct_title = \"我的助手\"\n[api]\nhost_a = \n")
            << u"4: key \"api.host_a\""_s << true << u"软件助手"_s;
        QTest::newRow("wrong type: defaults only")
            << QByteArray("[general]\nproduct_title = \"我的助手\"\n[http]\nmax_bytes = \"many\"\n")
            << u"4: key \"http.max_bytes\": expected an integer"_s << true << u"软件助手"_s;
        QTest::newRow("unknown key: the rest applies")
            << QByteArray("[general]\nproduct_title = \"我的助手\"\nslogan = \"x\"\n")
            << u"3: key \"general.slogan\": unknown key"_s << false << u"我的助手"_s;
    }

    void boxOverMainWindow()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QFETCH(bool, error);
        QFETCH(QString, title);
        const QString file = writeFile(text);
        QVERIFY(!file.isEmpty());

        ConfigProblems problems;
        // Has to be set before the message is logged. An announced message that never comes fails
        // the test, so it is announced for the error rows alone.
        if (error)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"launcher\\.toml:"_s));
        const Config config = loadUserConfig(file, &problems);
        QCOMPARE(problems.errors.size(), error ? 1 : 0);
        QCOMPARE(problems.warnings.size(), error ? 0 : 1);

        QtServices services(config);
        App app(services, config);
        app.start(false);
        Form *main = app.mainWindow();
        showConfigProblemsWhenShown(main, problems);
        // Gives posted events a chance to run while the window is still hidden; a box opened too
        // early would exist by the next line.
        QCoreApplication::processEvents();
        QVERIFY2(!box(main), "the box opened before the main window");

        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Polls while events are processed, as the box may open some events after the window is
        // exposed.
        QTRY_VERIFY(box(main) && box(main)->isVisible());
        QMessageBox *shown = box(main);
        QCOMPARE(shown->windowTitle(), QString::fromUtf16(ConfigProblemsTitle));
        QCOMPARE(shown->parentWidget(), main);
        QCOMPARE(shown->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(shown->icon(), QMessageBox::Warning);
        // File, line and key stand together, for example "launcher.toml:4: key "api.host_a"",
        // after the full path.
        QVERIFY2(shown->text().contains(file + u':' + message), qPrintable(shown->text()));
        // Only one box, and the main window still takes input.
        QCOMPARE(main->findChildren<QMessageBox *>().size(), 1);
        QVERIFY(main->isEnabled());

        // The settings in force: defaults after an error, the file's values otherwise.
        QCOMPARE(app.config().string(u"general.product_title"), title);
        QCOMPARE(main->get(mainWindowIds::title)->text(), title);
        // The default of 64 MiB (64 × 1024 × 1024) holds in every row, also where the file says
        // "many". The fallback of -1 would show up if the key had been lost.
        QCOMPARE(app.config().integer(u"http.max_bytes", -1), 67108864);

        // Closed, it stays closed: it opens once.
        shown->close();
        // Waits for the box to be gone as an object, not just hidden. The pointer shown must not
        // be used after this.
        QTRY_VERIFY(!box(main));
        main->hide();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Absence cannot be polled for, so a late second box gets 50 ms to appear before the
        // check.
        QTest::qWait(50);
        QVERIFY(!box(main));
    }

    // Numbers of the right type but outside their range go to a list of their own, leaving errors
    // and warnings empty. isEmpty() has to count that list as well, or such problems would pass as
    // none. The text names file, key and value, here without a line number.
    void outOfRangeNumbersAreNamed()
    {
        const QString file =
            writeFile("[catalogue]\ndownload_connections = 100\n[http]\ntotal_timeout_ms = 1\n");
        ConfigProblems problems;
        const Config config = loadUserConfig(file, &problems);
        QVERIFY(problems.errors.isEmpty());
        QVERIFY(problems.warnings.isEmpty());
        QCOMPARE(problems.outOfRange.size(), 2);
        QVERIFY(!problems.isEmpty());
        const QString text = configProblemsText(problems);
        QVERIFY2(text.contains(u"超出范围"_s), qPrintable(text));
        QVERIFY2(text.contains(file + u": catalogue.download_connections = 100"_s), qPrintable(text));
        QVERIFY2(text.contains(file + u": http.total_timeout_ms = 1"_s), qPrintable(text));
    }

    // Passing empty problems is allowed and must have no effect. The search takes in a QMessageBox
    // of any name, so it is wider than box().
    void noProblemsNoBox()
    {
        const QString file = writeFile("[general]\nproduct_title = \"我的助手\"\n");
        ConfigProblems problems;
        const Config config = loadUserConfig(file, &problems);
        QVERIFY(problems.isEmpty());
        QtServices services(config);
        App app(services, config);
        app.start(false);
        showConfigProblemsWhenShown(app.mainWindow(), problems);
        app.mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        QTest::qWait(50);
        QVERIFY(app.mainWindow()->findChildren<QMessageBox *>().isEmpty());
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(ConfigWarningTest)
#include "test_configwarning.moc"
