// The update of the whole program: which copy takes which package, the zip unpacked beside
// the program, and the swap of the folder's files, with the real swap helper run against a
// folder whose "programs" are shell scripts that confirm their start or fail.
#include "testfiles.h"

#include "update/wholeupdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qzipwriter_p.h>

using namespace launcher;
using namespace Qt::StringLiterals;
using launcher::test::readFile;
using launcher::test::writeFile;

namespace {

// Writes the file, making its folder first.
bool put(const QString &path, const QByteArray &bytes)
{
    // The parent folder comes first because opening a file for writing does not create missing
    // folders. For a key such as platforms/qwindows.dll this makes platforms.
    QDir().mkpath(QFileInfo(path).path());
    return writeFile(path, bytes);
}

// Size and digest are the same for each package built here, so a plan can be told apart by its URL
// alone. The digest has 32 bytes, the length of a SHA-256.
UpdatePackage package(const QString &url)
{
    return {url, 10, QByteArray(32, 'x')};
}

// The program file's own URL, size and digest are filled in whatever the flags say. A package
// whose flag is false keeps its default value, which is how the planner sees that the manifest
// does not name it.
UpdateManifest manifestWith(bool installer, bool portable)
{
    UpdateManifest m;
    m.version = u"1.0.2"_s;
    m.url = u"https://a.example/launcher.exe"_s;
    m.size = 10;
    m.sha256 = QByteArray(32, 'x');
    if (installer)
        m.installer = package(u"https://a.example/setup.exe"_s);
    if (portable)
        m.portable = package(u"https://a.example/portable.zip"_s);
    return m;
}

// Every file under `folder` with its contents, relative names as keys.
QMap<QString, QByteArray> snapshot(const QString &folder, const QStringList &skip = {})
{
    // QMap keeps its keys sorted, so two snapshots compare equal whatever order the iterator
    // visits the files in. Empty folders leave no trace here; a test that cares about one must
    // look for it itself.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        // The first part of the relative name decides: skipping update.new drops
        // update.new/launcher but would keep lib/update.new.
        if (!skip.contains(relative.section(u'/', 0, 0)))
            files.insert(relative, readFile(path));
    }
    return files;
}

// An entry whose name ends in a slash becomes a folder entry and its bytes are ignored. Names go
// in as given, so a row can hold a name that points outside the target folder.
void makeZip(const QString &zipFile, const QList<std::pair<QString, QByteArray>> &entries)
{
    QZipWriter zip(zipFile);
    for (const auto &[name, bytes] : entries) {
        if (name.endsWith(u'/'))
            zip.addDirectory(name);
        else
            zip.addFile(name, bytes);
    }
    // Closing writes the zip's central directory, without which a reader finds no entries; the
    // caller unpacks the file right after this.
    zip.close();
}

// A folder as a package lays it out: the files and the list naming them.
void layOut(const QString &folder, const QMap<QString, QByteArray> &files)
{
    // One relative name per line, in the map's key order. QVERIFY returns from the function it
    // stands in, so layOut has to return void.
    QByteArray list;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QVERIFY(put(QDir(folder).filePath(it.key()), it.value()));
        list += it.key().toUtf8() + '\n';
    }
    // The list names itself last, so it counts among the package's own files and is replaced along
    // with them.
    list += QByteArray(kPackageListName) + '\n';
    QVERIFY(put(QDir(folder).filePath(QLatin1String(kPackageListName)), list));
}

// Staging lies inside the program folder, so snapshots taken after a swap skip it. The tests and
// the shell script also spell the name out as update.new; a change of the constant must reach
// those places too.
QString stagingOf(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(kStagingFolderName));
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, or once if there
// is none. The tests go from deciding what to fetch, through unpacking and swapping in-process, to
// the real helper as a separate process and the clean-up afterwards.
class TestWholeUpdate : public QObject
{
    Q_OBJECT

private slots:
    void copyKind_data();
    void copyKind();
    void plan_data();
    void plan();
    void unpack_data();
    void unpack();
    void swapKeepsTheUsersFiles();
    void swapRollsBackWhenTheNewProgramFails();
    void helperSwapsAndConfirms_data();
    void helperSwapsAndConfirms();
    void leftovers();
};

