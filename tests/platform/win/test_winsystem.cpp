// The Windows half of the services, run under Windows or Wine. The script that runs it
// sets LAUNCHER_TEST_FIXTURES_WIN to the fixtures folder as a Windows path and puts
// marker.exe beside this program.

#include "platform/win/winsystem.h"
#include "update/selfreplace.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace launcher;
using namespace launcher::win;

namespace {

std::wstring W(const std::string &utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string U(const std::wstring &text)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Code page 936 bytes, converted independently of the code under test.
std::string G(const std::string &utf8)
{
    const std::wstring w = W(utf8);
    const int n = WideCharToMultiByte(936, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(936, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string readFile(const std::wstring &path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::wstring &path, const std::string &bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring programDir()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

std::wstring fixture(const std::string &name)
{
    const char *dir = std::getenv("LAUNCHER_TEST_FIXTURES_WIN");
    std::wstring path = W(dir ? dir : "");
    path += L'\\';
    path += W(name);
    return path;
}

// Polls with messages handled until the condition holds or a generous limit passes;
// the limit only keeps a broken run from hanging, it is not a measurement.
template <typename Condition> bool eventually(Condition condition, DWORD limitMs = 60000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > limitMs)
            return false;
        processPendingMessages();
        Sleep(20);
    }
    return true;
}

// A fresh folder under the temporary directory, removed with its files at the end.
class TempDir
{
public:
    TempDir()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        static int counter = 0;
        m_path = std::wstring(base) + L"launcher-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++counter);
        CreateDirectoryW(m_path.c_str(), nullptr);
        m_path += L'\\';
    }
    ~TempDir()
    {
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileW((m_path + L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring file = m_path + found.cFileName;
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(file.c_str());
                }
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(m_path.c_str());
    }
    const std::wstring &path() const { return m_path; }
    std::wstring operator/(const std::string &name) const { return m_path + W(name); }

private:
    std::wstring m_path;
};

// The record marker.exe leaves in `dir` (its own path and its command line, one line
// each) once it can be read whole; empty until then. The file can be seen a moment
// before it can be read: under Wine, an open for reading right after it appears fails
// now and then with a sharing violation (the file is still held open as it is put in
// place), and the read finds nothing. A test waits for the record it checks, never for
// the file alone.
std::string startedRecord(const TempDir &dir)
{
    const std::string record = readFile(dir / "started.txt");
    const bool whole = !record.empty() && record.back() == '\n' &&
                       std::count(record.begin(), record.end(), '\n') == 2 && record.front() != '\n';
    return whole ? record : std::string();
}

// Top-level test windows of our own classes, destroyed with the object.
class Windows
{
public:
    ~Windows()
    {
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            DestroyWindow(*it);
        processPendingMessages();
    }
    HWND create(const std::string &className, const std::string &title, bool visible, HWND owner = nullptr)
    {
        const std::wstring cls = W(className);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = cls.c_str();
        RegisterClassW(&wc); // fails harmlessly when already registered
        const DWORD style =
            (owner ? WS_POPUP | WS_CAPTION : WS_OVERLAPPEDWINDOW) | (visible ? WS_VISIBLE : 0);
        const HWND hwnd = CreateWindowExW(0, cls.c_str(), W(title).c_str(), style, 10, 10, 200, 100, owner,
                                          nullptr, wc.hInstance, nullptr);
        if (hwnd)
            m_windows.push_back(hwnd);
        processPendingMessages();
        return hwnd;
    }

private:
    std::vector<HWND> m_windows;
};

// The first visible parentless window of this process, by the system's own
// enumeration rather than the search under test.
HWND firstVisibleWindowOfProcess()
{
    struct Found
    {
        HWND window = nullptr;
    } found;
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && !GetParent(hwnd)) {
                reinterpret_cast<Found *>(data)->window = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

} // namespace

TEST(Text, Gbk)
{
    EXPECT_EQ(utf8ToGbk("友情提醒"), std::string("\xd3\xd1\xc7\xe9\xcc\xe1\xd0\xd1"));
    EXPECT_EQ(gbkToUtf8("\xb4\xb0\xbf\xda"), "窗口");
    EXPECT_EQ(utf8ToGbk("plain"), "plain");
    EXPECT_EQ(utf8ToGbk(""), "");
}

TEST(Program, FileName)
{
    EXPECT_EQ(programFileName(), "test_winsystem.exe");
    EXPECT_NE(currentProcessId(), 0u);
}

namespace {

const std::string kEmulationKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
const std::string kGpuKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_GPU_RENDERING";

// Type and data of a current-user value, read back by the registry's own query.
bool readValue(const std::string &key, const std::string &name, DWORD *type, std::vector<BYTE> *data)
{
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, W(key).c_str(), W(name).c_str(), RRF_RT_ANY | RRF_NOEXPAND, type,
                     nullptr, &size) != ERROR_SUCCESS)
        return false;
    data->assign(size, 0);
    return RegGetValueW(HKEY_CURRENT_USER, W(key).c_str(), W(name).c_str(), RRF_RT_ANY | RRF_NOEXPAND, type,
                        data->data(), &size) == ERROR_SUCCESS;
}

std::optional<DWORD> readDword(const std::string &key, const std::string &name)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!readValue(key, name, &type, &data) || type != REG_DWORD || data.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    return value;
}

} // namespace

TEST(Registry, FeatureControlValuesNamedAfterTheExecutable)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, W(kEmulationKey).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, W(kEmulationKey).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, W(kGpuKey).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, W(kGpuKey).c_str());
    ASSERT_FALSE(readDword(kEmulationKey, programFileName()).has_value());

    const std::string exe = programFileName();
    ASSERT_TRUE(writeRegistryDword(kRegistryCurrentUser, kEmulationKey + "\\" + exe, 11001));
    ASSERT_TRUE(writeRegistryDword(kRegistryCurrentUser, kGpuKey + "\\" + exe, 1));
    EXPECT_EQ(readDword(kEmulationKey, exe), std::optional<DWORD>(11001));
    EXPECT_EQ(readDword(kGpuKey, exe), std::optional<DWORD>(1));

    // A renamed executable adds its own pair; the old one stays.
    ASSERT_TRUE(writeRegistryDword(kRegistryCurrentUser, kEmulationKey + "\\已更新_" + exe, 11001));
    EXPECT_EQ(readDword(kEmulationKey, "已更新_" + exe), std::optional<DWORD>(11001));
    EXPECT_EQ(readDword(kEmulationKey, exe), std::optional<DWORD>(11001));
    // Writing again replaces the data.
    ASSERT_TRUE(writeRegistryDword(kRegistryCurrentUser, kEmulationKey + "\\" + exe, 0));
    EXPECT_EQ(readDword(kEmulationKey, exe), std::optional<DWORD>(0));
}

