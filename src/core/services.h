#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace launcher {

// Buttons and answers of the system message box.
enum class MessageButtons { Ok = 0, YesNo = 4 };
enum MessageAnswer { AnswerOk = 1, AnswerYes = 6, AnswerNo = 7 };

// Registry roots, numbered as the program has always numbered them.
enum class RegistryRoot { CurrentUser = 3 };

// Opaque handle of a top-level window, as the window search sees it.
using WindowHandle = quintptr;

struct WindowSearch
{
    qint64 processId = 0;
    std::optional<QString> titleFragment;
    std::optional<QString> classFragment;
    int timeLimitMs = -1; // negative: a year
    bool visibleOnly = true;
};

// The system and network services the handlers use. One real implementation per
// operating system; tests derive from the real one and replace only what would
// leave the machine or end the test process.
class Services
{
public:
    virtual ~Services() = default;

    // A GET of the URL: the whole body whatever the status, empty when no answer
    // comes. Synchronous for the caller, but painting goes on meanwhile.
    virtual QByteArray httpRead(const QString &url) = 0;

    // Opens an http or https address in the default browser; anything else is refused.
    virtual bool openAddress(const QString &url) = 0;

    // Plays a RIFF WAVE once, without waiting.
    virtual void playSound(const QByteArray &wav) = 0;

    virtual QString readIni(const QString &path, const QString &section, const QString &key) = 0;
    virtual bool writeIni(const QString &path, const QString &section, const QString &key,
                          const QString &value) = 0;

    // fullPath: key path and value name joined by a backslash.
    virtual bool writeRegistryDword(RegistryRoot root, const QString &fullPath, quint32 value) = 0;
    virtual bool writeRegistryString(RegistryRoot root, const QString &fullPath, const QString &value) = 0;

    virtual void setClipboardText(const QString &text) = 0;

    // The user's desktop folder ending in a separator, or empty when there is none.
    virtual QString desktopFolder() = 0;

    virtual void seedRandom() = 0;
    virtual int randomNumber(int minimum, int maximum) = 0;

    // Directory of the program file, without a trailing separator.
    virtual QString runDirectory() = 0;
    virtual QString currentDirectory() = 0;
    // The program file's name without its directory.
    virtual QString programFileName() = 0;

    // The folder the program keeps the files it writes beside itself (the music switch):
    // the run directory while this process may create files there and no package manager
    // owns the program, else the user's own data folder for the program (made when
    // missing). The choice is not announced.
    virtual QString dataDirectory() = 0;
    // Whether this process may create files in the run directory.
    virtual bool runDirectoryWritable() = 0;
    // Whether the program was installed by the system's package manager, which then
    // also updates it.
    virtual bool packageManaged() = 0;

    virtual bool writeFile(const QString &path, const QByteArray &bytes) = 0;
    virtual bool deleteFile(const QString &path) = 0;
    virtual bool fileExists(const QString &path) = 0;
    // 2 hidden, 6 hidden and system.
    virtual bool setFileAttributes(const QString &path, int flags) = 0;

    // A modal message box; returns the answer (AnswerYes/AnswerNo/AnswerOk).
    virtual int messageBox(const QString &text, MessageButtons buttons, const QString &caption,
                           QWidget *owner = nullptr) = 0;

    // The system's timed message box: returns the box result, 32000 on time-out.
    virtual int timedMessageBox(WindowHandle owner, const QString &text, const QString &title, int style,
                                int timeoutMs) = 0;

    // Top-level window of a process by title and class fragments (see WindowSearch).
    virtual WindowHandle findProcessWindow(const WindowSearch &search) = 0;
    virtual qint64 currentProcessId() = 0;

    // Returns after ms milliseconds; events are processed meanwhile.
    virtual void delay(int ms) = 0;
    virtual void processEvents() = 0;

    // Starts a program with its window hidden, without waiting.
    virtual bool runProgram(const QString &program, const QStringList &arguments) = 0;

    // Runs the exit routines, then ends the process with the code. From a worker
    // thread the end is carried out on the GUI thread while the caller waits.
    virtual void endProgram(int exitCode) = 0;
};

} // namespace launcher