// The rows list which files lie in the folder and the kind that follows. The marker outranks the
// package list: a folder holding both counts as installed, not as unpacked. The kinds travel
// through the table as int.
void TestWholeUpdate::copyKind_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("kind");
    QTest::newRow("program file alone") << QStringList{u"launcher"_s} << int(CopyKind::ProgramFile);
    QTest::newRow("unpacked folder") << QStringList{u"launcher"_s, QLatin1String(kPackageListName)}
                                     << int(CopyKind::Portable);
    QTest::newRow("installed folder")
        << QStringList{u"launcher"_s, QLatin1String(kPackageListName), QLatin1String(kInstalledMarkerName)}
        << int(CopyKind::Installed);
    // Installed before the installer wrote its marker: its uninstaller tells.
    QTest::newRow("installed, no marker")
        << QStringList{u"launcher"_s, QLatin1String(kUninstallerName)} << int(CopyKind::Installed);
}

void TestWholeUpdate::copyKind()
{
    QFETCH(QStringList, files);
    QFETCH(int, kind);
    QTemporaryDir dir;
    // Each file holds just "x", so the kind has to come from which names are present, not from
    // what the files contain.
    for (const QString &f : files)
        QVERIFY(put(dir.filePath(f), "x"));
    QCOMPARE(int(copyKindOf(dir.path())), kind);
}

void TestWholeUpdate::plan_data()
{
    QTest::addColumn<int>("copy");
    QTest::addColumn<bool>("installer");
    QTest::addColumn<bool>("portable");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<bool>("refused");
    const int file = int(CopyKind::ProgramFile);
    const int installed = int(CopyKind::Installed);
    const int portable = int(CopyKind::Portable);
    const QString exe = u"https://a.example/launcher.exe"_s;
    const QString setup = u"https://a.example/setup.exe"_s;
    const QString zip = u"https://a.example/portable.zip"_s;
    // Has to match the temporary path that plan() hands to planUpdate, since a plan for the
    // program file alone downloads to exactly that path.
    const QString temp = u"QPLXMD5.exe.tmp"_s;
    QTest::newRow("installed, setup named") << installed << true << true << installed << setup
                                            << QString::fromLatin1(kSetupDownloadName) << false;
    // The program file alone would leave the libraries, the shortcut and the entry behind.
    QTest::newRow("installed, no setup")
        << installed << false << true << installed << QString() << QString() << true;
    QTest::newRow("unpacked, zip named")
        << portable << true << true << portable << zip << QString::fromLatin1(kPortableDownloadName) << false;
    // An unpacked copy without a zip falls back to the program file, so the planned kind differs
    // from the kind of the copy: Portable goes in, ProgramFile comes out.
    QTest::newRow("unpacked, no zip") << portable << true << false << file << exe << temp << false;
    // A lone program file stays one even when both packages are on offer.
    QTest::newRow("program file, packages named") << file << true << true << file << exe << temp << false;
}

void TestWholeUpdate::plan()
{
    QFETCH(int, copy);
    QFETCH(bool, installer);
    QFETCH(bool, portable);
    QFETCH(int, kind);
    QFETCH(QString, url);
    QFETCH(QString, localName);
    QFETCH(bool, refused);
    const QString dir = u"/opt/program"_s;
    const UpdatePlan plan =
        planUpdate(manifestWith(installer, portable), CopyKind(copy), dir, dir + u"/QPLXMD5.exe.tmp"_s);
    QCOMPARE(plan.refusal.isEmpty(), !refused);
    // A refused row has no URL or name to compare, so the test ends once the refusal is confirmed.
    if (refused)
        return;
    QCOMPARE(int(plan.kind), kind);
    QCOMPARE(plan.package.url, url);
    // Packages are saved in the program folder under their fixed download names, whatever the URL
    // calls them: portable.zip at the URL becomes /opt/program/ plus kPortableDownloadName.
    QCOMPARE(plan.localFile, dir + u'/' + localName);
}

void TestWholeUpdate::unpack_data()
{
    using Entries = QList<std::pair<QString, QByteArray>>;
    const QString helper = swapHelperName();
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");
    // With a single top folder around everything, its name is dropped:
    // launcher-1.0.2/platforms/qwindows.dll must arrive as platforms/qwindows.dll.
    QTest::newRow("one top folder, taken off")
        << Entries{{u"launcher-1.0.2/"_s, {}},
                   {u"launcher-1.0.2/launcher"_s, "new"},
                   {u"launcher-1.0.2/"_s + helper, "helper"},
                   {u"launcher-1.0.2/platforms/qwindows.dll"_s, "plugin"}}
        << true << QStringList{helper, u"launcher"_s, u"platforms/qwindows.dll"_s};
    QTest::newRow("files at the top")
        << Entries{{u"launcher"_s, "new"}, {helper, "helper"}, {u"lib/x.dll"_s, "x"}} << true
        << QStringList{helper, u"launcher"_s, u"lib/x.dll"_s};
    // The top folder v would come off and the program would be found, so the missing helper is the
    // reason for the failure. The next row is its mirror image.
    QTest::newRow("no helper") << Entries{{u"v/launcher"_s, "new"}} << false << QStringList();
    QTest::newRow("no program") << Entries{{u"v/"_s + helper, "h"}} << false << QStringList();
    // Program and helper are both there, so the name with ../ is what must make the whole zip
    // fail, not just that entry.
    QTest::newRow("name leaving the folder")
        << Entries{{u"launcher"_s, "new"}, {helper, "h"}, {u"../outside.txt"_s, "x"}} << false
        << QStringList();
    QTest::newRow("absolute name") << Entries{{u"launcher"_s, "new"},
                                              {helper, "h"},
                                              {u"/tmp/outside.txt"_s, "x"}}
                                   << false << QStringList();
}

