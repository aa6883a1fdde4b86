// Where the program writes what it keeps beside itself, and whether it counts as a
// package-managed install: the real services, pointed at test folders through the
// run directory.

#include "readonlyfolder.h"

#include "core/plugin.h"
#include "music/musicswitch.h"
#include "platform/qtservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// The real services with the program's folder put elsewhere.
class FolderServices : public QtServices
{
public:
    explicit FolderServices(QString runDir) : m_runDir(std::move(runDir)) {}
    QString runDirectory() override { return m_runDir; }

private:
    QString m_runDir;
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderFollowsWritability_data();
    void folderFollowsWritability();
    void packageManaged_data();
    void packageManaged();
    void installedModuleFolderIsBesideTheProgram();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dataHome;
    QByteArray m_oldDataHome;
};

void TestDataFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Reachable by the unprivileged user the read-only cases run as.
    QVERIFY(writableByAnyone(m_dir->path()));
    m_dataHome = m_dir->filePath(u"data-home"_s);
    QVERIFY(writableByAnyone(m_dataHome));
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
}

void TestDataFolder::cleanup()
{
    qputenv("XDG_DATA_HOME", m_oldDataHome);
    // Let the temporary folder remove what the read-only case left.
    const QString program = m_dir->filePath(u"program"_s);
    if (QFileInfo::exists(program))
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

void TestDataFolder::folderFollowsWritability_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable program folder: beside the program, as always") << true;
    QTest::newRow("read-only program folder: the user's data folder") << false;
}

// The music switch file, the one file the program writes beside itself at run time,
// follows the folder choice; saving and reading it back work in both cases, and the
// other folder is left alone.
void TestDataFolder::folderFollowsWritability()
{
    QFETCH(bool, writable);
    const QString program = m_dir->filePath(u"program"_s);
    QVERIFY(writable ? writableByAnyone(program) : readOnlyFolder(program));
    const QString userData = m_dataHome + u"/launcher"_s;
    const QString expected = writable ? program : userData;

    FolderServices services(program);
    QString folder, musicPath;
    bool folderWritable = false;
    int switchRead = -1;
    {
        AsUnprivileged user;
        QVERIFY(user.ok());
        folderWritable = services.runDirectoryWritable();
        folder = services.dataDirectory();
        musicPath = musicConfigPath(services);
        saveMusicSwitch(services, u"1"_s);
        switchRead = readMusicSwitch(services);
    }
    QCOMPARE(folderWritable, writable);
    QCOMPARE(folder, expected);
    QCOMPARE(QtServices::userDataDirectory(), userData);
    QCOMPARE(musicPath, expected + u"/Music configuration.ini"_s);
    QVERIFY2(QFileInfo::exists(musicPath), qPrintable(musicPath));
    QCOMPARE(switchRead, 1);
    // The write probe leaves nothing behind; nothing lands in the folder not chosen.
    QCOMPARE(entries(program), writable ? QStringList{u"Music configuration.ini"_s} : QStringList());
    if (writable)
        QVERIFY2(!QFileInfo::exists(userData),
                 "the user's data folder was made for a writable program folder");
}

void TestDataFolder::packageManaged_data()
{
    QTest::addColumn<QString>("markerFolder"); // "modules", "program" or empty: none
    QTest::addColumn<bool>("managed");
    QTest::newRow("no marker") << QString() << false;
    QTest::newRow("marker in the installed module folder") << u"modules"_s << true;
    QTest::newRow("marker beside the program only") << u"program"_s << false;
}

void TestDataFolder::packageManaged()
{
    QFETCH(QString, markerFolder);
    QFETCH(bool, managed);
    const QString bin = m_dir->filePath(u"prefix/bin"_s);
    QVERIFY(QDir().mkpath(bin));
    if (!markerFolder.isEmpty()) {
        const QString folder = markerFolder == u"modules"_s ? installedModuleFolder(bin) : bin;
        QVERIFY2(folder.startsWith(m_dir->path()), qPrintable(folder));
        QVERIFY(QDir().mkpath(folder));
        QFile f(folder + u"/packaged"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    FolderServices services(bin);
    QCOMPARE(services.packageManaged(), managed);
    // The folder is writable here (even by root): a package's files still stay the
    // package manager's, so what the program writes goes to the user's data folder.
    QVERIFY(services.runDirectoryWritable());
    QCOMPARE(services.dataDirectory(), managed ? m_dataHome + u"/launcher"_s : bin);
}

// The modules are looked for beside the program first (a build folder), then in the
// library folder of the prefix the program is installed under.
void TestDataFolder::installedModuleFolderIsBesideTheProgram()
{
    const QString folder = installedModuleFolder(u"/prefix/bin"_s);
    QVERIFY2(folder.startsWith(u"/prefix/lib"_s), qPrintable(folder));
    QVERIFY2(folder.endsWith(u"/launcher"_s), qPrintable(folder));
    QCOMPARE(moduleFolders(u"/prefix/bin"_s), (QStringList{u"/prefix/bin"_s, folder}));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "test_datafolder.moc"
