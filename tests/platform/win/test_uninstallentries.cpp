// The uninstall keys as the Win32 reader sees them, written here with the registry API
// itself: the keys a test writes are its own and removed at the end.

#include "platform/win/uninstallentries.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace launcher::win;

namespace {

// Relative to a root key and without a WOW64 part: which half of the machine's registry it means
// is left to the view flag passed beside it.
const wchar_t UninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The length is passed explicitly, so no ending zero is counted and a zero inside the text is
// kept: "33.0.3" plus '\0' gives 7 characters. Empty text gives an empty string.
std::wstring wideOf(const std::string &utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

// The process id keeps runs going on at the same time off each other's keys; `what` separates the
// keys within one run.
std::string uniqueName(const char *what)
{
    return std::string("LauncherTest-") + what + "-" + std::to_string(GetCurrentProcessId());
}

// A key and its values, written through the registry API; the key is deleted with
// everything below it when the object goes.
class TestKey
{
public:
    // Missing parent keys are created too, and an existing key is simply opened. A `view` of 0
    // asks for the process's default view. Failure shows only through ok(), which a test has to
    // check before it sets values.
    TestKey(HKEY root, const std::wstring &path, REGSAM view) : m_root(root), m_path(path), m_view(view)
    {
        m_ok = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &m_key,
                               nullptr) == ERROR_SUCCESS;
    }
    // This also runs when a failed ASSERT leaves the test early. Objects go in reverse order of
    // declaration, so a parent declared first is deleted after its children.
    ~TestKey()
    {
        if (m_key)
            RegCloseKey(m_key);
        RegDeleteTreeW(m_root, m_path.c_str());
        // RegDeleteTreeW leaves the key itself in the view it was not opened in.
        RegDeleteKeyExW(m_root, m_path.c_str(), m_view, 0);
    }
    bool ok() const { return m_ok; }
    // bytes < 0: the text with its ending zero.
    bool set(const wchar_t *name, DWORD type, const std::string &utf8, int bytes = -1)
    {
        const std::wstring text = wideOf(utf8);
        const DWORD size = bytes < 0 ? DWORD((text.size() + 1) * sizeof(wchar_t)) : DWORD(bytes);
        return RegSetValueExW(m_key, name, 0, type, reinterpret_cast<const BYTE *>(text.c_str()), size) ==
               ERROR_SUCCESS;
    }
    bool setDword(const wchar_t *name, DWORD value)
    {
        return RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                              sizeof value) == ERROR_SUCCESS;
    }

private:
    HKEY m_root;
    std::wstring m_path;
    REGSAM m_view;
    HKEY m_key = nullptr;
    bool m_ok = false;
};

using Row = std::tuple<std::string, std::string, std::string>;

// Reduces the entries to the three compared fields and sorts them, so a test does not depend on
// the order in which the registry lists keys.
std::vector<Row> rows(const std::vector<UninstallEntry> &entries)
{
    std::vector<Row> out;
    for (const UninstallEntry &e : entries)
        out.emplace_back(e.keyName, e.displayName, e.displayVersion);
    std::sort(out.begin(), out.end());
    return out;
}

bool lists(const std::vector<UninstallEntry> &entries, const std::string &keyName)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const UninstallEntry &e) { return e.keyName == keyName; });
}

} // namespace