TEST(Registry, StringsAndRefusals)
{
    const std::string key = "Software\\LauncherTests\\子键 a";
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\LauncherTests");
    ASSERT_TRUE(writeRegistryString(kRegistryCurrentUser, key + "\\名称", "值 value"));
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(readValue(key, "名称", &type, &data));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(U(std::wstring(reinterpret_cast<const wchar_t *>(data.data()))), "值 value");

    EXPECT_FALSE(writeRegistryDword(1, key + "\\other", 1));              // not the current user
    EXPECT_FALSE(writeRegistryDword(kRegistryCurrentUser, "novalue", 1)); // no key path
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\LauncherTests");
}

namespace {

// Looks at the message box from inside its own modal loop.
struct BoxProbe
{
    HWND box = nullptr;
    HWND owner = nullptr;
    std::string titleGbk;
    bool pressOk = false;
    UINT_PTR timer = 0;
};
BoxProbe *g_probe = nullptr;

void CALLBACK probeBox(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_probe || g_probe->box)
        return;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM) -> BOOL {
            char cls[16] = {};
            GetClassNameA(hwnd, cls, int(sizeof cls));
            if (std::string(cls) == "#32770" && IsWindowVisible(hwnd)) {
                g_probe->box = hwnd;
                g_probe->owner = GetWindow(hwnd, GW_OWNER);
                g_probe->titleGbk = windowTextGbk(reinterpret_cast<WindowHandle>(hwnd));
                if (g_probe->pressOk)
                    PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
                return FALSE;
            }
            return TRUE;
        },
        0);
}