// An empty string from unpackUpdate means success; anything else is the reason for the failure.
// Each row starts with a stale file in staging, which must be gone whether the unpacking works or
// not.
void TestWholeUpdate::unpack()
{
    using Entries = QList<std::pair<QString, QByteArray>>;
    QFETCH(Entries, entries);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"u.zip"_s);
    makeZip(zip, entries);
    const QString staging = dir.filePath(u"program/update.new"_s);
    // What an earlier attempt left there goes.
    QVERIFY(put(staging + u"/stale.txt"_s, "old"));
    const QString why = unpackUpdate(zip, staging, u"launcher"_s);
    QCOMPARE(why.isEmpty(), ok);
    if (!ok) {
        // A failed unpacking must leave no staging folder at all, so a half-filled one can't be
        // taken for a complete package later.
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"outside.txt"_s)));
        return;
    }
    const QMap<QString, QByteArray> files = snapshot(staging);
    // QMap::keys() comes in ascending order, so the expected names are sorted the same way before
    // comparing. An exact match also proves that stale.txt is gone.
    expected.sort();
    QCOMPARE(files.keys(), expected);
    QCOMPARE(files.value(u"launcher"_s), QByteArray("new"));

    // A zip that is not one.
    QVERIFY(put(zip, "PK no zip at all"));
    // Staging is still full from the successful run above, so this also checks that a failure
    // clears good files left by an earlier unpacking.
    QVERIFY(!unpackUpdate(zip, staging, u"launcher"_s).isEmpty());
    QVERIFY(!QFileInfo::exists(staging));
}

// Runs the swap in-process with callbacks in place of real programs. Files fall into three groups:
// named in both lists (replaced), named in the old list alone (removed), and named in neither (the
// user's, left untouched).
void TestWholeUpdate::swapKeepsTheUsersFiles()
{
    QTemporaryDir dir;
    // Non-ASCII letters and a space in the path check that the swap copes with such folder names.
    const QString folder = dir.filePath(u"程序 folder"_s);
    layOut(folder, {{u"launcher"_s, "old program"},
                    {u"Qt6Core.dll"_s, "old core"},
                    {u"retired.dll"_s, "only the old version has it"},
                    {u"styles/old.dll"_s, "old style"}});
    // The user's own files beside the program.
    QVERIFY(put(QDir(folder).filePath(u"music.ini"_s), "on"));
    // No package list names this file, so it has to survive like music.ini although its name
    // sounds like part of the update.
    QVERIFY(put(QDir(folder).filePath(u"update-version.txt"_s), "1.0.2\n"));
    const QString staging = stagingOf(folder);
    layOut(staging, {{u"launcher"_s, "new program"},
                     {u"Qt6Core.dll"_s, "new core"},
                     {u"platforms/qwindows.dll"_s, "new platform"}});

    int started = 0;
    bool oldStarted = false;
    // The first callback starts the new program and its return value is the verdict: true keeps
    // the new files, false brings the old ones back. The second starts the old program and must
    // not run when the swap succeeds.
    const SwapResult result = swapProgramFolder(
        folder, staging, QDir(folder).filePath(u"update.old"_s),
        [&] {
            ++started;
            // The new files are in place when the new program starts.
            return readFile(QDir(folder).filePath(u"launcher"_s)) == "new program";
        },
        [&] { oldStarted = true; });
    QCOMPARE(int(result.outcome), int(SwapResult::Outcome::Swapped));
    QCOMPARE(started, 1);
    QVERIFY(!oldStarted);
    const QMap<QString, QByteArray> files = snapshot(folder, {u"update.new"_s});
    QCOMPARE(files.value(u"launcher"_s), QByteArray("new program"));
    QCOMPARE(files.value(u"Qt6Core.dll"_s), QByteArray("new core"));
    QCOMPARE(files.value(u"platforms/qwindows.dll"_s), QByteArray("new platform"));
    QVERIFY(!files.contains(u"retired.dll"_s));
    QVERIFY(!files.contains(u"styles/old.dll"_s));
    // Removing styles/old.dll empties its folder, and the folder must go as well. The snapshot
    // holds files alone, so this needs its own check.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(u"styles"_s)));
    QCOMPARE(files.value(u"music.ini"_s), QByteArray("on"));
    QCOMPARE(files.value(u"update-version.txt"_s), QByteArray("1.0.2\n"));
    // The backup serves a rollback; once the new program is confirmed it must not stay in the
    // user's folder.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(u"update.old"_s)));
    // The new list is the folder's list now: the next update finds these files by it.
    QVERIFY(
        readFile(QDir(folder).filePath(QLatin1String(kPackageListName))).contains("platforms/qwindows.dll"));
}

