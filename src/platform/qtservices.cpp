/*
 * Provides the program's system services with Qt alone, so that a derived class can replace single
 * calls. HTTP and registry work goes to two member objects set up from the configuration, the
 * sound player is made when first needed, and files, paths and processes go to Qt classes. Random
 * numbers share one generator and one mutex, seeded by the constructor before a caller can draw.
 * Several calls, among them delay, the message boxes and findProcessWindow, let events run before
 * they return, so callers must expect other handlers to run in between.
 */
#include "platform/qtservices.h"

#include "core/exitroutines.h"
#include "core/ini.h"
#include "core/plugin.h"
#include "core/settings.h"
#include "core/sound.h"
#include "core/worker.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>

namespace launcher {

namespace {

// False as well when no application object exists, so endProgram deals with that case before it
// asks.
bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A handle is only taken as a widget when it still is one: a stale handle
// must not crash the box.
QWidget *liveWidget(WindowHandle handle)
{
    if (!handle || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        // Only the addresses are compared; the handle itself is never dereferenced, which is what
        // makes a stale one harmless here.
        if (reinterpret_cast<WindowHandle>(w) == handle)
            return w;
    }
    return nullptr;
}

// Splits "key\path\name" at its last backslash.
bool splitRegistryPath(const QString &fullPath, QString *key, QString *name)
{
    // "Software\App\Volume" gives the key "Software\App" and the name "Volume". A path without a
    // backslash, or with its only one in front, has no key and is refused; one that ends in a
    // backslash gives an empty name.
    const qsizetype slash = fullPath.lastIndexOf(u'\\');
    if (slash <= 0)
        return false;
    *key = fullPath.left(slash);
    *name = fullPath.mid(slash + 1);
    return true;
}

} // namespace

QtServices::QtServices(const Config &config)
    : m_http(httpOptionsFromConfig(config)), m_registry(settings::registryFile.in(config))
{
    // Within a constructor this virtual call runs the version of this class, even when a derived
    // object is being built.
    seedRandom();
}

// Defined here because the header only declares SoundPlayer, and unique_ptr needs the complete
// type to delete it.
QtServices::~QtServices() = default;

QByteArray QtServices::httpRead(const QString &url)
{
    // On the GUI thread the caller waits here as for a plain call; the window keeps
    // painting and its timers run, but no click or key reaches a handler meanwhile.
    return runInBackgroundAndWait([this, &url] { return m_http.get(url); });
}

bool QtServices::openAddress(const QString &url)
{
    const QUrl address = QUrl::fromEncoded(wireUrl(url), QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    // The host check also stops an address that has the right scheme but names no server. Nothing
    // reaches the desktop's handler unless all the checks pass.
    if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty()) {
        qWarning("open address refused (only http and https are opened): %s", qPrintable(url));
        return false;
    }
    return QDesktopServices::openUrl(address);
}

void QtServices::playSound(const QByteArray &wav)
{
    if (wav.isEmpty())
        return;
    // The sound module (and the multimedia library behind it) comes with the first sound.
    if (!m_soundPlayer) {
        // Without a module the player stays null and the sound is dropped silently; soundModule()
        // remembers the failure, so asking again at the next sound costs little.
        if (SoundModule *module = soundModule())
            m_soundPlayer.reset(module->createPlayer());
    }
    if (m_soundPlayer)
        m_soundPlayer->play(wav);
}

QString QtServices::readIni(const QString &path, const QString &section, const QString &key)
{
    return readIniValue(path, section, key);
}

bool QtServices::writeIni(const QString &path, const QString &section, const QString &key,
                          const QString &value)
{
    return writeIniValue(path, section, key, value);
}

bool QtServices::writeRegistryDword(RegistryRoot root, const QString &fullPath, quint32 value)
{
    QString key, name;
    // The store holds only the user's root, so a write to another root fails instead of landing in
    // the wrong place.
    if (root != RegistryRoot::CurrentUser || !splitRegistryPath(fullPath, &key, &name))
        return false;
    return m_registry.setDword(key, name, value);
}

bool QtServices::writeRegistryString(RegistryRoot root, const QString &fullPath, const QString &value)
{
    QString key, name;
    if (root != RegistryRoot::CurrentUser || !splitRegistryPath(fullPath, &key, &name))
        return false;
    return m_registry.setString(key, name, value);
}

void QtServices::setClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString QtServices::desktopFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return QString();
    // The result ends in a slash so that a file name can be appended directly; an empty result
    // means there is no such folder.
    return path.endsWith(u'/') ? path : path + u'/';
}