// Works below a parent key of its own, so the whole result can be compared and an unexpected extra
// entry fails the test.
TEST(UninstallEntries, ValuesAsTheInstallersWriteThem)
{
    const std::string parent = "Software\\" + uniqueName("values");
    const std::wstring base = wideOf(parent) + L"\\";
    // The longest name a key may have.
    const std::string longName(255, 'n');
    // Goes last, with what is left below it.
    TestKey parentKey(HKEY_CURRENT_USER, wideOf(parent), 0);
    TestKey wechat(HKEY_CURRENT_USER, base + L"Weixin", 0);
    TestKey msi(HKEY_CURRENT_USER, base + L"{EC9ADCD4-8C4A-3267-88EA-C3B7C656B903}", 0);
    TestKey expand(HKEY_CURRENT_USER, base + L"Expand", 0);
    TestKey unterminated(HKEY_CURRENT_USER, base + L"Unterminated", 0);
    TestKey numbered(HKEY_CURRENT_USER, base + L"Numbered", 0);
    TestKey longValue(HKEY_CURRENT_USER, base + wideOf(longName), 0);
    // A grandchild of the parent with a display name of its own. No expected row names it, so the
    // reader must stop at direct subkeys.
    TestKey deeper(HKEY_CURRENT_USER, base + L"Weixin\\Parts", 0);
    ASSERT_TRUE(parentKey.ok() && wechat.ok() && msi.ok() && expand.ok() && unterminated.ok() &&
                numbered.ok() && longValue.ok() && deeper.ok());
    ASSERT_TRUE(wechat.set(L"DisplayName", REG_SZ, "微信"));
    ASSERT_TRUE(wechat.set(L"DisplayVersion", REG_SZ, "4.0.1.11"));
    ASSERT_TRUE(wechat.set(L"UninstallString", REG_SZ, "\"C:\\Program Files\\Tencent\\Weixin\\uninst.exe\""));
    // The key is still expected in the result: the reader does not filter on this value.
    ASSERT_TRUE(msi.setDword(L"SystemComponent", 1));
    ASSERT_TRUE(msi.set(L"DisplayVersion", REG_SZ, "144.0.7559.110"));
    ASSERT_TRUE(expand.set(L"DisplayName", REG_EXPAND_SZ, "%ProgramFiles%"));
    // Stored without the zero that should end it, and with two.
    ASSERT_TRUE(unterminated.set(L"DisplayName", REG_SZ, "OBS Studio", 10 * sizeof(wchar_t)));
    // The text is 7 characters including its own zero; the eighth is the string's ending zero. The
    // 16 bytes thus hold "33.0.3" and two zeros, neither of which may show in the result.
    ASSERT_TRUE(
        unterminated.set(L"DisplayVersion", REG_SZ, std::string("33.0.3") + '\0', 8 * sizeof(wchar_t)));
    // A number where text belongs: the expected row keeps the key and has an empty version.
    ASSERT_TRUE(numbered.setDword(L"DisplayVersion", 7));
    // Longer than the first buffer the reader takes.
    const std::string longText(1000, 'x');
    ASSERT_TRUE(longValue.set(L"DisplayName", REG_SZ, longText));
    ASSERT_TRUE(deeper.set(L"DisplayName", REG_SZ, "a part"));

    // A missing value is expected as an empty string, and "%ProgramFiles%" comes back unexpanded.
    std::vector<Row> expected{
        {longName, longText, ""},       {"Expand", "%ProgramFiles%", ""},
        {"Numbered", "", ""},           {"Unterminated", "OBS Studio", "33.0.3"},
        {"Weixin", "微信", "4.0.1.11"}, {"{EC9ADCD4-8C4A-3267-88EA-C3B7C656B903}", "", "144.0.7559.110"},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows(readUninstallEntries(RegistryHive::CurrentUser, parent, RegistryView::Native)), expected);
    EXPECT_TRUE(
        readUninstallEntries(RegistryHive::CurrentUser, parent + "-missing", RegistryView::Native).empty());
}

// Uses the real uninstall keys, which may hold other programs, so it looks for its own names
// instead of comparing whole lists. Writing below HKEY_LOCAL_MACHINE normally needs administrator
// rights.
TEST(UninstallEntries, TheMachinesBothViewsAndTheUsersKey)
{
    const std::string name32 = uniqueName("x86");
    const std::string name64 = uniqueName("x64");
    const std::string nameUser = uniqueName("user");
    const std::wstring key = std::wstring(UninstallKey) + L"\\";
    // The same path is used for both machine keys; just the view flag sends them to different
    // halves of the registry.
    TestKey x86(HKEY_LOCAL_MACHINE, key + wideOf(name32), KEY_WOW64_32KEY);
    TestKey x64(HKEY_LOCAL_MACHINE, key + wideOf(name64), KEY_WOW64_64KEY);
    TestKey user(HKEY_CURRENT_USER, key + wideOf(nameUser), 0);
    ASSERT_TRUE(x86.ok() && x64.ok() && user.ok());
    ASSERT_TRUE(x86.set(L"DisplayVersion", REG_SZ, "1.32"));
    ASSERT_TRUE(x64.set(L"DisplayVersion", REG_SZ, "1.64"));
    ASSERT_TRUE(user.set(L"DisplayVersion", REG_SZ, "1.0"));

    const char *path = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    const auto view32 = readUninstallEntries(RegistryHive::LocalMachine, path, RegistryView::Bits32);
    const auto view64 = readUninstallEntries(RegistryHive::LocalMachine, path, RegistryView::Bits64);
    EXPECT_TRUE(lists(view32, name32));
    EXPECT_FALSE(lists(view32, name64));
    EXPECT_TRUE(lists(view64, name64));
    EXPECT_FALSE(lists(view64, name32));

    // The combined list must hold each of the three names exactly once: 0 would mean a source was
    // left out, 2 that one was read twice.
    const std::vector<UninstallEntry> all = readInstalledPrograms();
    for (const std::string &name : {name32, name64, nameUser})
        EXPECT_EQ(
            std::count_if(all.begin(), all.end(), [&](const UninstallEntry &e) { return e.keyName == name; }),
            1)
            << name;
}
