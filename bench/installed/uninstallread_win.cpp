// The Windows reader of the uninstall keys against the real registry: writes 300
// entries under a key of its own in the current user's hive (as an installer writes
// them: DisplayName, DisplayVersion, UninstallString, more values), reads them again and
// again, prints the time of each read and removes the key. Then reads the system's own
// uninstall keys (both views of the machine's and the user's) the same way.
//
//   bench_installed_read_win.exe [entries] [runs]

#include "platform/win/uninstallentries.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace launcher::win;

namespace {

bool setText(HKEY key, const wchar_t *name, const std::wstring &text)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

template <typename Read> void measure(const char *what, int runs, Read read)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> ms;
    std::size_t count = 0;
    for (int run = 0; run < runs; ++run) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        count = read().size();
        QueryPerformanceCounter(&end);
        ms.push_back(double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: %zu entries read %d times: min %.2f ms, median %.2f ms, max %.2f ms\n", what, count,
                runs, ms.front(), ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char **argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 300;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    if (entries <= 0 || runs <= 0)
        return 2;
    const std::wstring parent = L"Software\\LauncherBench-" + std::to_wstring(GetCurrentProcessId());
    bool written = true;
    for (int i = 0; i < entries && written; ++i) {
        wchar_t name[64];
        if (i % 3 == 0)
            std::swprintf(name, 64, L"{%08d-8C4A-3267-88EA-C3B7C656B903}", i);
        else
            std::swprintf(name, 64, L"Program %d", i);
        HKEY key = nullptr;
        written = RegCreateKeyExW(HKEY_CURRENT_USER, (parent + L"\\" + name).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
        if (!written)
            break;
        written = setText(key, L"DisplayName", std::wstring(L"程序 ") + std::to_wstring(i) + L" (x64)") &&
                  setText(key, L"DisplayVersion", std::to_wstring(i) + L".2." + std::to_wstring(i * 7)) &&
                  setText(key, L"UninstallString", L"\"C:\\Program Files\\P\\uninst.exe\"") &&
                  setText(key, L"Publisher", L"Publisher") &&
                  setText(key, L"InstallLocation", L"C:\\Program Files\\P");
        RegCloseKey(key);
    }
    std::string path = "Software\\LauncherBench-" + std::to_string(GetCurrentProcessId());
    if (written)
        measure("registry, one key", runs,
                [&] { return readUninstallEntries(RegistryHive::CurrentUser, path, RegistryView::Native); });
    RegDeleteTreeW(HKEY_CURRENT_USER, parent.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, parent.c_str());
    if (!written) {
        std::fprintf(stderr, "could not write the entries\n");
        return 1;
    }
    measure("registry, the system's uninstall keys", runs, [] { return readInstalledPrograms(); });
    return 0;
}
