// The Windows program (launcher.exe from the portable folder) under Wine on a real X
// display, used as a person uses it: every press is a real pointer event through XTEST,
// every check reads the screen back or the files the program leaves. What a page should
// look like comes from the same main window built here (the Linux program's code) on the
// offscreen platform with the same settings.
//
// scripts/wine-e2e.sh prepares the Wine prefix (fonts, Managed=N) and the display and
// starts this driver with:
//   LAUNCHER_WINE_PORTABLE  the portable folder (launcher.exe and what it needs)
//   WINEPREFIX              the prepared prefix; its user folders are real folders
//   LAUNCHER_E2E_SHOTS      optional folder for the screen grabs
//   LAUNCHER_WINE_DIST      the packages of this version (its setup is installed and updated)
//   LAUNCHER_WINE_NEXT_DIST the packages of the next version (the update's setup and zip)
#include "testfiles.h"
#include "xscreen.h"

#include "catalogue/catalogue.h"
#include "catalogue/navstrip.h"
#include "catalogue/pages.h"
#include "core/config.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "frame/modules.h"
#include "music/settingswindow.h"
#include "pictures/videopage.h"
#include "pictures/viewers.h"
#include "platform/qtservices.h"
#include "toolkit/form.h"
#include "toolkit/interfacefont.h"
#include "toolkit/widgets.h"
#include "update/menuwindows.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qzipwriter_p.h>

#include <sodium.h>

#include <csignal>
#include <mutex>
#include <optional>

#include "endtoend.h"
#include "gatedfile.h"
#include "screenwatch.h"
#include "testserver.h"

using namespace launcher;
using namespace launcher::test;

using launcher::test::readFile;
using launcher::test::writeFile;

namespace {

// A Unix path as the Windows program names it: Wine maps the root to drive Z:.
QString winPath(const QString &unixPath)
{
    return QStringLiteral("Z:") + QString(unixPath).replace(u'/', u'\\');
}

// Windows draws text through its own rasteriser (Wine's GDI/DirectWrite on FreeType),
// so glyph edges and hinting differ from the Linux reference more than between two
// Linux platforms; a tile that is missing, moved by a few pixels or covered differs in
// far more (measured: a blank tile differs in well over half of its pixels).
constexpr double Tolerance = 0.12;

// How many pixels of an image are not the background (beyond what anti-aliasing and
// gradients of one colour leave).
qint64 inkOf(const QImage &image, QRgb background)
{
    const QImage x = image.convertToFormat(QImage::Format_RGB32);
    qint64 ink = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(background)),
                                    std::abs(qGreen(p[col]) - qGreen(background)),
                                    std::abs(qBlue(p[col]) - qBlue(background))});
            if (d > 16)
                ++ink;
        }
    }
    return ink;
}

