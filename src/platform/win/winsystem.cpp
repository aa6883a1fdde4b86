/*
 * Wraps the Win32 calls for text conversion, the registry, timed message boxes, window search,
 * processes and INI files behind standard C++ types. Text is UTF-8 unless a name says GBK, and
 * passes through UTF-16 on its way to the wide calls; INI sections, keys and values are handed
 * over as raw bytes. timedNotice() joins several parts: it finds an owner with
 * findProcessWindow(), then shows the box through messageBoxTimeout(). Failures come back as
 * false, zero or an empty string, not as exceptions of its own. The message box state is kept per
 * thread.
 */
#include "platform/win/winsystem.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace launcher::win {

namespace {

constexpr UINT kGbk = 936;
// The box's result when time ran out; endTimedOutBox() hands it to EndDialog().
constexpr int kTimedOut = 32000;

// Asks for the length first, then converts into a string of that size. The explicit input length
// keeps zeros inside the text and adds none at the end.
std::wstring toWide(const std::string &text, UINT codePage)
{
    // The Windows call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// The reverse of toWide(). Characters the code page lacks are replaced by its default character,
// without notice to the caller.
std::string fromWide(const std::wstring &text, UINT codePage)
{
    if (text.empty())
        return {};
    const int n =
        WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string &utf8)
{
    return toWide(utf8, CP_UTF8);
}
std::string utf8(const std::wstring &text)
{
    return fromWide(text, CP_UTF8);
}

// A path for the ANSI profile functions; nothing when the path has characters the
// ANSI code page cannot hold, since a lossy path would name another file.
std::optional<std::string> ansiPath(const std::string &pathUtf8)
{
    const std::wstring w = wide(pathUtf8);
    if (w.empty())
        return std::nullopt;
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return std::nullopt;
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Other root numbers give null, which makes setRegistryValue() refuse the write.
HKEY rootKey(int root)
{
    return root == kRegistryCurrentUser ? HKEY_CURRENT_USER : nullptr;
}

// Opens (creating when missing) the key before the last backslash and sets the value
// named after it.
bool setRegistryValue(int root, const std::string &fullPath, DWORD type, const void *data, DWORD size)
{
    const HKEY base = rootKey(root);
    // "Software\App\Name" is split into the key "Software\App" and the value "Name". A path ending
    // in a backslash leaves an empty name, which is the key's default value.
    const std::size_t cut = fullPath.rfind('\\');
    if (!base || cut == std::string::npos)
        return false;
    const std::wstring keyPath = wide(fullPath.substr(0, cut));
    const std::wstring valueName = wide(fullPath.substr(cut + 1));
    HKEY key = nullptr;
    if (RegCreateKeyExW(base, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// The timed box's watch: the dialog the box creates on this thread and the timer
// that ends it. A stack, because a handler run by the box's loop may show another.
struct BoxWatch
{
    HHOOK hook = nullptr;
    HWND box = nullptr;
    // Zero when no timer runs: none was set, or it has already fired.
    UINT_PTR timer = 0;
};

// Windows calls the hook and the timer procedure on the thread that shows the box, so a list per
// thread needs no lock.
thread_local std::vector<BoxWatch *> t_watches;

LRESULT CALLBACK watchBoxCreation(int code, WPARAM wParam, LPARAM lParam)
{
    // Works for the innermost box. Once its dialog is known, later dialogs are left alone, so a
    // timeout cannot end the wrong one.
    if (code == HCBT_CREATEWND && !t_watches.empty() && !t_watches.back()->box) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        char className[16] = {};
        // The message box is the first dialog created after the call.
        if (GetClassNameA(window, className, int(sizeof className)) > 0 &&
            std::strcmp(className, "#32770") == 0)
            t_watches.back()->box = window;
    }
    // Passes the event on, so other hooks still see it and can have their say on the window.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK endTimedOutBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A Windows timer repeats until it is killed, and this one must fire just once.
    KillTimer(nullptr, timer);
    for (BoxWatch *watch : t_watches) {
        // Boxes can be nested, so the timer's id decides which one has run out, not the place in
        // the stack.
        if (watch->timer == timer) {
            // Tells messageBoxTimeout() that nothing is left to kill.
            watch->timer = 0;
            if (watch->box && IsWindow(watch->box))
                EndDialog(watch->box, kTimedOut);
            return;
        }
    }
}

using MessageBoxTimeoutAFn = int(WINAPI *)(HWND, LPCSTR, LPCSTR, UINT, WORD, DWORD);

// Windows exports this function but its headers do not declare it, so it is looked up by name.
// Null makes messageBoxTimeout() use the plain MessageBoxA.
MessageBoxTimeoutAFn resolveMessageBoxTimeout()
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32)
        user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
        return nullptr;
    return reinterpret_cast<MessageBoxTimeoutAFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "MessageBoxTimeoutA")));
}