void TestWholeUpdate::swapRollsBackWhenTheNewProgramFails()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"program"_s);
    layOut(folder,
           {{u"launcher"_s, "old program"}, {u"Qt6Core.dll"_s, "old core"}, {u"styles/old.dll"_s, "s"}});
    QVERIFY(put(QDir(folder).filePath(u"music.ini"_s), "on"));
    // Taken before staging exists, so it can be compared directly with a later snapshot that skips
    // update.new.
    const QMap<QString, QByteArray> before = snapshot(folder);
    const QString staging = stagingOf(folder);
    layOut(staging, {{u"launcher"_s, "new program"}, {u"new.dll"_s, "n"}});

    bool oldStarted = false;
    // The start callback reports failure at once, after the new files have already been moved in,
    // so the swap has to undo finished work.
    const SwapResult result = swapProgramFolder(
        folder, staging, QDir(folder).filePath(u"update.old"_s), [] { return false; },
        [&] {
            oldStarted = true;
            return;
        });
    QCOMPARE(int(result.outcome), int(SwapResult::Outcome::RolledBack));
    QVERIFY(oldStarted);
    // Comparing whole maps covers several things at once: old contents are back, styles/old.dll
    // has returned to its subfolder, new.dll is gone, and music.ini and the old package list are
    // unchanged.
    QCOMPARE(snapshot(folder, {u"update.new"_s}), before);
}

void TestWholeUpdate::helperSwapsAndConfirms_data()
{
    QTest::addColumn<QByteArray>("newProgram");
    QTest::addColumn<bool>("swapped");
    // The new program confirms once it runs, as the launcher does after its first paint.
    QTest::newRow("new program starts") << QByteArray("#!/bin/sh\n"
                                                      "[ \"$1\" = --confirm-update ] || exit 3\n"
                                                      "echo new > started-by\n"
                                                      ": > update.new/confirmed\n")
                                        << true;
    // Ends without creating the confirmed file, which the helper must take as a failed start and
    // answer with a rollback.
    QTest::newRow("new program fails") << QByteArray("#!/bin/sh\nexit 1\n") << false;
}

