#pragma once

#include "core/config.h"
#include "core/http.h"
#include "core/registrystore.h"
#include "core/services.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <random>

class QTemporaryFile;

namespace launcher {

class SoundPlayer;

// The services as Qt provides them: the whole of them on Linux (and any system Qt runs
// on), and the base the Windows services override where Win32 does better.
//
// Departures a Linux desktop forces:
// - setFileAttributes: Linux has no hidden or system attribute; nothing is done and
//   true is returned (a dot name would hide a file, but the names are fixed).
// - The registry is RegistryStore, a per-user file (the root is always the user's).
// - runProgram cannot hide a window of another program; it starts it detached.
// - timedMessageBox is a QMessageBox closed by a timer; the style's button bits are
//   honoured for OK, OK/Cancel, Yes/No; the result of a time-out is 32000.
//
// Every function is virtual and public so a test can replace exactly the one that
// would leave the machine or end the test process.
class QtServices : public Services
{
public:
    // config gives the HTTP options ([http]) and, for tests, "registry.file" to
    // put the registry store elsewhere than the user's config directory.
    explicit QtServices(const Config &config = Config());
    ~QtServices() override;

    QByteArray httpRead(const QString &url) override;
    bool openAddress(const QString &url) override;
    void playSound(const QByteArray &wav) override;

    QString readIni(const QString &path, const QString &section, const QString &key) override;
    bool writeIni(const QString &path, const QString &section, const QString &key,
                  const QString &value) override;

    bool writeRegistryDword(RegistryRoot root, const QString &fullPath, quint32 value) override;
    bool writeRegistryString(RegistryRoot root, const QString &fullPath, const QString &value) override;

    void setClipboardText(const QString &text) override;
    QString desktopFolder() override;

    void seedRandom() override;
    int randomNumber(int minimum, int maximum) override;

    QString runDirectory() override;
    QString currentDirectory() override;
    QString programFileName() override;

    // Writable means a file can really be made there (a probe file is created and
    // removed), so permissions, access lists and read-only mounts all count.
    // The user's data folder is $XDG_DATA_HOME/launcher (%LOCALAPPDATA%\launcher on Windows).
    QString dataDirectory() override;
    bool runDirectoryWritable() override;
    // The package installs a marker file "packaged" into the program's module folder.
    bool packageManaged() override;
    // The user's data folder for the program, whether or not it is used.
    static QString userDataDirectory();

    bool writeFile(const QString &path, const QByteArray &bytes) override;
    bool deleteFile(const QString &path) override;
    bool fileExists(const QString &path) override;
    bool setFileAttributes(const QString &path, int flags) override;

    int messageBox(const QString &text, MessageButtons buttons, const QString &caption,
                   QWidget *owner = nullptr) override;
    // owner: reinterpret_cast<WindowHandle>(QWidget *), or 0.
    int timedMessageBox(WindowHandle owner, const QString &text, const QString &title, int style,
                        int timeoutMs) override;

    // The same search as on Windows, over QApplication::topLevelWidgets() in their
    // order: handle = the QWidget pointer, process = this process, class = the
    // widget's metaObject()->className(), title = windowTitle(); a widget with a
    // parentWidget counts as owned and is skipped.
    WindowHandle findProcessWindow(const WindowSearch &search) override;
    qint64 currentProcessId() override;

    void delay(int ms) override;
    void processEvents() override;

    bool runProgram(const QString &program, const QStringList &arguments) override;
    void endProgram(int exitCode) override;

    // The client behind httpRead (its options come from the configuration).
    HttpClient &httpClient() { return m_http; }
    RegistryStore &registry() { return m_registry; }

    // Result of timedMessageBox when the time runs out.
    static constexpr int TimedOut = 32000;

private:
    HttpClient m_http;
    RegistryStore m_registry;
    std::mutex m_randomMutex;
    std::mt19937 m_random;
    unsigned m_seedCounter = 0;
    // Made on the first sound; keeps the sounds still playing alive.
    std::unique_ptr<SoundPlayer> m_soundPlayer;
};

} // namespace launcher