class ProbeScope
{
public:
    explicit ProbeScope(BoxProbe &probe)
    {
        g_probe = &probe;
        probe.timer = SetTimer(nullptr, 0, 20, probeBox);
    }
    ~ProbeScope()
    {
        KillTimer(nullptr, g_probe->timer);
        g_probe = nullptr;
    }
};

} // namespace

TEST(TimedNotice, TimesOutOwnedByTheProcessWindow)
{
    Windows windows;
    const HWND hidden = windows.create("LauncherNoticeHidden", "菜单", false);
    const HWND main = windows.create("LauncherNoticeMain", "主窗口", true);
    ASSERT_TRUE(hidden && main);

    BoxProbe probe;
    int result = -1;
    {
        ProbeScope scope(probe);
        TimedNotice notice;
        notice.textGbk = G("三百毫秒后关闭");
        notice.timeoutMs = 300;
        result = timedNotice(notice);
    }
    EXPECT_EQ(result, 31999);
    ASSERT_NE(probe.box, nullptr);
    EXPECT_EQ(probe.owner, main);
    EXPECT_TRUE(IsWindowVisible(probe.owner));
    EXPECT_EQ(GetParent(probe.owner), nullptr);
    EXPECT_EQ(probe.titleGbk, G("友情提醒"));
    EXPECT_FALSE(IsWindow(probe.box));
}

TEST(TimedNotice, OkGivesZeroAndNoWindowMeansNoOwner)
{
    BoxProbe probe;
    probe.pressOk = true;
    int result = -1;
    {
        ProbeScope scope(probe);
        TimedNotice notice;
        notice.textGbk = "ok";
        notice.titleGbk = G("提示");
        notice.timeoutMs = 60000;
        result = timedNotice(notice);
    }
    EXPECT_EQ(result, 0);
    ASSERT_NE(probe.box, nullptr);
    EXPECT_EQ(probe.owner, nullptr);
    EXPECT_EQ(probe.titleGbk, G("提示"));
}

TEST(TimedNotice, BoxResultIs32000OnTimeOut)
{
    EXPECT_EQ(messageBoxTimeout(0, "direct", "box", 0, 200), 32000);
}