void QtServices::seedRandom()
{
    std::lock_guard lock(m_randomMutex);
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The clock is split into its low and high 32 bits, and the counter makes two seedings within
    // the same clock tick differ. The counter is changed under the lock like the generator.
    std::seed_seq seed{quint32(quint64(now)), quint32(quint64(now) >> 32), ++m_seedCounter};
    m_random.seed(seed);
}

int QtServices::randomNumber(int minimum, int maximum)
{
    // Both ends are inclusive and may come in either order: (6, 1) draws from 1 to 6. The
    // distribution requires minimum <= maximum.
    if (minimum > maximum)
        std::swap(minimum, maximum);
    // Drawing changes the generator's state, so draws from several threads must take turns.
    std::lock_guard lock(m_randomMutex);
    return std::uniform_int_distribution<int>(minimum, maximum)(m_random);
}

QString QtServices::runDirectory()
{
    return QCoreApplication::applicationDirPath();
}

QString QtServices::currentDirectory()
{
    return QDir::currentPath();
}

QString QtServices::programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString QtServices::userDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/launcher";
}

bool QtServices::runDirectoryWritable()
{
    // Making a file is the only test that holds for every way a folder can refuse one
    // (permissions, access lists, a read-only mount); the probe goes again at once.
    const QString folder = runDirectory();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // open() replaces the X's to get a name not yet in use, so no existing file is touched, and
    // the destructor deletes the probe.
    QTemporaryFile probe(folder + u"/.launcher-write-probe-XXXXXX");
    return probe.open();
}

// The answer is worked out anew at each call, with a probe file when the program is not packaged,
// so it can change while the program runs if the folder's permissions do.
QString QtServices::dataDirectory()
{
    // What the package manager installed is its own, even where root could write.
    if (!packageManaged() && runDirectoryWritable())
        return runDirectory();
    const QString folder = userDataDirectory();
    QDir().mkpath(folder);
    return folder;
}

bool QtServices::packageManaged()
{
    return QFileInfo(installedModuleFolder(runDirectory()) + u'/' + QString::fromUtf16(PackagedMarkerName))
        .isFile();
}

bool QtServices::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A failed write returns -1 and a partial one a smaller count, so both give false. Empty input
    // leaves an empty file and gives true.
    return file.write(bytes) == bytes.size();
}

bool QtServices::deleteFile(const QString &path)
{
    return QFile::remove(path);
}

bool QtServices::fileExists(const QString &path)
{
    // A directory counts as existing too.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool QtServices::setFileAttributes(const QString &path, int flags)
{
    Q_UNUSED(path);
    Q_UNUSED(flags);
    return true;
}

int QtServices::messageBox(const QString &text, MessageButtons buttons, const QString &caption,
                           QWidget *owner)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Esc and the window's close button then count as No, so leaving the box never agrees to
        // anything.
        box.setEscapeButton(QMessageBox::No);
        box.exec();
        return box.clickedButton() == box.button(QMessageBox::Yes) ? AnswerYes : AnswerNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return AnswerOk;
}