// Runs the built helper as its own process through the full exchange: it reports that it has
// started, waits for the old process to end, swaps the files, starts the new program and waits for
// its confirmation. The file started-by then tells which program ran last.
void TestWholeUpdate::helperSwapsAndConfirms()
{
    QFETCH(QByteArray, newProgram);
    QFETCH(bool, swapped);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"程序"_s);
    const QByteArray oldProgram = "#!/bin/sh\necho old > started-by\n";
    layOut(folder, {{u"launcher"_s, oldProgram}, {u"lib/old.so"_s, "old"}});
    // Files written by the test are not executable by default. Without the owner's execute bit the
    // old program could not be started again after a rollback.
    QFile::setPermissions(QDir(folder).filePath(u"launcher"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(put(QDir(folder).filePath(u"settings.ini"_s), "mine"));
    const QMap<QString, QByteArray> before = snapshot(folder);

    // The staging folder as the old program leaves it: the new files and the helper.
    const QString staging = stagingOf(folder);
    // LAUNCHER_UPDATE_HELPER is the path of the built helper, set by the build. The check for
    // empty bytes stops the test here rather than at a start that can't work.
    const QByteArray helperBytes = readFile(QStringLiteral(LAUNCHER_UPDATE_HELPER));
    QVERIFY(!helperBytes.isEmpty());
    layOut(staging, {{u"launcher"_s, newProgram}, {u"lib/new.so"_s, "new"}, {swapHelperName(), helperBytes}});
    for (const QString &exe : {u"launcher"_s, swapHelperName()})
        QFile::setPermissions(QDir(staging).filePath(exe),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The old program: still running when the helper starts, ended a moment later.
    QProcess old;
    // The sleep lasts longer than the test needs, so the old process is sure to be alive at the
    // check below; it is killed, not waited out.
    old.start(u"sleep"_s, {u"30"_s});
    QVERIFY(old.waitForStarted());
    QProcess helper;
    // The helper runs from inside staging and is told the program's name and the process to wait
    // for, but not the folder, which it must work out itself.
    helper.start(QDir(staging).filePath(swapHelperName()),
                 {u"--program"_s, u"launcher"_s, u"--pid"_s, QString::number(old.processId())});
    QVERIFY(helper.waitForStarted());
    // Waits for the helper's own sign of life. Without it the next check could pass merely because
    // the helper had not begun yet.
    QTRY_VERIFY(QFileInfo::exists(QDir(staging).filePath(QLatin1String(kHelperStartedName))));
    // Nothing moves while the old program runs.
    QCOMPARE(snapshot(folder, {u"update.new"_s}), before);
    old.kill();
    // On Unix a killed child keeps its process id until its parent collects it. Waiting here
    // collects it, so the helper can see that the process is gone.
    QVERIFY(old.waitForFinished());

    // A minute instead of Qt's default 30 seconds, as the helper has to swap the files and wait
    // for the new program's answer, or for its failure.
    QVERIFY(helper.waitForFinished(60000));
    // The exit code tells the outcomes apart: 0 after a swap, 1 after a rollback.
    QCOMPARE(helper.exitCode(), swapped ? 0 : 1);
    const QString startedBy = QDir(folder).filePath(u"started-by"_s);
    // The started script can outlive the helper, and the shell creates the file before echo fills
    // it. Waiting for the final newline avoids reading it half-written.
    QTRY_VERIFY(QFileInfo::exists(startedBy) && readFile(startedBy).endsWith('\n'));
    QCOMPARE(readFile(startedBy), swapped ? QByteArray("new\n") : QByteArray("old\n"));
    // The script's own trace is not part of the folder as it was before, so it has to go before
    // the snapshots are compared.
    QFile::remove(startedBy);
    const QMap<QString, QByteArray> after = snapshot(folder, {u"update.new"_s});
    if (swapped) {
        QCOMPARE(after.value(u"launcher"_s), newProgram);
        QVERIFY(after.contains(u"lib/new.so"_s));
        QVERIFY(!after.contains(u"lib/old.so"_s));
        QCOMPARE(after.value(u"settings.ini"_s), QByteArray("mine"));
        // The helper took the confirmation in, so the new program may clear the staging folder.
        QVERIFY(!QFileInfo::exists(QDir(staging).filePath(QLatin1String(kConfirmedName))));
    } else {
        QCOMPARE(after, before);
    }
    // Holds for both outcomes: neither a swap nor a rollback may leave the backup folder behind.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QLatin1String(kBackupFolderName))));
}

void TestWholeUpdate::leftovers()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Three kinds of leftovers, a finished download, a partial one ending in .part and a staging
    // folder, beside one file of the user's that must survive.
    for (const QString &f : QStringList{QString::fromLatin1(kSetupDownloadName),
                                        QString::fromLatin1(kPortableDownloadName) + u".part"_s,
                                        u"update.new/launcher"_s, u"settings.ini"_s})
        QVERIFY(put(QDir(folder).filePath(f), "x"));
    // The new program's confirmation not yet taken in by the helper: the staging folder stays.
    QVERIFY(put(QDir(stagingOf(folder)).filePath(QLatin1String(kConfirmedName)), ""));
    // False means that something had to stay. The downloads don't wait for the helper: the setup
    // file is gone after this first call although staging remains.
    QVERIFY(!removeUpdateLeftovers(folder));
    QVERIFY(QFileInfo::exists(stagingOf(folder)));
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QLatin1String(kSetupDownloadName))));
    // Does what the helper does when it takes in the confirmation, which frees the staging folder
    // for the next call.
    QVERIFY(QFile::remove(QDir(stagingOf(folder)).filePath(QLatin1String(kConfirmedName))));
    QVERIFY(removeUpdateLeftovers(folder));
    // Listing the whole folder, not just the known names, proves that the .part file and staging
    // are gone and that settings.ini is still there.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"settings.ini"_s});
}

// Sets up a QCoreApplication without a GUI, so the tests run without a display. The .moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestWholeUpdate)
#include "test_wholeupdate.moc"