// Parameter types live outside the anonymous namespace: GoogleTest's factories hold them.
struct SearchCase
{
    const char *name;
    std::optional<std::string> title; // UTF-8 here, GBK to the search
    std::optional<std::string> cls;
    std::optional<int> limit;
    bool visibleOnly;
    int expected; // index into the windows below, -1 for none
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowSearchTest : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(WindowSearchTest, Finds)
{
    const SearchCase &c = GetParam();
    Windows windows;
    const HWND made[] = {
        windows.create("LauncherSearchAlpha", "搜索窗口 甲", true),
        windows.create("LauncherSearchBeta", "Beta window", true),
        windows.create("LauncherSearchHidden", "隐藏窗口", false),
    };
    const HWND owned = windows.create("LauncherSearchOwned", "owned popup", true, made[0]);
    ASSERT_TRUE(made[0] && made[1] && made[2] && owned);

    WindowSearch search;
    search.processId = currentProcessId();
    if (c.title)
        search.titleFragmentGbk = G(*c.title);
    search.classFragment = c.cls;
    search.timeLimitMs = c.limit;
    search.visibleOnly = c.visibleOnly;
    const WindowHandle found = findProcessWindow(search);
    EXPECT_EQ(found, c.expected < 0 ? 0 : reinterpret_cast<WindowHandle>(made[c.expected]));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSearchTest,
    ::testing::Values(SearchCase{"title", "窗口 甲", std::nullopt, std::nullopt, true, 0},
                      SearchCase{"class", std::nullopt, "Beta", std::nullopt, true, 1},
                      SearchCase{"both", "甲", "SearchAlpha", std::nullopt, true, 0},
                      SearchCase{"both_one_wrong", "甲", "SearchBeta", std::nullopt, true, -1},
                      SearchCase{"case_sensitive", "beta", std::nullopt, std::nullopt, true, -1},
                      SearchCase{"hidden_skipped", "隐藏", std::nullopt, std::nullopt, true, -1},
                      SearchCase{"hidden_found_when_asked", "隐藏", std::nullopt, std::nullopt, false, 2},
                      SearchCase{"owned_popup_has_parent", "owned popup", std::nullopt, std::nullopt, true,
                                 -1},
                      SearchCase{"negative_limit", "甲", std::nullopt, -1, true, 0},
                      SearchCase{"negative_limit_2", "Beta", std::nullopt, -5, true, 1},
                      SearchCase{"zero_limit", "甲", std::nullopt, 0, true, -1},
                      // Without a limit this would wait a year if the end of the
                      // enumeration did not end the search.
                      SearchCase{"no_match_no_limit", "不存在的窗口", std::nullopt, std::nullopt, true, -1}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

TEST(WindowSearch, NeitherFragmentGivesTheFirstVisibleWindow)
{
    Windows windows;
    const HWND hidden = windows.create("LauncherSearchHidden", "隐藏窗口", false);
    const HWND a = windows.create("LauncherSearchAlpha", "甲", true);
    const HWND b = windows.create("LauncherSearchBeta", "乙", true);
    ASSERT_TRUE(hidden && a && b);
    WindowSearch search;
    search.processId = currentProcessId();
    const WindowHandle found = findProcessWindow(search);
    EXPECT_NE(found, 0u);
    EXPECT_EQ(found, reinterpret_cast<WindowHandle>(firstVisibleWindowOfProcess()));
    EXPECT_NE(found, reinterpret_cast<WindowHandle>(hidden));

    // Another process's id finds none of ours.
    search.processId = currentProcessId() + 4;
    EXPECT_EQ(findProcessWindow(search), 0u);
}

TEST(WindowSearch, HandlesEventsBetweenPasses)
{
    Windows windows;
    ASSERT_TRUE(windows.create("LauncherSearchAlpha", "甲", true));
    ASSERT_TRUE(windows.create("LauncherSearchBeta", "乙", true));
    int calls = 0;
    WindowSearch search;
    search.processId = currentProcessId();
    search.titleFragmentGbk = G("不存在");
    EXPECT_EQ(findProcessWindow(search, [&] { ++calls; }), 0u);
    // At least our two visible windows were looked at and did not match.
    EXPECT_GE(calls, 2);
}

TEST(WindowText, Gbk)
{
    Windows windows;
    const HWND a = windows.create("LauncherTextWindow", "窗口 text 甲", true);
    const HWND empty = windows.create("LauncherTextWindow", "", true);
    EXPECT_EQ(windowTextGbk(reinterpret_cast<WindowHandle>(a)), G("窗口 text 甲"));
    EXPECT_EQ(windowTextGbk(reinterpret_cast<WindowHandle>(empty)), "");
}

TEST(Folders, DesktopEndsInBackslash)
{
    const std::string desktop = desktopFolder();
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop.back(), '\\');
    const DWORD attributes = GetFileAttributesW(W(desktop).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A user whose profile folders carry Chinese names (a Chinese user name, or folders moved
// by the user): the shell's folders come back whole, and a file can be made in them.
TEST(Folders, KnownFoldersWithChineseNames)
{
    const wchar_t *key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    struct Folder
    {
        const wchar_t *value;
        std::string (*get)();
        const char *name;
    };
    const Folder folders[] = {
        {L"Desktop", desktopFolder, "桌面"},
        {L"{374DE290-123F-4565-9164-39C4925E467B}", downloadsFolder, "下载"},
    };
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring profile = std::wstring(temp) + W("用户 张三");
    CreateDirectoryW(profile.c_str(), nullptr);
    HKEY shellFolders = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                              &shellFolders, nullptr),
              ERROR_SUCCESS);
    for (const Folder &folder : folders) {
        SCOPED_TRACE(folder.name);
        // The user's own setting is put back afterwards.
        std::vector<BYTE> saved(4096);
        DWORD savedType = 0;
        DWORD savedSize = DWORD(saved.size());
        const bool hadValue = RegQueryValueExW(shellFolders, folder.value, nullptr, &savedType, saved.data(),
                                               &savedSize) == ERROR_SUCCESS;
        const std::wstring path = profile + L"\\" + W(folder.name);
        CreateDirectoryW(path.c_str(), nullptr);
        ASSERT_EQ(RegSetValueExW(shellFolders, folder.value, 0, REG_EXPAND_SZ,
                                 reinterpret_cast<const BYTE *>(path.c_str()), DWORD((path.size() + 1) * 2)),
                  ERROR_SUCCESS);
        const std::string got = folder.get();
        if (hadValue)
            RegSetValueExW(shellFolders, folder.value, 0, savedType, saved.data(), savedSize);
        else
            RegDeleteValueW(shellFolders, folder.value);
        EXPECT_EQ(got, U(path) + "\\");
        const std::wstring file = W(got) + W("文件.txt");
        EXPECT_TRUE(writeFile(file, "x"));
        EXPECT_EQ(readFile(file), "x");
        DeleteFileW(file.c_str());
        RemoveDirectoryW(path.c_str());
    }
    RegCloseKey(shellFolders);
    RemoveDirectoryW(profile.c_str());
}

TEST(Folders, DownloadsEndsInBackslash)
{
    const std::string downloads = downloadsFolder();
    ASSERT_FALSE(downloads.empty());
    EXPECT_EQ(downloads.back(), '\\');
}

TEST(Files, AttributesReplaced)
{
    TempDir dir;
    const std::wstring file = dir / "ExuiKrnln_Win32.lib";
    ASSERT_TRUE(writeFile(file, "x"));
    const DWORD mask = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    ASSERT_TRUE(setFileAttributes(U(file), 6));
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & mask, DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(setFileAttributes(U(file), 2));
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & mask, DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(setFileAttributes(U(dir / "missing.txt"), 2));
}

TEST(OpenAddress, RefusesEverythingButWebAddresses)
{
    for (const char *url : {"file:///c:/windows/notepad.exe", "ftp://example.org/a", "mailto:a@example.org",
                            "javascript:alert(1)", "c:\\windows\\notepad.exe", "http:/example.org",
                            "httpx://a", "", "notepad.exe"})
        EXPECT_FALSE(openAddress(url)) << url;
}

TEST(OpenAddress, WebAddressGoesToTheShellHandler)
{
    // The test's own prefix sends https to the marker program instead of a browser.
    TempDir dir;
    ASSERT_TRUE(CopyFileW((programDir() + L"marker.exe").c_str(), (dir / "handler.exe").c_str(), FALSE));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"https\\shell\\open\\command", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring command = L"\"" + (dir / "handler.exe") + L"\" \"%1\"";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                   DWORD((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    ASSERT_TRUE(openAddress("HTTPS://example.org/update?a=1&b=2"));
    std::string record;
    ASSERT_TRUE(eventually([&] { return !(record = startedRecord(dir)).empty(); }));
    EXPECT_NE(record.find("example.org/update?a=1&b=2"), std::string::npos) << record;
}

TEST(RunHidden, StartsWithoutWaiting)
{
    TempDir dir;
    const std::wstring program = dir / "程序 a.exe";
    ASSERT_TRUE(CopyFileW((programDir() + L"marker.exe").c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(runHidden("\"" + U(program) + "\" first 第二"));
    std::string record;
    ASSERT_TRUE(eventually([&] { return !(record = startedRecord(dir)).empty(); }));
    EXPECT_NE(record.find("程序 a.exe"), std::string::npos);
    EXPECT_NE(record.find("first 第二"), std::string::npos);

    EXPECT_FALSE(runHidden("\"" + U(dir / "missing.exe") + "\""));
    EXPECT_FALSE(runHidden(""));
}

TEST(Ini, OurWritersFileReadsTheSameThroughTheProfileApi)
{
    // The bytes our INI writer produces (its own tests compare against the same file).
    const std::string path = U(fixture("ini\\writer_output.ini"));
    EXPECT_EQ(readIniValue(path, "Music configuration", "configuration"), "1");
    EXPECT_EQ(readIniValue(path, "music CONFIGURATION", "Volume"), "80");
    EXPECT_EQ(readIniValue(path, "Window", "title"), "launcher main");
    EXPECT_EQ(readIniValue(path, "Window", "missing"), "");
    EXPECT_EQ(readIniValue(path, "Missing", "configuration"), "");
    EXPECT_EQ(readIniValue(U(fixture("ini\\no_such_file.ini")), "Window", "title"), "");
}

TEST(Ini, ProfileApiWritesWhatOurReaderReads)
{
    TempDir dir;
    const std::string path = U(dir / "Music configuration.ini");
    ASSERT_TRUE(writeIniValue(path, "Music configuration", "configuration", "1"));
    ASSERT_TRUE(writeIniValue(path, G("音乐"), G("歌名"), G("轻音乐 一")));
    ASSERT_TRUE(writeIniValue(path, "Music configuration", "configuration", "0"));
    ASSERT_TRUE(writeIniValue(path, "Music configuration", "volume", "80"));
    EXPECT_EQ(readIniValue(path, "Music configuration", "configuration"), "0");
    EXPECT_EQ(readIniValue(path, G("音乐"), G("歌名")), G("轻音乐 一"));
    // Our Linux reader reads this same fixture and must find the same values.
    EXPECT_EQ(readFile(W(path)), readFile(fixture("ini\\profile_api_output.ini")));
}

struct ReplaceCase
{
    const char *id;
    const char *name;
};

void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << c.id;
}

class SelfReplaceTest : public ::testing::TestWithParam<ReplaceCase>
{
};

namespace {

// The program runs the script from its own directory, which is the current one.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const std::wstring &dir)
    {
        wchar_t old[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, old);
        m_old = old;
        SetCurrentDirectoryW(dir.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryW(m_old.c_str()); }

private:
    std::wstring m_old;
};

} // namespace

TEST_P(SelfReplaceTest, BatchScriptReplacesTheProgram)
{
    const std::string name = GetParam().name;
    const std::string newName = updatedProgramName(name);
    TempDir dir;
    ASSERT_TRUE(writeFile(dir / name, "old program"));
    ASSERT_TRUE(CopyFileW((programDir() + L"marker.exe").c_str(),
                          (dir / std::string(kUpdateTempFileName)).c_str(), FALSE));
    const std::string script = G(batchScriptUtf8(name));
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(writeFile(dir / std::string(kUpdateBatchFileName), script));

    {
        CurrentDirectory here(dir.path());
        // The system's reason, should the start fail (it did once, on a loaded machine).
        ASSERT_TRUE(runHidden("cmd.exe /c " + std::string(kUpdateBatchFileName)))
            << "CreateProcess error " << GetLastError();
    }
    // The script ends by deleting itself, after it has started the updated program.
    std::string record;
    ASSERT_TRUE(eventually([&] {
        return !(record = startedRecord(dir)).empty() && !exists(dir / std::string(kUpdateBatchFileName));
    }));

    const std::string startedAs = record.substr(0, record.find('\n'));
    EXPECT_EQ(startedAs, U(dir / newName)) << record;
    EXPECT_FALSE(exists(dir / name));
    EXPECT_FALSE(exists(dir / std::string(kUpdateTempFileName)));
    EXPECT_TRUE(exists(dir / newName));
    EXPECT_FALSE(exists(dir / std::string(kUpdateBatchFileName)));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SelfReplaceTest,
    ::testing::Values(ReplaceCase{"plain", "launcher.exe"}, ReplaceCase{"blanks", "my  launcher v1.exe"},
                      ReplaceCase{"ampersand", "a&b.exe"}, ReplaceCase{"percent", "100%.exe"},
                      ReplaceCase{"variable", "%PATH%x.exe"}, ReplaceCase{"caret_bang", "a^b!.exe"},
                      ReplaceCase{"chinese", "轻量启动器.exe"}),
    [](const ::testing::TestParamInfo<ReplaceCase> &info) { return std::string(info.param.id); });

TEST(SelfReplace, ExistingTargetIsStartedAndTheDownloadStays)
{
    const std::string name = "launcher.exe";
    const std::string newName = updatedProgramName(name);
    TempDir dir;
    ASSERT_TRUE(writeFile(dir / name, "old program"));
    ASSERT_TRUE(CopyFileW((programDir() + L"marker.exe").c_str(), (dir / newName).c_str(), FALSE));
    ASSERT_TRUE(writeFile(dir / std::string(kUpdateTempFileName), "downloaded"));
    ASSERT_TRUE(writeFile(dir / std::string(kUpdateBatchFileName), G(batchScriptUtf8(name))));
    {
        CurrentDirectory here(dir.path());
        // The system's reason, should the start fail (it did once, on a loaded machine).
        ASSERT_TRUE(runHidden("cmd.exe /c " + std::string(kUpdateBatchFileName)))
            << "CreateProcess error " << GetLastError();
    }
    // The script ends by deleting itself, after it has started the updated program.
    std::string record;
    ASSERT_TRUE(eventually([&] {
        return !(record = startedRecord(dir)).empty() && !exists(dir / std::string(kUpdateBatchFileName));
    }));
    EXPECT_EQ(readFile(dir / std::string(kUpdateTempFileName)), "downloaded");
    EXPECT_FALSE(exists(dir / name));
    EXPECT_EQ(record.substr(0, record.find('\n')), U(dir / newName));
}

struct ScriptCase
{
    const char *id;
    const char *fixture; // the script as the program writes it (checked in test_selfreplace)
    const char *name;
    bool namesAsArguments; // the script takes the names from its command line
    const char *bystander; // a file a "?" in place of a lost character would match
};

void PrintTo(const ScriptCase &c, std::ostream *os)
{
    *os << c.id;
}

class SelfReplaceScriptTest : public ::testing::TestWithParam<ScriptCase>
{
};

// The scripts exactly as the program writes them, run by cmd: the program is replaced by
// the download, the updated program is started, and no other file is touched.
TEST_P(SelfReplaceScriptTest, ReplacesOnlyTheProgram)
{
    const ScriptCase c = GetParam();
    const std::string name = c.name;
    const std::string newName = updatedProgramName(name);
    TempDir dir;
    const std::string script = readFile(fixture(c.fixture));
    ASSERT_FALSE(script.empty());
    const std::string download = readFile(programDir() + L"marker.exe");
    ASSERT_FALSE(download.empty());
    ASSERT_TRUE(writeFile(dir / name, "old program"));
    ASSERT_TRUE(writeFile(dir / c.bystander, "another program"));
    ASSERT_TRUE(writeFile(dir / std::string(kUpdateTempFileName), download));
    ASSERT_TRUE(writeFile(dir / std::string(kUpdateBatchFileName), script));

    // As the program's runProgram quotes them: an argument with a blank goes in quotes.
    std::string command = "cmd.exe /c " + std::string(kUpdateBatchFileName);
    if (c.namesAsArguments)
        command += " \"" + name + " \" \"" + newName + " \"";
    {
        CurrentDirectory here(dir.path());
        ASSERT_TRUE(runHidden(command)) << "CreateProcess error " << GetLastError();
    }
    // The script ends by deleting itself, after it has started the updated program.
    std::string record;
    ASSERT_TRUE(eventually([&] {
        return !(record = startedRecord(dir)).empty() && !exists(dir / std::string(kUpdateBatchFileName));
    }));

    EXPECT_EQ(record.substr(0, record.find('\n')), U(dir / newName)) << record;
    EXPECT_EQ(readFile(dir / newName), download);
    EXPECT_FALSE(exists(dir / name));
    EXPECT_FALSE(exists(dir / std::string(kUpdateTempFileName)));
    EXPECT_EQ(readFile(dir / c.bystander), "another program");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SelfReplaceScriptTest,
    ::testing::Values(
        ScriptCase{"gbk_chinese", "5update_chinese.bat", "轻量启动器.exe", false, "其他程序.exe"},
        ScriptCase{"gbk_marks", "5update_marks.bat", "my tool 100% & more^!.exe", false, "my tool.exe"},
        ScriptCase{"korean", "5update_unicode.bat", "업데이트.exe", true, "abcd.exe"},
        ScriptCase{"emoji", "5update_unicode.bat", "launcher😀.exe", true, "launcherX.exe"},
        ScriptCase{"accented_greek", "5update_unicode.bat", "ἄλφα.exe", true, "aλφα.exe"},
        ScriptCase{"korean_marks", "5update_unicode.bat", "업데이트 & a^b!,c;d=e.exe", true,
                   "abcd & a^b!,c;d=e.exe"}),
    [](const ::testing::TestParamInfo<ScriptCase> &info) { return std::string(info.param.id); });
