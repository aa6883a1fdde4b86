// The Windows reader of the uninstall keys against the real registry: writes the entries
// into the machine's uninstall key in its 64-bit and its 32-bit view and into the user's, a
// third in each (as an installer writes them: DisplayName, DisplayVersion, UninstallString,
// more values), and times readInstalledPrograms() against the same three keys read one after
// another on the calling thread, turn about, so that both see the same load. Every read must
// return the same entries in the same order. The entries are removed at the end, and any a
// stopped run left behind at the start.
//
//   bench_installed_read_win.exe [entries] [runs]

#include "platform/win/uninstallentries.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using namespace launcher::win;

namespace {

const wchar_t UninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char UninstallPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The names of the keys this program writes begin with it.
const wchar_t Tag[] = L"LauncherBench-";

struct KeySet
{
    HKEY root;
    REGSAM view;
    RegistryHive hive;
    RegistryView readView;
};

const KeySet Sets[] = {
    {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, RegistryHive::LocalMachine, RegistryView::Bits64},
    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, RegistryHive::LocalMachine, RegistryView::Bits32},
    {HKEY_CURRENT_USER, 0, RegistryHive::CurrentUser, RegistryView::Native},
};

bool setText(HKEY key, const wchar_t *name, const std::wstring &text)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Removes the keys below the set's uninstall key whose names begin with `prefix`.
void removeTagged(const KeySet &set, const std::wstring &prefix)
{
    HKEY parent = nullptr;
    if (RegOpenKeyExW(set.root, UninstallKey, 0, KEY_READ | set.view, &parent) != ERROR_SUCCESS)
        return;
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = DWORD(std::size(name));
        if (RegEnumKeyExW(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (std::wstring_view(name, length).substr(0, prefix.size()) == prefix)
            names.emplace_back(name, length);
    }
    RegCloseKey(parent);
    for (const std::wstring &n : names)
        RegDeleteKeyExW(set.root, (std::wstring(UninstallKey) + L"\\" + n).c_str(), set.view, 0);
}

bool writeEntries(int entries, const std::wstring &prefix)
{
    for (int i = 0; i < entries; ++i) {
        wchar_t name[64];
        if (i % 2 == 0)
            std::swprintf(name, 64, L"{%08d-8C4A-3267-88EA-C3B7C656B903}", i);
        else
            std::swprintf(name, 64, L"Program %d", i);
        const KeySet &set = Sets[i % 3];
        HKEY key = nullptr;
        if (RegCreateKeyExW(set.root, (std::wstring(UninstallKey) + L"\\" + prefix + name).c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS | set.view, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        const bool written =
            setText(key, L"DisplayName", std::wstring(L"程序 ") + std::to_wstring(i) + L" (x64)") &&
            setText(key, L"DisplayVersion", std::to_wstring(i) + L".2." + std::to_wstring(i * 7)) &&
            setText(key, L"UninstallString", L"\"C:\\Program Files\\P\\uninst.exe\"") &&
            setText(key, L"Publisher", L"Publisher") &&
            setText(key, L"InstallLocation", L"C:\\Program Files\\P");
        RegCloseKey(key);
        if (!written)
            return false;
    }
    return true;
}

// The three keys one after another on this thread, in readInstalledPrograms()'s order.
std::vector<UninstallEntry> readOneAfterAnother()
{
    std::vector<UninstallEntry> all;
    for (const KeySet &set : Sets) {
        std::vector<UninstallEntry> more = readUninstallEntries(set.hive, UninstallPath, set.readView);
        all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return all;
}

bool sameEntries(const std::vector<UninstallEntry> &a, const std::vector<UninstallEntry> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const UninstallEntry &x, const UninstallEntry &y) {
                          return x.keyName == y.keyName && x.displayName == y.displayName &&
                                 x.displayVersion == y.displayVersion;
                      });
}

struct Reader
{
    const char *what;
    std::vector<UninstallEntry> (*read)();
    std::vector<double> ms;
};

} // namespace

int main(int argc, char **argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 300;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    if (entries <= 0 || runs <= 0)
        return 2;
    for (const KeySet &set : Sets)
        removeTagged(set, Tag);
    const std::wstring prefix = Tag + std::to_wstring(GetCurrentProcessId()) + L"-";
    if (!writeEntries(entries, prefix)) {
        for (const KeySet &set : Sets)
            removeTagged(set, prefix);
        std::fprintf(stderr, "could not write the entries\n");
        return 1;
    }

    Reader readers[] = {{"one key after another", readOneAfterAnother, {}},
                        {"readInstalledPrograms", readInstalledPrograms, {}}};
    const std::vector<UninstallEntry> expected = readOneAfterAnother();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        for (Reader &reader : readers) {
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            const std::vector<UninstallEntry> got = reader.read();
            QueryPerformanceCounter(&end);
            reader.ms.push_back(double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
            if (!sameEntries(got, expected)) {
                std::fprintf(stderr, "%s returned other entries (%zu, not %zu)\n", reader.what, got.size(),
                             expected.size());
                same = false;
            }
        }
    }
    for (const KeySet &set : Sets)
        removeTagged(set, prefix);

    std::printf("%zu entries in the three uninstall keys, %d entries written here\n", expected.size(),
                entries);
    for (Reader &reader : readers) {
        std::sort(reader.ms.begin(), reader.ms.end());
        std::printf("%-22s read %d times: min %.2f ms, median %.2f ms, max %.2f ms\n", reader.what, runs,
                    reader.ms.front(), reader.ms[reader.ms.size() / 2], reader.ms.back());
    }
    return same ? 0 : 1;
}
