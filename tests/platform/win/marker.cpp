// A stand-in program for the Windows tests: when started it writes its own path and
// its command line (UTF-8, one per line) to "started.txt" beside itself, and ends.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t *text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(std::size_t(n - 1));
    return out;
}

} // namespace

int main()
{
    wchar_t self[32768] = {};
    const DWORD n = GetModuleFileNameW(nullptr, self, DWORD(sizeof self / sizeof self[0]));
    if (n == 0)
        return 1;
    std::wstring dir(self, n);
    dir.resize(dir.find_last_of(L'\\') + 1);

    const std::string record = utf8(self) + "\n" + utf8(GetCommandLineW()) + "\n";
    // Written under another name first, so a reader never sees half a record.
    const std::wstring part = dir + L"started.part";
    const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(part.c_str(), (dir + L"started.txt").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