// The longest horizontal run of the progress bar's blue in an image, below its first
// `skip` rows (where Wine's caption, blue as well, may be).
int longestBlueRun(const QImage &image, int skip)
{
    int longest = 0;
    for (int row = skip; row < image.height(); ++row) {
        int run = 0;
        for (int col = 0; col < image.width(); ++col) {
            const QColor c = image.pixelColor(col, row);
            run = c.blue() > 180 && c.red() < 120 && c.green() > 80 && c.green() < 190 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Where a window's client area starts on screen. Without a window manager Wine draws
// the frame of a framed window itself, inside the X window: equal borders left, right
// and below, the caption above.
QPoint clientOrigin(const XScreen::Window &window, QSize client)
{
    const int border = (window.rect.width() - client.width()) / 2;
    const int top = window.rect.height() - client.height() - border;
    return window.rect.topLeft() + QPoint(border, top);
}

// The first row of the downloads list's file, as the program wrote it (its paths are
// Windows paths, which the Linux reader does not take as its own).
QJsonObject firstDownloadRow(const QString &stateFile)
{
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QLatin1String("downloads"))
        .toArray()
        .first()
        .toObject();
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A picture a service could send: a JPEG of a colour no page of the program uses.
QByteArray makePicture(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 4), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

constexpr qsizetype DownloadSize = 4 * 1000 * 1000;

} // namespace

class WineEndToEndTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    XScreen m_x;
    // Wine maps and draws more slowly than a native program.
    ScreenWatch m_watch{m_x,
                        [this] { return programWindows(); },
                        {.lookMs = 300, .pollMs = 80, .grabStepMs = 200, .settleMs = 5000}};
    QProcess m_program;
    QString m_portable = qEnvironmentVariable("LAUNCHER_WINE_PORTABLE");
    QString m_prefix = qEnvironmentVariable("WINEPREFIX");
    QString m_shots = qEnvironmentVariable("LAUNCHER_E2E_SHOTS");
    QString m_programFolder; // a copy of the portable folder, named in Chinese
    QString m_configFile;
    Config m_config;
    std::unique_ptr<ReferenceServices> m_services;
    std::unique_ptr<App> m_reference;

    // The catalogue's file: its first megabyte comes slowly, the rest once the gate
    // opens. Declared before the server, which calls into it until it stops.
    GatedFile m_gated;
    // HTTPS with the tests' certificate (localhost and 127.0.0.1, signed by ca.pem), the
    // picture service, the catalogue's file and the update in one.
    TestServer m_server{TestServer::Scheme::Https};
    // The same picture service with a certificate that no CA vouches for.
    std::unique_ptr<TestServer> m_untrusted;
    QByteArray m_picture = makePicture(QColor(23, 181, 94), QSize(600, 600));
    QByteArray m_download;
    QByteArray m_newProgram;
    QByteArray m_manifest;
    QByteArray m_signature;
    QByteArray m_secretKey; // signs the manifests the update checks serve
    QByteArray m_publicKey; // checks them, and the catalogue feed
    // The catalogue feed and the installers it names, served under /install/.
    QByteArray m_feed;
    QByteArray m_feedSignature;
    QHash<QString, QByteArray> m_installFiles;
    QString m_origin;
    // The packages of the next version (LAUNCHER_WINE_NEXT_DIST), served under /update/next/,
    // and the setup of this one (LAUNCHER_WINE_DIST).
    QString m_nextDist = qEnvironmentVariable("LAUNCHER_WINE_NEXT_DIST");
    QString m_dist = qEnvironmentVariable("LAUNCHER_WINE_DIST");
    QHash<QString, QByteArray> m_nextFiles;
    std::mutex m_mutex;
    QStringList m_requests;
    bool m_failed = false;

    // The user's desktop and Downloads folders are moved to folders with Chinese names
    // (and a blank), as a Chinese user's often are.
    const QString m_desktopName = s(u"桌面 文件");
    const QString m_downloadsName = s(u"下载 文件");

    QString userName() const
    {
        // Wine names the profile after the Unix user; Public is the shared one.
        const QDir users(m_prefix + QStringLiteral("/drive_c/users"));
        QString user;
        for (const QString &entry : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry != QLatin1String("Public"))
                user = entry;
        }
        return user;
    }
    QString userFolder(const QString &name) const
    {
        return m_prefix + QStringLiteral("/drive_c/users/") + userName() + u'/' + name;
    }
    QString downloaded() const { return userFolder(m_downloadsName) + QStringLiteral("/chrome-setup.exe"); }
    QString downloadsState() const
    {
        return userFolder(QStringLiteral("AppData/Local/launcher/downloads.json"));
    }

    QStringList requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    Form *referenceMain() const { return m_reference->mainWindow(); }

    // Wine names a window's class after the program file; after an update that is the
    // renamed file.
    QList<XScreen::Window> programWindows() const
    {
        QList<XScreen::Window> all;
        const QDir folder(m_programFolder);
        for (const QString &exe : folder.entryList({QStringLiteral("*launcher.exe")}, QDir::Files))
            all << m_x.windows(exe.toLower());
        return all;
    }

    std::optional<XScreen::Window> waitForWindow(const ScreenWatch::Match &match, int timeoutMs = 20000) const
    {
        return m_watch.waitForWindow(match, timeoutMs);
    }

    std::optional<XScreen::Window> mainOnScreen(int timeoutMs = 30000) const
    {
        return m_watch.mainWindow(m_config.string(u"general.product_title"), timeoutMs);
    }

    std::optional<XScreen::Window> newWindow(const QList<XScreen::Window> &before,
                                             int timeoutMs = 20000) const
    {
        return m_watch.newWindow(before, timeoutMs);
    }

    std::optional<XScreen::Window> titled(const QString &title, int timeoutMs = 20000) const
    {
        return waitForWindow([&](const XScreen::Window &w) { return w.title == title; }, timeoutMs);
    }

    bool waitUntilGone(unsigned long id, int timeoutMs = 15000) const
    {
        return m_watch.waitUntilGone(id, timeoutMs);
    }

    QImage settledGrab(const QRect &rect) const { return m_watch.settledGrab(rect); }
    void keepShot(const QString &name, const QImage &image) const
    {
        launcher::test::keepShot(m_shots, name, image);
    }
    void keepScreen(const QString &name) const { keepShot(name, m_x.grab(QRect(QPoint(0, 0), m_x.size()))); }
    void pointerAway() { m_watch.pointerAway(); }

    QPoint screenPointOf(const XScreen::Window &main, const QWidget *control) const
    {
        return main.rect.topLeft() + rectIn(control, referenceMain()).center();
    }

    SuperBtn *referenceButton(QStringView entryName) { return catalogueButton(referenceMain(), entryName); }

    // A press on a strip entry, repeated (as a person repeats it) while the entry does not
    // show itself selected: under Wine a press that comes in the same moment as the
    // pointer's arrival is now and then taken as a move only.
    bool selectPage(const XScreen::Window &main, int k)
    {
        const NavigationStripControls strip(*referenceMain());
        QWidget *entry = strip.entries[std::size_t(k)];
        selectNavigationEntry(strip, k);
        const QRect r = rectIn(entry, referenceMain());
        const QImage selected = referenceMain()->grab(r).toImage();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            m_x.click(main.rect.topLeft() + r.center());
            pointerAway();
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 3000) {
                QTest::qWait(100);
                if (differingShare(selected, m_x.grab(r.translated(main.rect.topLeft()))) <= Tolerance) {
                    if (attempt > 1)
                        qInfo("strip entry %d took %d presses", k, attempt);
                    return true;
                }
            }
        }
        return false;
    }

    // Runs a Windows console program of the prefix (reg.exe) and returns what it printed.
    QByteArray wineTool(const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("wine"), arguments);
        tool.waitForFinished(60000);
        return tool.readAll();
    }

    // Serves `manifest`, signed with this run's key.
    void publishManifest(const QByteArray &manifest)
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(
            signature, nullptr, reinterpret_cast<const unsigned char *>(manifest.constData()),
            quint64(manifest.size()), reinterpret_cast<const unsigned char *>(m_secretKey.constData()));
        std::lock_guard lock(m_mutex);
        m_manifest = manifest;
        m_signature = QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES).toBase64();
    }

    // A manifest of version 1.0.2 naming the next version's program file, setup and zip
    // (`zip` replaces the zip's name, for a package made in the test).
    QByteArray nextManifest(const QString &zip = {})
    {
        const QString zipName = zip.isEmpty() ? nextName(QStringLiteral(".zip")) : zip;
        const auto package = [&](const QString &name) -> QByteArray {
            std::lock_guard lock(m_mutex);
            const QByteArray &bytes = m_nextFiles[name];
            return "{\"url\": \"https://" + m_origin.toUtf8() + "/update/next/" + name.toUtf8() +
                   "\", \"size\": " + QByteArray::number(bytes.size()) + ", \"sha256\": \"" + sha256(bytes) +
                   "\"}";
        };
        const QByteArray program = package(QStringLiteral("launcher.exe"));
        // The program file's members at the top, as older programs read them.
        return "{\"version\": \"1.0.2\", \"text\": \"" + s(u"整体更新").toUtf8() + "\", " +
               program.mid(1, program.size() - 2) +
               ", \"installer\": " + package(nextName(QStringLiteral("-setup.exe"))) +
               ", \"portable\": " + package(zipName) + "}";
    }

    // The next version's package of that ending, as its file is named in its folder.
    QString nextName(const QString &ending) const
    {
        const QStringList found =
            QDir(m_nextDist).entryList({QStringLiteral("launcher-*") + ending}, QDir::Files, QDir::Name);
        return found.isEmpty() ? QString() : found.first();
    }

    QString nextPortable() const
    {
        return QDir(m_nextDist).filePath(nextName(QStringLiteral(".zip")).chopped(4));
    }

    // A portable folder copied to `to`.
    void copyFolder(const QString &from, const QString &to)
    {
        QDir(to).removeRecursively();
        QDirIterator files(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString f = files.next();
            const QString target = to + u'/' + QDir(from).relativeFilePath(f);
            QDir().mkpath(QFileInfo(target).path());
            QVERIFY2(QFile::copy(f, target), qPrintable(f));
        }
    }

    // Each file under `folder` and its SHA-256, by relative name, leaving out `skip`.
    static QMap<QString, QByteArray> digests(const QString &folder, const QStringList &skip = {})
    {
        QMap<QString, QByteArray> all;
        QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString relative = QDir(folder).relativeFilePath(f);
            if (!skip.contains(relative) && !skip.contains(relative.section(u'/', 0, 0)))
                all.insert(relative, sha256(readFile(f)));
        }
        return all;
    }

    // Opens 菜单 → 更新 in the running program and waits until it has ended for the update;
    // with a name, keeps a grab of the update window and of the screen after.
    void updateThroughTheMenu(const QString &shot = {})
    {
        const auto main = mainOnScreen(60000);
        QVERIFY2(main, "the main window did not appear");
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::menu)));
        const auto menu = newWindow(before);
        QVERIFY2(menu, "the menu did not open");
        auto *item = m_reference->menuWindow()->get(menuWindowIds::update);
        m_x.click(menu->rect.topLeft() + rectIn(item, m_reference->menuWindow()).center());
        pointerAway();
        const auto window = titled(s(u"更新检查"));
        QVERIFY2(window, "the update window did not open");
        if (!shot.isEmpty())
            keepShot(shot, settledGrab(window->rect));
        // The old program ends by itself once the update has its file; on a quick machine it
        // may already have ended here, and waitForFinished answers false for a finished process.
        const bool ended = m_program.state() == QProcess::NotRunning || m_program.waitForFinished(120000);
        if (!shot.isEmpty())
            keepScreen(shot + QStringLiteral("-after"));
        QVERIFY2(ended, "the program did not end for the update");
    }

    // The program's main window, drawn by a program of this folder (Wine names the window's
    // class after the program file).
    std::optional<XScreen::Window> programMainWindow(int timeoutMs = 90000) const
    {
        return waitForWindow([](const XScreen::Window &w) { return w.rect.size() == QSize(950, 650); },
                             timeoutMs);
    }

    // Ends every launcher.exe of the Wine session (copies the tests did not start themselves).
    void endEveryCopy()
    {
        endProgram();
        for (const QString &exe : {QStringLiteral("launcher.exe"), s(u"已更新_launcher.exe")})
            wineTool({QStringLiteral("taskkill"), QStringLiteral("/f"), QStringLiteral("/im"), exe});
        QTRY_VERIFY_WITH_TIMEOUT(programWindows().isEmpty(), 20000);
    }

    void startProgram(const QString &exe = QStringLiteral("launcher.exe"))
    {
        m_program.setProgram(QStringLiteral("wine"));
        m_program.setArguments(
            {QDir(m_programFolder).filePath(exe), QStringLiteral("--config"), winPath(m_configFile)});
        m_program.setWorkingDirectory(m_programFolder);
        m_program.setStandardOutputFile(m_dir.filePath(QStringLiteral("program.out")), QIODevice::Append);
        m_program.setStandardErrorFile(m_dir.filePath(QStringLiteral("program.err")), QIODevice::Append);
        m_program.start();
        QVERIFY(m_program.waitForStarted());
    }

    // The program this test started ends; copies started by the update script end with
    // the prefix's Wine server (scripts/wine-e2e.sh stops it).
    void endProgram()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }

    // An installer made here with the sample scripts (tests/wine/installers), served as
    // /install/<name>; its bytes.
    QByteArray makeInstaller(const QString &name, const QStringList &tool, const QStringList &arguments)
    {
        const QString out = m_dir.filePath(QStringLiteral("installers/") + name);
        QDir().mkpath(QFileInfo(out).path());
        QProcess build;
        build.setProcessChannelMode(QProcess::MergedChannels);
        build.setWorkingDirectory(QStringLiteral(LAUNCHER_WINE_INSTALLERS));
        build.start(tool.first(), tool.mid(1) + arguments);
        build.waitForFinished(120000);
        if (build.exitStatus() != QProcess::NormalExit || build.exitCode() != 0)
            qWarning("%s", build.readAll().constData());
        QByteArray bytes = readFile(out);
        std::lock_guard lock(m_mutex);
        m_installFiles.insert(name, bytes);
        return bytes;
    }
    QByteArray makeNsis(const QString &name, const QString &version, const QString &product,
                        const QString &key, int exitCode = 0)
    {
        QStringList defines{QStringLiteral("-V2"), QStringLiteral("-DVERSION=") + version,
                            QStringLiteral("-DPRODUCT=") + product, QStringLiteral("-DKEY=") + key,
                            QStringLiteral("-DOUTFILE=") +
                                m_dir.filePath(QStringLiteral("installers/") + name)};
        if (exitCode != 0)
            defines << QStringLiteral("-DEXIT_CODE=") + QString::number(exitCode);
        return makeInstaller(name, {QStringLiteral("makensis")},
                             defines + QStringList{QStringLiteral("sample-setup.nsi")});
    }

    // A catalogue record of the feed for an installer served here.
    QJsonObject installRecord(const QString &file, const QByteArray &bytes, const QString &version,
                              const QString &type) const
    {
        QJsonObject o;
        o.insert(QStringLiteral("kind"), QStringLiteral("download"));
        o.insert(QStringLiteral("url"),
                 QString(QStringLiteral("https://") + m_origin + QStringLiteral("/install/") + file));
        o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256(bytes)));
        o.insert(QStringLiteral("size"), double(bytes.size()));
        o.insert(QStringLiteral("version"), version);
        o.insert(QStringLiteral("installer_type"), type);
        return o;
    }

    // Serves a feed of that sequence with these records, signed with this run's key.
    void publishFeed(int sequence, const QJsonObject &entries)
    {
        QJsonObject feed;
        feed.insert(QStringLiteral("sequence"), sequence);
        feed.insert(QStringLiteral("entries"), entries);
        const QByteArray bytes = QJsonDocument(feed).toJson(QJsonDocument::Compact);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                             quint64(bytes.size()),
                             reinterpret_cast<const unsigned char *>(m_secretKey.constData()));
        std::lock_guard lock(m_mutex);
        m_feed = bytes;
        m_feedSignature = QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES).toBase64();
    }

    // A value of the registry as reg.exe prints it; empty when the key or value is missing.
    QString registryValue(const QString &key, const QString &name, const QString &view = {})
    {
        QStringList arguments{QStringLiteral("reg"), QStringLiteral("query"), key, QStringLiteral("/v"),
                              name};
        if (!view.isEmpty())
            arguments << view;
        const QString out = QString::fromLocal8Bit(wineTool(arguments));
        const QRegularExpression line(QStringLiteral("\\s%1\\s+REG_SZ\\s+(\\S[^\\r\\n]*)").arg(name));
        return line.match(out).captured(1).trimmed();
    }

    // How many pixels of the entry's tile, in its top right corner where the installed
    // mark sits, are of the mark's colour (white: installed, orange: a newer version):
    // a strip inside the drawn square, clear of its rounded corner, all green without a mark.
    int markPixels(const XScreen::Window &main, QStringView entry, QColor colour) const
    {
        const SuperBtn *button = catalogueButton(referenceMain(), entry);
        const QRect tile = rectIn(button, referenceMain());
        const int side = qMin(button->iconSize().width(), button->iconSize().height());
        const int inset = side * 6 / 100;
        const int right = tile.left() + (tile.width() - side) / 2 + side - inset - 1;
        const int top = tile.top() + (tile.height() - side) / 2 + inset;
        const QRect corner(right - 34, top + 1, 20, 8);
        const QImage grab =
            m_x.grab(corner.translated(main.rect.topLeft())).convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < grab.height(); ++y) {
            for (int x = 0; x < grab.width(); ++x) {
                const QColor c = grab.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) <= 16 && std::abs(c.green() - colour.green()) <= 16 &&
                    std::abs(c.blue() - colour.blue()) <= 16)
                    ++count;
            }
        }
        return count;
    }

    // Pixels of the list's failure text (its red) in a grab of the list.
    static int redTextPixels(const QImage &image)
    {
        int count = 0;
        const QImage x = image.convertToFormat(QImage::Format_RGB32);
        for (int row = 0; row < x.height(); ++row) {
            for (int col = 0; col < x.width(); ++col) {
                const QColor c = x.pixelColor(col, row);
                count += c.red() > 150 && c.green() < 100 && c.blue() < 100 ? 1 : 0;
            }
        }
        return count;
    }

    // The status of the downloads list's row of the entry in its file ("complete", ...).
    QString downloadStatus(const QString &key) const
    {
        QFile file(downloadsState());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonArray rows =
            QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("downloads")).toArray();
        for (const QJsonValue &row : rows) {
            if (row.toObject().value(QLatin1String("key")).toString() == key)
                return row.toObject().value(QLatin1String("status")).toString();
        }
        return {};
    }

    // Presses the entry's tile until the downloads list shows, and waits until its file
    // has come and been checked; the list then offers 安装 with the keyboard's focus.
    std::optional<XScreen::Window> downloadThroughTheTile(const XScreen::Window &main, const QString &entry)
    {
        std::optional<XScreen::Window> list;
        for (int attempt = 0; attempt < 3 && downloadStatus(entry).isEmpty(); ++attempt) {
            m_x.click(screenPointOf(main, referenceButton(entry)));
            pointerAway();
            list = titled(s(u"下载列表"), 10000);
            if (QTest::qWaitFor([&] { return !downloadStatus(entry).isEmpty(); }, 10000))
                break;
        }
        if (!list)
            list = titled(s(u"下载列表"), 10000);
        if (!QTest::qWaitFor([&] { return downloadStatus(entry) == QLatin1String("complete"); }, 60000))
            return std::nullopt;
        return list;
    }

    // Presses the focused 安装 of the list: a click on the list's caption makes it the
    // active window without moving its focus, then the space bar.
    void pressInstall(const XScreen::Window &list)
    {
        m_x.click(list.rect.topLeft() + QPoint(list.rect.width() / 2, 6));
        m_x.key(QStringLiteral("space"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run under an X server (scripts/wine-e2e.sh)");
        QVERIFY2(m_x.open(QString()), "no X display with the XTEST extension");
        QVERIFY2(QFileInfo::exists(m_portable + QStringLiteral("/launcher.exe")),
                 "LAUNCHER_WINE_PORTABLE names no folder with launcher.exe");
        QVERIFY2(QFileInfo::exists(m_prefix + QStringLiteral("/drive_c/users")),
                 "WINEPREFIX is no prepared prefix");
        QVERIFY(sodium_init() >= 0);

        // The program runs from a folder whose name is Chinese, as a user's may be.
        m_programFolder = m_dir.filePath(s(u"软件助手 程序"));
        QVERIFY(QDir().mkpath(m_programFolder));
        QDirIterator files(m_portable, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to = m_programFolder + u'/' + QDir(m_portable).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            QVERIFY2(QFile::copy(from, to), qPrintable(from));
        }

        // What the user's folders held from an earlier run goes.
        for (const QString &folder :
             {m_desktopName, m_downloadsName, QStringLiteral("AppData/Local/launcher")}) {
            QDir(userFolder(folder)).removeRecursively();
            QVERIFY(QDir().mkpath(userFolder(folder)));
        }
        // The shell's known folders read these values.
        const QList<std::pair<QString, QString>> moved{
            {QStringLiteral("Desktop"), m_desktopName},
            {QStringLiteral("{374DE290-123F-4565-9164-39C4925E467B}"), m_downloadsName}};
        for (const auto &[value, folder] : moved) {
            for (const char *key : {"User Shell Folders", "Shell Folders"})
                wineTool({QStringLiteral("reg"), QStringLiteral("add"),
                          QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\") +
                              QLatin1String(key),
                          QStringLiteral("/v"), value, QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                          QStringLiteral("/d"), QStringLiteral("C:\\users\\") + userName() + u'\\' + folder,
                          QStringLiteral("/f")});
        }
        for (const char *feature : {"FEATURE_BROWSER_EMULATION", "FEATURE_GPU_RENDERING"})
            wineTool({QStringLiteral("reg"), QStringLiteral("delete"),
                      QStringLiteral("HKCU\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\") +
                          QLatin1String(feature),
                      QStringLiteral("/f")});

        // The servers' content.
        m_download.resize(DownloadSize);
        QRandomGenerator(17).fillRange(reinterpret_cast<quint32 *>(m_download.data()), m_download.size() / 4);
        // The new program: the same program with bytes after its image (Windows loads
        // it alike), so the started copy is told apart from the old one by its bytes.
        m_newProgram = readFile(m_portable + QStringLiteral("/launcher.exe")) + QByteArray("\0new-build", 10);

        httplib::Server &server = m_server.server();
        server.Get("/api/mao.php", [this](const httplib::Request &, httplib::Response &res) {
            {
                std::lock_guard lock(m_mutex);
                m_requests << QStringLiteral("picture");
            }
            res.set_content(m_picture.constData(), size_t(m_picture.size()), "image/jpeg");
        });
        m_gated.serve(server, "/chrome-setup.exe", m_download);
        server.Get("/update/manifest.json", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            res.set_content(m_manifest.constData(), size_t(m_manifest.size()), "application/json");
        });
        server.Get("/update/manifest.json.sig", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            res.set_content(m_signature.constData(), size_t(m_signature.size()), "text/plain");
        });
        server.Get(R"(/update/next/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            const QString name = QString::fromStdString(req.matches[1]);
            if (!m_nextFiles.contains(name)) {
                res.status = 404;
                return;
            }
            m_requests << QStringLiteral("next:") + name;
            const QByteArray &bytes = m_nextFiles[name];
            res.set_content(bytes.constData(), size_t(bytes.size()), "application/octet-stream");
        });
        server.Get("/catalogue/feed.json", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            m_requests << QStringLiteral("feed");
            res.set_content(m_feed.constData(), size_t(m_feed.size()), "application/json");
        });
        server.Get("/catalogue/feed.json.sig", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            res.set_content(m_feedSignature.constData(), size_t(m_feedSignature.size()), "text/plain");
        });
        server.Get(R"(/install/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            const QString name = QString::fromStdString(req.matches[1]);
            if (!m_installFiles.contains(name)) {
                res.status = 404;
                return;
            }
            const QByteArray &bytes = m_installFiles[name];
            res.set_content(bytes.constData(), size_t(bytes.size()), "application/octet-stream");
        });
        server.Get("/update/launcher-new.exe", [this](const httplib::Request &, httplib::Response &res) {
            {
                std::lock_guard lock(m_mutex);
                m_requests << QStringLiteral("update");
            }
            res.set_content(m_newProgram.constData(), size_t(m_newProgram.size()),
                            "application/octet-stream");
        });
        // The next version's packages, when the run has them.
        if (!m_nextDist.isEmpty()) {
            m_nextFiles.insert(QStringLiteral("launcher.exe"),
                               readFile(nextPortable() + QStringLiteral("/launcher.exe")));
            for (const QString &ending : {QStringLiteral(".zip"), QStringLiteral("-setup.exe")})
                m_nextFiles.insert(nextName(ending), readFile(QDir(m_nextDist).filePath(nextName(ending))));
        }
        QVERIFY(m_server.valid());
        QVERIFY(m_server.start());
        // Schannel under Wine checks a certificate's names only as DNS names: the tests'
        // certificate names localhost as well as 127.0.0.1.
        const QByteArray origin = "localhost:" + QByteArray::number(m_server.port());

        const QString selfCert = m_dir.filePath(QStringLiteral("self.pem"));
        const QString selfKey = m_dir.filePath(QStringLiteral("self.key"));
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                                    QStringLiteral("-keyout"), selfKey, QStringLiteral("-out"), selfCert,
                                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                    QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                                    QStringLiteral("subjectAltName=DNS:localhost")}),
                 0);
        m_untrusted = std::make_unique<TestServer>(selfCert.toStdString(), selfKey.toStdString());
        m_untrusted->server().Get(".*", [this](const httplib::Request &, httplib::Response &res) {
            {
                std::lock_guard lock(m_mutex);
                m_requests << QStringLiteral("untrusted");
            }
            res.set_content(m_picture.constData(), size_t(m_picture.size()), "image/jpeg");
        });
        QVERIFY(m_untrusted->valid());
        QVERIFY(m_untrusted->start());
        const QByteArray untrustedOrigin = "localhost:" + QByteArray::number(m_untrusted->port());

        // A signed update manifest, with a key made for this run.
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        m_manifest = "{\"url\": \"https://" + origin + "/update/launcher-new.exe\", \"text\": \"" +
                     s(u"修复已知问题").toUtf8() +
                     "\", \"size\": " + QByteArray::number(m_newProgram.size()) + ", \"sha256\": \"" +
                     sha256(m_newProgram) + "\", \"version\": \"99.0.0\"}";
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char *>(m_manifest.constData()),
                             quint64(m_manifest.size()), sk);
        m_signature = QByteArray(reinterpret_cast<const char *>(signature), crypto_sign_BYTES).toBase64();
        m_secretKey = QByteArray(reinterpret_cast<const char *>(sk), crypto_sign_SECRETKEYBYTES);
        m_origin = QString::fromLatin1(origin);
        const QByteArray publicKey =
            QByteArray(reinterpret_cast<const char *>(pk), crypto_sign_PUBLICKEYBYTES).toBase64();
        m_publicKey = publicKey;

        // The user's file points every service at the local server; downloads go to the
        // user's Downloads folder (no download_folder).
        m_configFile = m_dir.filePath(QStringLiteral("launcher.toml"));
        QFile file(m_configFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray caFile =
            winPath(QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/ca.pem")).toUtf8().replace("\\", "\\\\");
        file.write("[general]\nslogan_url = \"\"\n"
                   "[http]\nca_file = \"" +
                   caFile + "\"\n[api]\nhost_a = \"" + origin + "\"\nhost_b = \"" + untrustedOrigin +
                   "\"\n[update]\nmanifest_url = \"https://" + origin +
                   "/update/manifest.json\"\npublic_key = \"" + publicKey +
                   "\"\n[music]\nsongs = [\"https://" + origin +
                   "/music/1.html\"]\n[catalogue]\n\"谷歌浏览器\" = \"https://" + origin +
                   "/chrome-setup.exe\"\n[catalogue.kind]\n\"谷歌浏览器\" = \"download\"\n");
        file.close();

        // The reference reads the same file; only its Windows path differs.
        QStringList errors;
        m_config = Config::load(m_configFile, &errors);
        m_services = std::make_unique<ReferenceServices>(m_config);
        m_reference = std::make_unique<App>(*m_services, m_config);
        QVERIFY(startReference(*m_reference));

        startProgram();
    }

    void cleanupTestCase()
    {
        m_gated.openGate();
        endProgram();
        m_server.stop();
        if (m_untrusted)
            m_untrusted->stop();
        m_reference.reset();
        // What the program and Wine said: kept with the grabs, or shown after a failure.
        const QString said = m_dir.filePath(QStringLiteral("program.err"));
        if (!m_shots.isEmpty())
            QFile::copy(said, m_shots + QStringLiteral("/program.err"));
        else if (m_failed)
            qWarning("the program's standard error:\n%s", readFile(said).right(4000).constData());
    }

    // A check that failed may leave a window open that takes the next check's presses:
    // the next one starts from a program started afresh.
    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        m_failed = true;
        keepScreen(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()));
        endProgram();
        startProgram();
        mainOnScreen(60000);
    }

    void mainWindowCentred()
    {
        const auto main = mainOnScreen(60000);
        if (!main)
            keepScreen(QStringLiteral("failed-start"));
        QVERIFY2(main, "the main window did not appear");
        QCOMPARE(main->rect.topLeft(), centredOn(m_x.size(), QSize(950, 650)));
        pointerAway();
        keepShot(QStringLiteral("main"), settledGrab(main->rect));
    }

    void cataloguePage_data()
    {
        QTest::addColumn<int>("page");
        for (int k = CataloguePageCount - 1; k >= 0; --k)
            QTest::addRow("%d %s", k, qPrintable(s(navigationEntries[std::size_t(k)].caption))) << k;
    }

    // Every entry's tile paints at its designed place after a press on the page's strip
    // entry, compared with the Linux program's drawing of the same page.
    void cataloguePage()
    {
        QFETCH(int, page);
        const auto main = mainOnScreen();
        QVERIFY(main);
        QVERIFY2(selectPage(*main, page),
                 "the strip entry does not show itself selected after three presses");
        const QImage screen = settledGrab(main->rect);
        keepShot(QStringLiteral("page%1").arg(page, 2, 10, QLatin1Char('0')), screen);
        const QImage expected = referenceMain()->grab().toImage();
        keepShot(QStringLiteral("reference-page%1").arg(page, 2, 10, QLatin1Char('0')), expected);

        QStringList faults;
        int checked = 0;
        double worst = 0;
        for (const CatalogueEntry &entry : catalogueEntries()) {
            if (entry.page != page)
                continue;
            const QRect r = rectIn(referenceMain()->get(catalogueButtonId(entry)), referenceMain());
            const double share = differingShare(expected.copy(r), screen.copy(r));
            worst = std::max(worst, share);
            // The faint placeholder tiles ("待添加") differ little from an empty page in the
            // measure above: what is drawn at all (pixels apart from the page's background)
            // must be there in about the same amount.
            const QRgb background = expected.pixel(r.topLeft() - QPoint(2, 2));
            const qint64 designed = inkOf(expected.copy(r), background);
            const qint64 drawn = inkOf(screen.copy(r), background);
            if (designed == 0 || drawn < designed / 2 || drawn > designed * 2)
                faults << QStringLiteral("%1 at %2,%3: %4 pixels drawn on screen, %5 designed")
                              .arg(s(entry.name))
                              .arg(r.x())
                              .arg(r.y())
                              .arg(drawn)
                              .arg(designed);
            ++checked;
            if (share > Tolerance)
                faults << QStringLiteral("%1 at %2,%3 differs on screen in %4% of its pixels")
                              .arg(s(entry.name))
                              .arg(r.x())
                              .arg(r.y())
                              .arg(int(share * 100));
        }
        QVERIFY(checked > 0);
        qInfo("%d tiles; the most differing one in %.1f%% of its pixels", checked, worst * 100);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A picture tool fetches from the HTTPS picture service (trusted through the test CA)
    // and 下载图片 writes the bytes as sent to the user's desktop.
    void pictureViewerSavesToDesktop()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        const CatalogueEntry *entry = findCatalogueEntry(u"澜茉汀图片");
        QVERIFY(entry);
        QVERIFY(selectPage(*main, entry->page));
        QTest::qWait(200);
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceButton(u"澜茉汀图片")));
        pointerAway();
        const auto viewer = newWindow(before);
        QVERIFY2(viewer, "no picture window opened");
        const ViewerDefinition &definition = viewerTable().at(0);
        const QPoint origin = clientOrigin(*viewer, viewerFormDesign(definition).size);
        // The picture shows: its colour fills the middle of the picture box.
        const QPoint middle = origin + definition.picture.center();
        QColor seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            seen = m_x.grab(QRect(middle, QSize(1, 1))).pixelColor(0, 0);
            if (std::abs(seen.red() - 23) < 20 && std::abs(seen.green() - 181) < 20 &&
                std::abs(seen.blue() - 94) < 20)
                break;
            QTest::qWait(200);
        }
        keepShot(QStringLiteral("tool-picture"), settledGrab(viewer->rect));
        QVERIFY2(requests().contains(QStringLiteral("picture")), "the picture service was not asked");
        QVERIFY2(std::abs(seen.green() - 181) < 20 && std::abs(seen.red() - 23) < 20,
                 qPrintable(QStringLiteral("the picture is not shown; the middle is %1").arg(seen.name())));

        m_x.click(origin + definition.save.center());
        // N设计师图片.jpg, N from 1 to 1000.
        const QDir desktop(userFolder(m_desktopName));
        const QStringList pattern{s(u"*设计师图片.jpg")};
        QTRY_COMPARE_WITH_TIMEOUT(desktop.entryList(pattern, QDir::Files).size(), 1, 10000);
        const QString saved = desktop.filePath(desktop.entryList(pattern, QDir::Files).first());
        QVERIFY2(QRegularExpression(s(u"/([1-9][0-9]{0,2}|1000)设计师图片\\.jpg$")).match(saved).hasMatch(),
                 qPrintable(saved));
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(saved).size(), m_picture.size(), 10000);
        QCOMPARE(sha256(readFile(saved)), sha256(m_picture));

        m_x.click(origin + definition.close.center());
        QVERIFY2(waitUntilGone(viewer->id), "the picture window did not close");
    }

    // A picture service whose certificate no trusted CA signed gets no request: the
    // connection ends in the handshake, and the tool shows no picture.
    void untrustedServiceShowsNothing()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        const CatalogueEntry *entry = findCatalogueEntry(u"早晚安图");
        QVERIFY(entry);
        QVERIFY(selectPage(*main, entry->page));
        QTest::qWait(200);
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceButton(u"早晚安图")));
        pointerAway();
        const auto viewer = newWindow(before);
        QVERIFY2(viewer, "no picture window opened");
        const ViewerDefinition &definition = viewerTable().at(15);
        const QPoint origin = clientOrigin(*viewer, viewerFormDesign(definition).size);
        QTest::qWait(4000);
        const QImage shot = settledGrab(viewer->rect);
        keepShot(QStringLiteral("tool-picture-untrusted"), shot);
        const QColor middle = shot.pixelColor(origin - viewer->rect.topLeft() + definition.picture.center());
        m_x.click(origin + definition.close.center());
        QVERIFY2(waitUntilGone(viewer->id), "the picture window did not close");
        QVERIFY2(!requests().contains(QStringLiteral("untrusted")),
                 "the program sent a request to an untrusted server");
        QVERIFY2(std::abs(middle.green() - 181) > 40 || std::abs(middle.red() - 23) > 40,
                 "a picture from an untrusted server is shown");
    }

    // The video page names the program under Internet Explorer's feature keys of the user.
    void videoPageWritesFeatureValues()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        const CatalogueEntry *entry = findCatalogueEntry(u"未完成可下载");
        QVERIFY(entry);
        QVERIFY(selectPage(*main, entry->page));
        QTest::qWait(200);
        const QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceButton(u"未完成可下载")));
        pointerAway();
        const auto page = newWindow(before);
        QVERIFY2(page, "the video page did not open");
        keepShot(QStringLiteral("tool-videopage"), settledGrab(page->rect));
        const QString key =
            QStringLiteral("HKCU\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\");
        const QRegularExpression browser(QStringLiteral("launcher\\.exe\\s+REG_DWORD\\s+0x2af9\\b"));
        const QRegularExpression gpu(QStringLiteral("launcher\\.exe\\s+REG_DWORD\\s+0x1\\b"));
        const QByteArray emulation = wineTool({QStringLiteral("reg"), QStringLiteral("query"),
                                               key + QStringLiteral("FEATURE_BROWSER_EMULATION")});
        const QByteArray rendering = wineTool(
            {QStringLiteral("reg"), QStringLiteral("query"), key + QStringLiteral("FEATURE_GPU_RENDERING")});
        QVERIFY2(browser.match(QString::fromLocal8Bit(emulation)).hasMatch(), emulation.constData());
        QVERIFY2(gpu.match(QString::fromLocal8Bit(rendering)).hasMatch(), rendering.constData());
        // 关闭 under the page.
        m_x.click(clientOrigin(*page, videoPageFormDesign().size) + QPoint(350, 788));
        QVERIFY2(waitUntilGone(page->id), "the video page did not close");
    }

    // 更换音乐, 关闭音乐 and 开启音乐 in the settings window write the switch file beside the program,
    // byte for byte as the profile functions write it.
    void settingsWriteTheMusicSwitch()
    {
        auto main = mainOnScreen();
        QVERIFY(main);
        QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::menu)));
        const auto menu = newWindow(before);
        QVERIFY2(menu, "the menu did not open");
        QVERIFY(m_reference->menuWindow());
        auto *item = m_reference->menuWindow()->get(menuWindowIds::settings);
        before = programWindows();
        m_x.click(menu->rect.topLeft() + rectIn(item, m_reference->menuWindow()).center());
        pointerAway();
        const auto settings = titled(s(u"设置"));
        QVERIFY2(settings, "the settings window did not open");
        keepShot(QStringLiteral("menu-settings"), settledGrab(settings->rect));

        m_reference->openWindow(MenuEntry::Settings);
        Form *reference = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<Form *>(w);
            if (form && form->windowTitle() == s(u"设置") && form->isVisible())
                reference = form;
        }
        QVERIFY(reference);
        const auto pointOf = [&](const QWidget *control) {
            return settings->rect.topLeft() + rectIn(control, reference).center();
        };
        const QPoint change = pointOf(reference->get(settingsIds::changeSong));
        const QPoint off = pointOf(reference->get(settingsIds::musicOff));
        const QPoint on = pointOf(reference->get(settingsIds::musicOn));
        const QPoint close = pointOf(reference->get(settingsIds::close));
        reference->destroyWindow();
        if (!referenceMain()->isVisible())
            referenceMain()->show();

        const QString switchFile = m_programFolder + QStringLiteral("/Music configuration.ini");
        // Without the file only 更换音乐 and 复制音乐 are offered; 更换音乐 turns music on.
        QVERIFY(!QFileInfo::exists(switchFile));
        m_x.click(change);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(switchFile),
                                  QByteArray("[Music configuration]\r\nconfiguration=1\r\n"), 10000);
        m_x.click(off);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(switchFile),
                                  QByteArray("[Music configuration]\r\nconfiguration=0\r\n"), 10000);
        m_x.click(on);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(switchFile),
                                  QByteArray("[Music configuration]\r\nconfiguration=1\r\n"), 10000);
        // Hidden, as the program makes it.
        const QByteArray attributes = wineTool(
            {QStringLiteral("cmd"), QStringLiteral("/c"), QStringLiteral("attrib"), winPath(switchFile)});
        // attrib prints the attribute letters, then the file's name.
        QVERIFY2(attributes.left(attributes.indexOf("Z:\\")).contains('H'), attributes.constData());
        keepShot(QStringLiteral("menu-settings-after"), settledGrab(settings->rect));
        m_x.click(close);
        QVERIFY2(waitUntilGone(settings->id), "the settings window did not close");
        QVERIFY(mainOnScreen());
    }

    // A catalogue download into the user's Downloads folder, the program killed in the
    // middle of it and started again: it continues from its partial data.
    void downloadResumesAfterKill()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        QVERIFY(selectPage(*main, 0));
        QTest::qWait(200);
        std::optional<XScreen::Window> list;
        for (int attempt = 0; attempt < 3 && !list; ++attempt) {
            m_x.click(screenPointOf(*main, referenceButton(u"谷歌浏览器")));
            pointerAway();
            list = titled(s(u"下载列表"), 10000);
        }
        QVERIFY2(list, "no downloads list after the press");
        const QString part = downloaded() + QStringLiteral(".part");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() >= 256 * 1024 &&
                                     QFileInfo::exists(part + QStringLiteral(".state")),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(firstDownloadRow(downloadsState()).value(QLatin1String("status")) ==
                                     QLatin1String("unfinished"),
                                 10000);
        // The server holds the rest back once a quarter has come; the row's bar follows with
        // the list's next look at the download, which may come after the state file is written.
        QImage running;
        int shown = 0;
        QElapsedTimer clock;
        clock.start();
        do {
            running = settledGrab(list->rect);
            shown = longestBlueRun(running, 30);
        } while (shown == 0 && clock.elapsed() < 10000);
        keepShot(QStringLiteral("downloads-running"), running);
        // At most a quarter has come: the bar shows part of the row.
        QVERIFY2(shown > 0 && shown < (running.width() - 60) / 2,
                 qPrintable(QStringLiteral("the running row's bar is %1 px").arg(shown)));

        m_program.kill();
        QVERIFY(m_program.waitForFinished(10000));
        QVERIFY(waitUntilGone(main->id));
        QVERIFY(!QFileInfo::exists(downloaded()));
        const qsizetype requestsBefore = m_gated.ranges().size();

        startProgram();
        QVERIFY2(mainOnScreen(60000), "the main window did not appear after the restart");
        const auto back = titled(s(u"下载列表"), 30000);
        QVERIFY2(back, "the downloads list did not come back");
        QTRY_VERIFY_WITH_TIMEOUT(m_gated.ranges().size() > requestsBefore, 30000);
        const QStringList after = m_gated.ranges().mid(requestsBefore);
        QVERIFY2(GatedFile::asksForTheRest(after),
                 qPrintable(QStringLiteral("no ranged request after the restart: ") + after.join(u" | ")));
        m_gated.openGate();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(downloaded()).size() == m_download.size(), 60000);
        QCOMPARE(sha256(readFile(downloaded())), sha256(m_download));
        QTRY_COMPARE_WITH_TIMEOUT(
            firstDownloadRow(downloadsState()).value(QLatin1String("status")).toString(),
            QStringLiteral("complete"), 10000);
        QCOMPARE(QDir(userFolder(m_downloadsName)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("chrome-setup.exe")});
        pointerAway();
        // The finished row, as the user sees it: its bar full across the row.
        const QImage shot = settledGrab(back->rect);
        keepShot(QStringLiteral("downloads-finished"), shot);
        const int bar = longestBlueRun(shot, 30);
        QVERIFY2(bar >= (shot.width() - 60) * 9 / 10,
                 qPrintable(
                     QStringLiteral("the row's bar is %1 px of a %2 px window").arg(bar).arg(shot.width())));
        m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        waitUntilGone(back->id, 5000);
    }

    // launcher-get.exe beside the program takes a file name as typed, in Chinese too (the
    // ANSI code page a plain main() gets cannot carry it), and writes the file under it.
    void commandLineToolTakesChineseNames()
    {
        const QString folder = m_dir.filePath(s(u"命令行 下载"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + s(u"/图片 一.jpg");
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SSL_CERT_FILE"),
                           winPath(QStringLiteral(LAUNCHER_TEST_FIXTURES "/tls/ca.pem")));
        tool.setProcessEnvironment(environment);
        tool.setWorkingDirectory(m_programFolder);
        tool.setStandardOutputFile(m_dir.filePath(QStringLiteral("launcher-get.out")));
        tool.setStandardErrorFile(m_dir.filePath(QStringLiteral("launcher-get.err")));
        tool.start(QStringLiteral("wine"),
                   {QDir(m_programFolder).filePath(QStringLiteral("launcher-get.exe")),
                    QStringLiteral("https://localhost:%1/api/mao.php").arg(m_server.port()),
                    QStringLiteral("-o"), winPath(target)});
        QVERIFY(tool.waitForFinished(120000));
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
                 readFile(m_dir.filePath(QStringLiteral("launcher-get.err"))).constData());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{s(u"图片 一.jpg")});
        QCOMPARE(sha256(readFile(target)), sha256(m_picture));
    }

    // 关闭 asks; 取消 keeps the program, 确定 ends it with code 0.
    void closeConfirmationEndsWithZero()
    {
        const auto main = mainOnScreen();
        QVERIFY(main);
        QList<XScreen::Window> before = programWindows();
        m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::close)));
        pointerAway();
        auto confirm = newWindow(before);
        QVERIFY2(confirm, "no close confirmation");
        QCOMPARE(confirm->rect.size(), QSize(300, 150));
        // Beside the main window's right part, at the screen's middle height.
        QCOMPARE(confirm->rect.topLeft(),
                 QPoint(main->rect.x() + 950 - 600, centredOn(m_x.size(), QSize(300, 150)).y()));
        keepShot(QStringLiteral("close-confirmation"), settledGrab(confirm->rect));
        m_reference->openCloseConfirmation();
        Form *reference = m_reference->closeConfirmation();
        QVERIFY(reference);
        const QPoint cancel = rectIn(reference->get(closeConfirmationIds::cancel), reference).center();
        const QPoint ok = rectIn(reference->get(closeConfirmationIds::confirm), reference).center();
        reference->destroyWindow();
        m_x.click(confirm->rect.topLeft() + cancel);
        QVERIFY2(waitUntilGone(confirm->id), "取消 did not close the confirmation");
        QCOMPARE(m_program.state(), QProcess::Running);

        before = programWindows();
        m_x.click(screenPointOf(*main, referenceMain()->get(mainWindowIds::close)));
        confirm = newWindow(before);
        QVERIFY(confirm);
        m_x.click(confirm->rect.topLeft() + ok);
        QVERIFY2(m_program.waitForFinished(20000), "the program did not end");
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }

    // The update window fetches the signed manifest and the new program; the GBK batch
    // script, run by cmd, replaces launcher.exe in the Chinese-named folder and starts
    // the new copy.
    void selfUpdateReplacesTheProgram()
    {
        if (m_program.state() == QProcess::NotRunning)
            startProgram();
        updateThroughTheMenu(QStringLiteral("menu-update"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(requests().contains(QStringLiteral("update")), "the new program was not downloaded");
        const QString renamed = m_programFolder + s(u"/已更新_launcher.exe");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(renamed), 30000);
        QVERIFY2(!QFileInfo::exists(m_programFolder + QStringLiteral("/launcher.exe")),
                 "the old program stayed");
        QCOMPARE(sha256(readFile(renamed)), sha256(m_newProgram));
        // The new copy runs: its main window shows, under its own file's name.
        const auto next = waitForWindow(
            [&](const XScreen::Window &w) {
                return w.rect.size() == QSize(950, 650) && m_x.windows(s(u"已更新_launcher.exe")).size() > 0;
            },
            60000);
        keepScreen(QStringLiteral("update-new-program"));
        QVERIFY2(next, "the new program's window did not appear");
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_programFolder + QStringLiteral("/5update.bat")), 20000);
        QVERIFY(!QFileInfo::exists(m_programFolder + QStringLiteral("/QPLXMD5.exe.tmp")));
    }

    // An installed copy (the setup of this version, run silently) updates through 菜单 → 更新
    // to the next version's setup: every file is the new package's, the programs list says
    // the new version, the Start menu's shortcut starts the new program, and the uninstaller
    // then leaves nothing of the program behind.
    void installedCopyUpdatesAsAWhole()
    {
        if (m_nextDist.isEmpty() || m_dist.isEmpty())
            QSKIP("LAUNCHER_WINE_DIST and LAUNCHER_WINE_NEXT_DIST name no packages (scripts/windows-ci.sh "
                  "makes them)");
        endEveryCopy();
        // What an earlier run installed goes first.
        const QString installed = userFolder(QStringLiteral("AppData/Local/Programs/launcher"));
        if (QFileInfo::exists(installed + QStringLiteral("/uninstall.exe"))) {
            QProcess old;
            old.start(QStringLiteral("wine"),
                      {installed + QStringLiteral("/uninstall.exe"), QStringLiteral("/S")});
            QVERIFY(old.waitForFinished(120000));
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(installed + QStringLiteral("/uninstall.exe")), 60000);
        }
        QDir(installed).removeRecursively();
        const QStringList setups =
            QDir(m_dist).entryList({QStringLiteral("launcher-*-setup.exe")}, QDir::Files);
        QVERIFY2(!setups.isEmpty(), "no setup in LAUNCHER_WINE_DIST");
        QProcess setup;
        setup.start(QStringLiteral("wine"), {QDir(m_dist).filePath(setups.first()), QStringLiteral("/S")});
        QVERIFY(setup.waitForFinished(180000));
        QCOMPARE(setup.exitCode(), 0);
        QVERIFY2(QFileInfo::exists(installed + QStringLiteral("/launcher.exe")), qPrintable(installed));
        const QString key =
            QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\launcher");
        QVERIFY(!wineTool({QStringLiteral("reg"), QStringLiteral("query"), key, QStringLiteral("/v"),
                           QStringLiteral("DisplayVersion")})
                     .contains("1.0.2"));

        publishManifest(nextManifest());
        m_programFolder = installed;
        startProgram();
        updateThroughTheMenu();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(requests().contains(QStringLiteral("next:") + nextName(QStringLiteral("-setup.exe"))),
                 "the setup was not downloaded");
        // The setup installs and starts the program again.
        QTRY_VERIFY_WITH_TIMEOUT(wineTool({QStringLiteral("reg"), QStringLiteral("query"), key,
                                           QStringLiteral("/v"), QStringLiteral("DisplayVersion")})
                                     .contains("1.0.2"),
                                 120000);
        const auto next = programMainWindow();
        keepScreen(QStringLiteral("installed-updated"));
        QVERIFY2(next, "the updated program did not start");
        // What the update downloaded goes once the setup has ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            !QFileInfo::exists(installed + u'/' + QLatin1String("launcher-update-setup.exe")), 60000);
        const QStringList ours{QStringLiteral("uninstall.exe"), QStringLiteral("setup-installed.txt"),
                               QStringLiteral("update-version.txt")};
        QCOMPARE(digests(installed, ours), digests(nextPortable()));

        // The Start menu's shortcut starts the program it names: the new one.
        endEveryCopy();
        const QString shortcut = userFolder(
            QStringLiteral("AppData/Roaming/Microsoft/Windows/Start Menu/Programs/") + s(u"软件助手.lnk"));
        QVERIFY2(QFileInfo::exists(shortcut), qPrintable(shortcut));
        QProcess::startDetached(QStringLiteral("wine"),
                                {QStringLiteral("start"), QStringLiteral("/unix"), shortcut});
        const auto fromMenu = programMainWindow();
        keepScreen(QStringLiteral("installed-from-start-menu"));
        QVERIFY2(fromMenu, "the Start menu's shortcut started no program");

        // The uninstaller leaves no file of the program behind.
        endEveryCopy();
        QProcess uninstall;
        uninstall.start(QStringLiteral("wine"),
                        {installed + QStringLiteral("/uninstall.exe"), QStringLiteral("/S")});
        QVERIFY(uninstall.waitForFinished(120000));
        // It runs on from a copy of itself in the temporary folder.
        QTRY_VERIFY_WITH_TIMEOUT(digests(installed).isEmpty(), 60000);
    }

    // A copy unpacked from the zip (in a folder with a Chinese name) takes the next version's
    // zip: the folder then holds exactly the new package's files beside the user's.
    void portableCopyUpdatesAsAWhole()
    {
        if (m_nextDist.isEmpty())
            QSKIP("LAUNCHER_WINE_NEXT_DIST names no packages (scripts/windows-ci.sh makes them)");
        endEveryCopy();
        m_programFolder = m_dir.filePath(s(u"便携 软件助手"));
        copyFolder(m_portable, m_programFolder);
        QVERIFY(writeFile(m_programFolder + QStringLiteral("/user-file.txt"), "mine"));
        publishManifest(nextManifest());
        startProgram();
        updateThroughTheMenu();
        if (QTest::currentTestFailed())
            return;
        const auto next = programMainWindow();
        keepScreen(QStringLiteral("portable-updated"));
        QVERIFY2(next, "the updated program did not start");
        // The unpacked zip goes once the swap helper has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_programFolder + QStringLiteral("/update.new")), 60000);
        QVERIFY(!QFileInfo::exists(m_programFolder + QStringLiteral("/update.old")));
        QCOMPARE(
            digests(m_programFolder, {QStringLiteral("update-version.txt"), QStringLiteral("user-file.txt")}),
            digests(nextPortable()));
        QCOMPARE(readFile(m_programFolder + QStringLiteral("/user-file.txt")), QByteArray("mine"));
    }

    // A zip whose program cannot start: the swap helper puts the old files back and starts the
    // old program again.
    void failedPortableUpdateRollsBack()
    {
        if (m_nextDist.isEmpty())
            QSKIP("LAUNCHER_WINE_NEXT_DIST names no packages (scripts/windows-ci.sh makes them)");
        endEveryCopy();
        m_programFolder = m_dir.filePath(s(u"回滚 软件助手"));
        copyFolder(m_portable, m_programFolder);
        const QMap<QString, QByteArray> before = digests(m_programFolder);

        // The next version's folder with a program file Windows cannot run.
        const QString broken = m_dir.filePath(QStringLiteral("broken.zip"));
        {
            QZipWriter zip(broken);
            zip.setCompressionPolicy(QZipWriter::NeverCompress);
            const QString from = nextPortable();
            QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                const QString name = QStringLiteral("launcher-next/") + QDir(from).relativeFilePath(f);
                zip.addFile(name, name.endsWith(QLatin1String("/launcher.exe")) ? QByteArray("not a program")
                                                                                : readFile(f));
            }
            zip.close();
        }
        {
            std::lock_guard lock(m_mutex);
            m_nextFiles.insert(QStringLiteral("broken.zip"), readFile(broken));
        }
        publishManifest(nextManifest(QStringLiteral("broken.zip")));
        startProgram();
        updateThroughTheMenu();
        if (QTest::currentTestFailed())
            return;
        // The old program comes back.
        const auto again = programMainWindow();
        keepScreen(QStringLiteral("portable-rolled-back"));
        QVERIFY2(again, "the old program did not start again");
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_programFolder + QStringLiteral("/update.new")), 60000);
        QVERIFY(!QFileInfo::exists(m_programFolder + QStringLiteral("/update.old")));
        QCOMPARE(digests(m_programFolder, {QStringLiteral("update-version.txt")}), before);
    }

    // The catalogue knows what the system has installed: a seeded uninstall entry shows on
    // its tile, an NSIS setup and an MSI package install from the downloads list and then
    // show as installed, a failing installer and a file changed after its check change
    // nothing, and a feed with a newer version turns a tile to 可更新, whose press updates it.
    void catalogueInstallsAndUpdates()
    {
        for (const char *tool : {"makensis", "wixl"})
            QVERIFY2(
                !QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                qPrintable(
                    QStringLiteral("%1 is missing (scripts/setup.sh installs it)").arg(QLatin1String(tool))));
        endEveryCopy();
        m_programFolder = m_dir.filePath(s(u"安装 软件助手"));
        copyFolder(m_portable, m_programFolder);

        const QString uninstall =
            QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
        const QString machineUninstall =
            QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
        const QString productCode = QStringLiteral("{7C5FA24B-75FF-4D27-BEFF-3F3432C3447B}");
        // What an earlier run of this check left in the prefix goes: the package, the keys,
        // the feed it cached.
        wineTool({QStringLiteral("msiexec"), QStringLiteral("/x"), productCode, QStringLiteral("/qn")});
        QDir(userFolder(QStringLiteral("AppData/Local/cache/launcher"))).removeRecursively();
        for (const QString &key : {QStringLiteral("LauncherSample"), QStringLiteral("LauncherFailing"),
                                   QStringLiteral("LauncherOther"), QStringLiteral("LauncherSeed")})
            wineTool(
                {QStringLiteral("reg"), QStringLiteral("delete"), uninstall + key, QStringLiteral("/f")});
        // A program installed before the launcher ever ran.
        for (const auto &[name, value] :
             {std::pair{QStringLiteral("DisplayName"), QStringLiteral("Launcher Seed")},
              std::pair{QStringLiteral("DisplayVersion"), QStringLiteral("3.0")}})
            wineTool({QStringLiteral("reg"), QStringLiteral("add"),
                      uninstall + QStringLiteral("LauncherSeed"), QStringLiteral("/v"), name,
                      QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"), value,
                      QStringLiteral("/f")});

        const QByteArray setup10 = makeNsis(QStringLiteral("sample-1.0.exe"), QStringLiteral("1.0"),
                                            QStringLiteral("Sample Setup"), QStringLiteral("LauncherSample"));
        const QByteArray setup20 = makeNsis(QStringLiteral("sample-2.0.exe"), QStringLiteral("2.0"),
                                            QStringLiteral("Sample Setup"), QStringLiteral("LauncherSample"));
        const QByteArray failing =
            makeNsis(QStringLiteral("failing-1.0.exe"), QStringLiteral("1.0"),
                     QStringLiteral("Failing Setup"), QStringLiteral("LauncherFailing"), 1603);
        const QByteArray other = makeNsis(QStringLiteral("other-1.0.exe"), QStringLiteral("1.0"),
                                          QStringLiteral("Other Setup"), QStringLiteral("LauncherOther"));
        const QByteArray msi =
            makeInstaller(QStringLiteral("sample-1.0.0.msi"), {QStringLiteral("wixl")},
                          {QStringLiteral("-a"), QStringLiteral("x64"), QStringLiteral("-D"),
                           QStringLiteral("Version=1.0.0"), QStringLiteral("-o"),
                           m_dir.filePath(QStringLiteral("installers/sample-1.0.0.msi")),
                           QStringLiteral("sample-product.wxs")});
        for (const QByteArray *made : {&setup10, &setup20, &failing, &other, &msi})
            QVERIFY2(made->size() > 1000, "an installer was not made");

        const auto byName = [](QJsonObject record, const QString &name) {
            record.insert(QStringLiteral("display_name"), name);
            return record;
        };
        QJsonObject seed = byName(installRecord(QStringLiteral("seed.exe"), "seed", QStringLiteral("3.0"),
                                                QStringLiteral("nullsoft")),
                                  QStringLiteral("Launcher Seed"));
        QJsonObject msiRecord = installRecord(QStringLiteral("sample-1.0.0.msi"), msi,
                                              QStringLiteral("1.0.0"), QStringLiteral("msi"));
        msiRecord.insert(QStringLiteral("product_code"), productCode);
        QJsonObject entries{
            {s(u"搜狗输入法"), seed},
            {s(u"微信"), byName(installRecord(QStringLiteral("sample-1.0.exe"), setup10,
                                              QStringLiteral("1.0"), QStringLiteral("nullsoft")),
                                QStringLiteral("Sample Setup"))},
            {s(u"腾讯QQ"), msiRecord},
            {s(u"腾讯企点"), byName(installRecord(QStringLiteral("failing-1.0.exe"), failing,
                                                  QStringLiteral("1.0"), QStringLiteral("nullsoft")),
                                    QStringLiteral("Failing Setup"))},
            {s(u"Bandizip压缩"), byName(installRecord(QStringLiteral("other-1.0.exe"), other,
                                                      QStringLiteral("1.0"), QStringLiteral("nullsoft")),
                                        QStringLiteral("Other Setup"))}};
        publishFeed(1, entries);

        // The user's file of the other checks, with the feed.
        const QString config = m_dir.filePath(QStringLiteral("launcher-install.toml"));
        QByteArray toml = readFile(m_configFile);
        QVERIFY(toml.contains("[catalogue]\n"));
        toml.replace("[catalogue]\n",
                     QByteArray("[catalogue]\nfeed_url = \"https://" + m_origin.toUtf8() +
                                "/catalogue/feed.json\"\nfeed_public_key = \"" + m_publicKey + "\"\n"));
        QVERIFY(writeFile(config, toml));
        m_configFile = config;
        startProgram();
        auto main = mainOnScreen(60000);
        QVERIFY2(main, "the main window did not appear");
        QVERIFY(selectPage(*main, 0));
        pointerAway();

        const QColor installed(255, 255, 255);
        const QColor updatable(214, 110, 10);
        constexpr int MarkShown = 50; // of the 160 looked at, the rest being the mark's words
        constexpr int NoMark = 5;
        // Once the feed is in and the uninstall keys are read, the seeded program is installed.
        QTRY_VERIFY_WITH_TIMEOUT(markPixels(*main, u"搜狗输入法", installed) >= MarkShown, 60000);
        for (const char16_t *entry : {u"微信", u"腾讯QQ", u"腾讯企点", u"Bandizip压缩"})
            QVERIFY2(markPixels(*main, entry, installed) < NoMark &&
                         markPixels(*main, entry, updatable) < NoMark,
                     qPrintable(QStringView(entry).toString()));

        // An NSIS setup: downloaded, checked, installed with /S from the list.
        auto list = downloadThroughTheTile(*main, s(u"微信"));
        QVERIFY2(list, "the setup was not downloaded");
        pressInstall(*list);
        QTRY_COMPARE_WITH_TIMEOUT(
            registryValue(uninstall + QStringLiteral("LauncherSample"), QStringLiteral("DisplayVersion")),
            QStringLiteral("1.0"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(markPixels(*main, u"微信", installed) >= MarkShown, 60000);
        keepScreen(QStringLiteral("installed-nsis"));

        // An MSI package through msiexec /qn, known by its product code.
        list = downloadThroughTheTile(*main, s(u"腾讯QQ"));
        QVERIFY2(list, "the package was not downloaded");
        pressInstall(*list);
        QTRY_COMPARE_WITH_TIMEOUT(registryValue(machineUninstall + productCode,
                                                QStringLiteral("DisplayVersion"), QStringLiteral("/reg:64")),
                                  QStringLiteral("1.0.0"), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(markPixels(*main, u"腾讯QQ", installed) >= MarkShown, 60000);

        // An installer that ends with 1603: the row says so in red, nothing is marked.
        list = downloadThroughTheTile(*main, s(u"腾讯企点"));
        QVERIFY2(list, "the failing setup was not downloaded");
        int redBefore = redTextPixels(settledGrab(list->rect));
        pressInstall(*list);
        QTRY_VERIFY_WITH_TIMEOUT(redTextPixels(m_x.grab(list->rect)) > redBefore + 60, 60000);
        keepShot(QStringLiteral("install-failed"), settledGrab(list->rect));
        QVERIFY(registryValue(uninstall + QStringLiteral("LauncherFailing"), QStringLiteral("DisplayName"))
                    .isEmpty());
        QVERIFY(markPixels(*main, u"腾讯企点", installed) < NoMark &&
                markPixels(*main, u"腾讯企点", updatable) < NoMark);

        // A file changed on disk after its check is not run; the row says why.
        list = downloadThroughTheTile(*main, s(u"Bandizip压缩"));
        QVERIFY2(list, "the second setup was not downloaded");
        const QString changed = userFolder(m_downloadsName) + QStringLiteral("/other-1.0.exe");
        QVERIFY(QFileInfo::exists(changed));
        QVERIFY(writeFile(changed, setup20));
        redBefore = redTextPixels(settledGrab(list->rect));
        pressInstall(*list);
        QTRY_VERIFY_WITH_TIMEOUT(redTextPixels(m_x.grab(list->rect)) > redBefore + 60, 60000);
        keepShot(QStringLiteral("install-refused"), settledGrab(list->rect));
        QVERIFY(registryValue(uninstall + QStringLiteral("LauncherOther"), QStringLiteral("DisplayName"))
                    .isEmpty());
        // The file it would have run instead installs 2.0 of the sample: it did not run.
        QCOMPARE(
            registryValue(uninstall + QStringLiteral("LauncherSample"), QStringLiteral("DisplayVersion")),
            QStringLiteral("1.0"));

        // A newer feed offers 2.0: the tile turns to 可更新, and one press updates it.
        m_x.key(QStringLiteral("F4"), {QStringLiteral("Alt_L")});
        waitUntilGone(list->id, 5000);
        endProgram();
        QVERIFY(waitUntilGone(main->id));
        entries.insert(s(u"微信"), byName(installRecord(QStringLiteral("sample-2.0.exe"), setup20,
                                                        QStringLiteral("2.0"), QStringLiteral("nullsoft")),
                                          QStringLiteral("Sample Setup")));
        publishFeed(2, entries);
        startProgram();
        main = mainOnScreen(60000);
        QVERIFY2(main, "the main window did not appear again");
        QVERIFY(selectPage(*main, 0));
        pointerAway();
        QTRY_VERIFY_WITH_TIMEOUT(markPixels(*main, u"微信", updatable) >= MarkShown, 60000);
        QVERIFY(markPixels(*main, u"腾讯QQ", installed) >= MarkShown);
        keepScreen(QStringLiteral("installed-and-updatable"));
        m_x.click(screenPointOf(*main, referenceButton(u"微信")));
        pointerAway();
        QTRY_COMPARE_WITH_TIMEOUT(
            registryValue(uninstall + QStringLiteral("LauncherSample"), QStringLiteral("DisplayVersion")),
            QStringLiteral("2.0"), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(markPixels(*main, u"微信", installed) >= MarkShown, 60000);
        QVERIFY(markPixels(*main, u"微信", updatable) < NoMark);
        keepScreen(QStringLiteral("updated"));
    }
};

int main(int argc, char **argv)
{
    // The reference windows are drawn off screen; only the program is on the display.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LAUNCHER_TEST_FIXTURES "/offscreen-screen.json");
    qputenv("LAUNCHER_NO_WEB", "1");
    // A client that goes away in the middle of an answer is no reason to end the run.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    useInterfaceFont();
    WineEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_wine_e2e.moc"
