#pragma once

// The Windows half of the system services, in plain Win32 without Qt, so that it can
// be cross-built and tested on its own. Unless a comment says otherwise, texts are
// UTF-8; "GBK" marks texts in code page 936, the program's own text encoding.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace launcher::win {

// A top-level window, as an integer.
using WindowHandle = std::uintptr_t;

// Text conversions through the system's code page 936 tables.
std::string utf8ToGbk(const std::string &utf8);
std::string gbkToUtf8(const std::string &gbk);

// Registry roots as the program numbers them; only the current user is written.
inline constexpr int kRegistryCurrentUser = 3;

// fullPath: key path and value name joined by a backslash. The key is created when
// missing. Returns false when the root is unknown or the system refuses.
bool writeRegistryDword(int root, const std::string &fullPath, std::uint32_t value);
bool writeRegistryString(int root, const std::string &fullPath, const std::string &value);

// The system's timed message box (MessageBoxTimeoutA): the box result, 32000 when
// the time-out ended it. Where the system does not honour the time-out itself, a
// timer on the calling thread ends the box with 32000, so the time-out always holds.
// text and title are GBK.
int messageBoxTimeout(WindowHandle owner, const std::string &textGbk, const std::string &titleGbk, int style,
                      int timeoutMs);

struct TimedNotice
{
    std::string textGbk;
    std::optional<int> style;            // 0: one OK button, no icon
    std::optional<std::string> titleGbk; // "友情提醒"
    std::optional<WindowHandle> owner;   // the process's first visible top-level window
    std::optional<int> timeoutMs;        // 5000
};

// Handles the calling thread's pending messages (the default for the searches below).
void processPendingMessages();

// Shows the notice and returns the box result minus 1: 0 for OK, 31999 on time-out.
int timedNotice(const TimedNotice &notice,
                const std::function<void()> &processEvents = processPendingMessages);

struct WindowSearch
{
    std::uint32_t processId = 0;
    std::optional<std::string> titleFragmentGbk; // not given: titles are not compared
    std::optional<std::string> classFragment;    // ANSI class name; not given: not compared
    std::optional<int> timeLimitMs;              // not given or negative: 31536000 ms
    bool visibleOnly = true;
};

// A top-level window of the process by fragments of its title and class name, in the
// system's window order; 0 when the enumeration ends or the time limit is reached.
// processEvents runs between passes so the GUI goes on handling events.
WindowHandle findProcessWindow(const WindowSearch &search,
                               const std::function<void()> &processEvents = processPendingMessages);

// The window's text in GBK, empty when it has none.
std::string windowTextGbk(WindowHandle window);

std::uint32_t currentProcessId();

// The user's desktop and Downloads folders (the shell's known folders), ending in a
// backslash; empty when there is none.
std::string desktopFolder();
std::string downloadsFolder();

// Opens an http or https address through the shell's open action in a normal window.
// Any other scheme is refused (false) without asking the shell.
bool openAddress(const std::string &url);

// Starts a command line with its window hidden, without waiting for it to end; waits
// at most 1000 ms for the new process to become idle.
bool runHidden(const std::string &commandLine);

// Starts a program through the shell's execute action, with its window shown: the
// system asks for administrator rights first where `elevated` is set or the program's
// own manifest requires them. parameters: its command line after the program, quoted
// as the program parses it. Returns the process handle, to wait on and then pass to
// takeExitCode, or 0 with the system's error code in *error.
std::uintptr_t startWithShell(const std::string &program, const std::string &parameters, bool elevated,
                              std::uint32_t *error);
// The exit code of a process that has ended; its handle is closed.
std::uint32_t takeExitCode(std::uintptr_t process);

// The running program's file name without its directory.
std::string programFileName();

// Replaces the file's attributes: 2 hidden, 6 hidden and system.
bool setFileAttributes(const std::string &path, int flags);

// The profile API on an INI file. path is UTF-8; section, key and value are in the
// system's ANSI code page (GBK on a Chinese system), as the file holds them.
// A missing file, section or key reads as empty.
std::string readIniValue(const std::string &path, const std::string &section, const std::string &key);
bool writeIniValue(const std::string &path, const std::string &section, const std::string &key,
                   const std::string &value);

} // namespace launcher::win