bool contains(const std::string &text, const std::string &fragment)
{
    return text.find(fragment) != std::string::npos;
}

} // namespace

std::string utf8ToGbk(const std::string &text)
{
    return fromWide(wide(text), kGbk);
}

std::string gbkToUtf8(const std::string &gbk)
{
    return utf8(toWide(gbk, kGbk));
}

bool writeRegistryDword(int root, const std::string &fullPath, std::uint32_t value)
{
    // The registry call takes a pointer to the bytes, so the value needs a variable of exactly the
    // DWORD type.
    const DWORD data = value;
    return setRegistryValue(root, fullPath, REG_DWORD, &data, sizeof data);
}

bool writeRegistryString(int root, const std::string &fullPath, const std::string &value)
{
    const std::wstring data = wide(value);
    // The size is in bytes and counts the ending zero: "ab" is stored as (2 + 1) * 2 = 6 bytes.
    return setRegistryValue(root, fullPath, REG_SZ, data.c_str(), DWORD((data.size() + 1) * sizeof(wchar_t)));
}

// Blocks until the box is closed and returns the button's id or kTimedOut. The box runs its own
// message loop, so other handlers of this thread can run meanwhile and may open further boxes.
int messageBoxTimeout(WindowHandle owner, const std::string &textGbk, const std::string &titleGbk, int style,
                      int timeoutMs)
{
    static const MessageBoxTimeoutAFn boxWithTimeout = resolveMessageBoxTimeout();

    BoxWatch watch;
    // Set up even when the timeout function exists; for plain MessageBoxA this timer is what ends
    // the box.
    if (timeoutMs > 0) {
        watch.hook = SetWindowsHookExW(WH_CBT, watchBoxCreation, nullptr, GetCurrentThreadId());
        watch.timer = SetTimer(nullptr, 0, UINT(timeoutMs), endTimedOutBox);
    }
    t_watches.push_back(&watch);

    const HWND ownerWindow = reinterpret_cast<HWND>(owner);
    int result;
    if (boxWithTimeout)
        result =
            boxWithTimeout(ownerWindow, textGbk.c_str(), titleGbk.c_str(), UINT(style), 0, DWORD(timeoutMs));
    else
        result = MessageBoxA(ownerWindow, textGbk.c_str(), titleGbk.c_str(), UINT(style));

    // The list holds a pointer to a local variable, so it must be gone before this function
    // returns.
    t_watches.erase(std::find(t_watches.begin(), t_watches.end(), &watch));
    if (watch.timer)
        KillTimer(nullptr, watch.timer);
    if (watch.hook)
        UnhookWindowsHookEx(watch.hook);
    return result;
}

void processPendingMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave the quit request for the loop that owns it.
            PostQuitMessage(int(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Returns the box's result less one: OK (1) becomes 0, a timeout 31999 and a box that could not be
// shown -1.
int timedNotice(const TimedNotice &notice, const std::function<void()> &processEvents)
{
    WindowHandle owner = 0;
    if (notice.owner) {
        owner = *notice.owner;
    } else {
        WindowSearch search;
        search.processId = currentProcessId();
        search.timeLimitMs = 1000;
        // Gives up after a second; with 0 the box simply has no owner.
        owner = findProcessWindow(search, processEvents);
    }
    const std::string title = notice.titleGbk ? *notice.titleGbk : utf8ToGbk("友情提醒");
    const int style = notice.style.value_or(0);
    const int timeoutMs = notice.timeoutMs.value_or(5000);
    return messageBoxTimeout(owner, notice.textGbk, title, style, timeoutMs) - 1;
}

// Walks the top-level windows once and returns the first match, or 0 at the end of the list or
// when time is up. Without fragments, the first window of the process that has no parent or owner
// matches.
WindowHandle findProcessWindow(const WindowSearch &search, const std::function<void()> &processEvents)
{
    const DWORD start = GetTickCount();
    // Counted in milliseconds. A missing or negative limit becomes 31536000 ms, about 8.8 hours; a
    // limit of 0 ends the search before the first window.
    const double limit =
        search.timeLimitMs && *search.timeLimitMs >= 0 ? double(*search.timeLimitMs) : 31536000.0;

    HWND current = nullptr;
    // Unsigned subtraction keeps the elapsed time right across the tick count's wrap.
    while (double(GetTickCount() - start) - limit < -0.0000001) {
        // Passing the previous window asks for the one after it; null starts at the top.
        current = FindWindowExA(nullptr, current, nullptr, nullptr);
        if (!current)
            return 0;
        if (search.visibleOnly && !IsWindowVisible(current))
            continue;

        DWORD processId = 0;
        GetWindowThreadProcessId(current, &processId);
        // For a top-level popup GetParent() returns its owner, so owned dialogs are passed over as
        // well.
        if (processId == search.processId && !GetParent(current)) {
            char className[261] = {};
            GetClassNameA(current, className, 261);
            const std::string title = windowTextGbk(reinterpret_cast<WindowHandle>(current));
            const bool byTitle = search.titleFragmentGbk.has_value();
            const bool byClass = search.classFragment.has_value();
            if (!byTitle && !byClass)
                return reinterpret_cast<WindowHandle>(current);
            const bool titleMatches = byTitle && contains(title, *search.titleFragmentGbk);
            const bool classMatches = byClass && contains(className, *search.classFragment);
            // Two fragments must both match; a single one decides alone. The comparison is by
            // bytes and case-sensitive.
            if ((byTitle && byClass) ? (titleMatches && classMatches) : (titleMatches || classMatches))
                return reinterpret_cast<WindowHandle>(current);
        }
        // Keeps the caller responsive during a long walk; an empty function is allowed.
        if (processEvents)
            processEvents();
    }
    return 0;
}

std::string windowTextGbk(WindowHandle window)
{
    const HWND hwnd = reinterpret_cast<HWND>(window);
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return {};
    // Two spare units: the text may have grown since its length was asked.
    std::vector<wchar_t> text(std::size_t(length) + 2, L'\0');
    GetWindowTextW(hwnd, text.data(), length + 1);
    if (lstrlenW(text.data()) == 0)
        return {};
    // The length -1 means "up to the zero", so the size includes that zero and the resize below
    // takes it off again.
    const int size = WideCharToMultiByte(kGbk, 0, text.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(kGbk, 0, text.data(), -1, out.data(), size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::uint32_t currentProcessId()
{
    return GetCurrentProcessId();
}

namespace {

// A folder of the user's profile from the shell's known folders, wherever the user moved it
// and whatever characters its name holds (the path comes as UTF-16, never through an ANSI
// code page), ending in a backslash; empty when the shell has none.
std::string knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t *path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::string out = SUCCEEDED(result) && path ? utf8(path) : std::string();
    // The shell wants the pointer freed after a failure too, and freeing null does nothing.
    CoTaskMemFree(path);
    if (!out.empty() && out.back() != '\\')
        out += '\\';
    return out;
}

} // namespace

std::string desktopFolder()
{
    return knownFolder(FOLDERID_Desktop);
}

std::string downloadsFolder()
{
    return knownFolder(FOLDERID_Downloads);
}

// Accepts http and https addresses and refuses the rest, because the shell would also open files,
// programs and other protocols. True means the shell took the address, not that a page loaded.
bool openAddress(const std::string &url)
{
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (url.find(':') == std::string::npos || (scheme != "http" && scheme != "https"))
        return false;
    // The scheme alone is not enough: "http:page" is refused because "://" must follow directly.
    if (url.compare(scheme.size(), 3, "://") != 0)
        return false;
    const std::wstring address = wide(url);
    const HINSTANCE rc = ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success with a number above 32; smaller ones are error codes.
    return reinterpret_cast<INT_PTR>(rc) > 32;
}

// True means the process was started; its exit code is not looked at. With no separate program
// name given, Windows takes the program from the start of the line, so a path with spaces needs
// quotes.
bool runHidden(const std::string &commandLine)
{
    std::wstring line = wide(commandLine);
    if (line.empty())
        return false;
    // CreateProcessW may write into the command line, so it gets its own zero-ended, writable
    // copy.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Gives a windowed program up to a second to finish starting.
    WaitForInputIdle(process.hProcess, 1000);
    // Closing the handles does not end the process; keeping them would leak them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Returns a process handle that the caller owns and gives to takeExitCode(), which closes it; 0
// means failure.
std::uintptr_t startWithShell(const std::string &program, const std::string &parameters, bool elevated,
                              std::uint32_t *error)
{
    // Both strings must live until the call below, since info holds just pointers into them.
    const std::wstring file = wide(program);
    const std::wstring arguments = wide(parameters);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // No message box of the shell's own: the caller says what went wrong.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // The verb "runas" asks Windows to start the program with administrator rights, which the user
    // may decline.
    info.lpVerb = elevated ? L"runas" : L"open";
    info.lpFile = file.c_str();
    info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info) || !info.hProcess) {
        if (error)
            *error = GetLastError();
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(info.hProcess);
}

// Does not wait: for a process still running the code is 259 (STILL_ACTIVE), so wait for its end
// first. The handle is closed here and must not be used again.
std::uint32_t takeExitCode(std::uintptr_t process)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(process);
    DWORD code = 0;
    if (!GetExitCodeProcess(handle, &code))
        code = GetLastError();
    CloseHandle(handle);
    return code;
}

std::string programFileName()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means the path was cut; the buffer then doubles, from
        // 260 to 520 and on.
        if (n < path.size()) {
            std::wstring full(path.data(), n);
            const std::size_t cut = full.find_last_of(L"\\/");
            return utf8(cut == std::wstring::npos ? full : full.substr(cut + 1));
        }
        path.resize(path.size() * 2);
    }
}

// Replaces the whole set of attributes; flags that should stay must be passed again.
bool setFileAttributes(const std::string &path, int flags)
{
    return SetFileAttributesW(wide(path).c_str(), DWORD(flags)) != 0;
}

// Returns the value's bytes without converting them. A missing key, an empty value and a path that
// ansiPath() rejects all give an empty string.
std::string readIniValue(const std::string &path, const std::string &section, const std::string &key)
{
    const std::optional<std::string> file = ansiPath(path);
    if (!file)
        return {};
    std::vector<char> value(256);
    for (;;) {
        const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value.data(),
                                                 DWORD(value.size()), file->c_str());
        // A value that filled the buffer may have been cut: ask again with more room.
        if (n + 1 < value.size())
            return std::string(value.data(), n);
        value.resize(value.size() * 2);
    }
}

// An empty value is written as empty; the key stays. Give a full path, since Windows looks for a
// bare file name in its own folder.
bool writeIniValue(const std::string &path, const std::string &section, const std::string &key,
                   const std::string &value)
{
    const std::optional<std::string> file = ansiPath(path);
    if (!file)
        return false;
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file->c_str()) != 0;
}

} // namespace launcher::win