int QtServices::timedMessageBox(WindowHandle owner, const QString &text, const QString &title, int style,
                                int timeoutMs)
{
    QMessageBox box(liveWidget(owner));
    box.setWindowTitle(title);
    box.setText(text);
    // The low four bits choose the buttons and the next four the icon: 0x34 is 0x04, Yes and No,
    // with 0x30, the warning icon. Button values not listed here get a lone OK.
    switch (style & 0x0F) {
    case 1:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case 3:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case 4:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (style & 0xF0) {
    case 0x10:
        box.setIcon(QMessageBox::Critical);
        break;
    case 0x20:
        box.setIcon(QMessageBox::Question);
        break;
    case 0x30:
        box.setIcon(QMessageBox::Warning);
        break;
    case 0x40:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QTimer timer;
    // With a time-out of zero or less the timer never starts and the box waits for the user.
    if (timeoutMs > 0) {
        timer.setSingleShot(true);
        // done() closes the box without a clicked button, which is how the check after exec()
        // tells a time-out from an answer. Timer and box are both locals that live until exec()
        // has returned.
        QObject::connect(&timer, &QTimer::timeout, &box, [&box] { box.done(TimedOut); });
        timer.start(timeoutMs);
    }
    if (box.exec() == TimedOut && !box.clickedButton())
        return TimedOut;
    // The system's answers: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Cancel:
        return 2;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    case QMessageBox::Ok:
        return AnswerOk;
    default:
        // Closed without a button (Esc on a box without Cancel): as the system does.
        return (style & 0x0F) == 0 ? AnswerOk : 2;
    }
}

// Walks a snapshot of the top-level widgets once and returns the first match, or 0 when the list
// or the time runs out. A search for another process's id matches nothing here, since Qt knows
// only this program's widgets.
WindowHandle QtServices::findProcessWindow(const WindowSearch &search)
{
    QElapsedTimer clock;
    clock.start();
    // A negative limit is replaced by 31536000 ms; a limit of 0 fails the loop's first test, so
    // nothing is examined.
    const qint64 limit = search.timeLimitMs < 0 ? qint64(31536000) : qint64(search.timeLimitMs);
    const qint64 ownProcess = currentProcessId();

    // The system's order of top-level windows, taken once: windows created
    // while the search lets events run are not visited, as with the enumeration.
    QList<QPointer<QWidget>> windows;
    // Without a QApplication there are no widgets to list, and the search returns 0 at its first
    // step.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QWidgetList list = QApplication::topLevelWidgets();
        for (QWidget *w : list)
            windows.append(w);
    }

    qsizetype next = 0;
    while (clock.elapsed() < limit) {
        if (next >= windows.size())
            return 0;
        QWidget *window = windows[next++].data();
        if (!window)
            continue; // destroyed while events ran
        if (search.visibleOnly && !window->isVisible())
            continue;
        if (search.processId == ownProcess && !window->parentWidget()) {
            const QString className = QString::fromLatin1(window->metaObject()->className());
            const QString title = window->windowTitle();
            const bool classGiven = search.classFragment.has_value();
            const bool titleGiven = search.titleFragment.has_value();
            const bool classOk = classGiven && className.contains(*search.classFragment, Qt::CaseSensitive);
            const bool titleOk = titleGiven && title.contains(*search.titleFragment, Qt::CaseSensitive);
            // A fragment that was not given does not restrict the search, and when both are given
            // both must match. With neither, the first unowned window that passed the visibility
            // test is taken.
            if ((!classGiven && !titleGiven) || (classGiven && titleGiven && classOk && titleOk) ||
                (classGiven && !titleGiven && classOk) || (titleGiven && !classGiven && titleOk))
                return reinterpret_cast<WindowHandle>(window);
        }
        // Handlers run here may destroy windows still on the list, which is why it holds
        // QPointers.
        processEvents();
    }
    return 0;
}

qint64 QtServices::currentProcessId()
{
    return QCoreApplication::applicationPid();
}

void QtServices::delay(int ms)
{
    // No waiting is asked for, but events already pending still get their turn.
    if (ms <= 0) {
        processEvents();
        return;
    }
    // The nested loop keeps painting, timers and input going during the wait, so a handler may
    // call back into the code that is waiting.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void QtServices::processEvents()
{
    QCoreApplication::processEvents();
}

bool QtServices::runProgram(const QString &program, const QStringList &arguments)
{
    // The result tells only whether the program started; it runs on independently and its exit
    // code is not reported.
    return QProcess::startDetached(program, arguments);
}

void QtServices::endProgram(int exitCode)
{
    // The exit routines run before the event loop is told to stop. exit() itself returns, so code
    // after endProgram still runs when there is an application object.
    const auto end = [exitCode] {
        runExitRoutines();
        QCoreApplication::exit(exitCode);
    };
    QCoreApplication *app = QCoreApplication::instance();
    // With no event loop to leave, the process ends right here and the call does not return.
    if (!app) {
        runExitRoutines();
        std::exit(exitCode);
    }
    // A blocking queued call to the caller's own thread would wait for itself forever, so the GUI
    // thread runs the steps directly.
    if (onGuiThread())
        end();
    else
        // The worker waits until the GUI thread has run the routines and left its loop.
        QMetaObject::invokeMethod(app, end, Qt::BlockingQueuedConnection);
}

} // namespace launcher
