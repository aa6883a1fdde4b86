#include "platform/win/uninstallentries.h"

#include <windows.h>

#include <future>
#include <iterator>
#include <system_error>
#include <utility>

namespace launcher::win {

namespace {

const char UninstallPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::wstring uninstallWide(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string uninstallUtf8(const wchar_t *text, std::size_t size)
{
    if (size == 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(size), out.data(), n, nullptr, nullptr);
    return out;
}

// A string value of an open key, without the zeros that end it; empty for a missing
// value or one of another kind.
std::string uninstallString(HKEY key, const wchar_t *name, std::wstring &buffer)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD type = 0;
        DWORD bytes = DWORD(buffer.size() * sizeof(wchar_t));
        const LONG status =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &bytes);
        if (status == ERROR_MORE_DATA) {
            buffer.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return {};
        // A value need not end in a zero, and may end in more than one.
        std::size_t size = bytes / sizeof(wchar_t);
        while (size > 0 && buffer[size - 1] == L'\0')
            --size;
        return uninstallUtf8(buffer.data(), size);
    }
    return {};
}

} // namespace

std::vector<UninstallEntry> readUninstallEntries(RegistryHive hive, const std::string &path,
                                                 RegistryView view)
{
    std::vector<UninstallEntry> entries;
    const HKEY root = hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const REGSAM viewFlag = view == RegistryView::Bits64   ? KEY_WOW64_64KEY
                            : view == RegistryView::Bits32 ? KEY_WOW64_32KEY
                                                           : 0;
    HKEY parent = nullptr;
    if (RegOpenKeyExW(root, uninstallWide(path).c_str(), 0, KEY_READ | viewFlag, &parent) != ERROR_SUCCESS)
        return entries;
    DWORD count = 0;
    DWORD longestName = 0;
    if (RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &count, &longestName, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(parent);
        return entries;
    }
    entries.reserve(count);
    std::wstring name(std::size_t(longestName) + 1, L'\0');
    std::wstring buffer(256, L'\0');
    for (DWORD index = 0;;) {
        DWORD length = DWORD(name.size());
        const LONG status =
            RegEnumKeyExW(parent, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) {
            // A key added since the count was taken has a longer name.
            name.resize(name.size() * 2);
            continue;
        }
        if (status != ERROR_SUCCESS)
            break;
        ++index;
        HKEY child = nullptr;
        if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_QUERY_VALUE | viewFlag, &child) != ERROR_SUCCESS)
            continue;
        entries.push_back({uninstallUtf8(name.data(), length), uninstallString(child, L"DisplayName", buffer),
                           uninstallString(child, L"DisplayVersion", buffer)});
        RegCloseKey(child);
    }
    RegCloseKey(parent);
    return entries;
}

std::vector<UninstallEntry> readInstalledPrograms()
{
    // Each entry costs some five registry calls, and under Wine every one is a round trip to
    // the single wineserver process. Read at once, the three keys' calls overlap with each
    // other's waits: under Wine about twice as fast on a busy machine, about a tenth faster on
    // an idle one. More threads, each on a part of one key, gained nothing more.
    const auto read = [](RegistryHive hive, RegistryView view) {
        return readUninstallEntries(hive, UninstallPath, view);
    };
    const std::pair<RegistryHive, RegistryView> others[] = {
        {RegistryHive::LocalMachine, RegistryView::Bits32},
        {RegistryHive::CurrentUser, RegistryView::Native}};
    // A future of std::async waits for its thread when it goes, so none outlives this call,
    // not even when a read throws.
    std::future<std::vector<UninstallEntry>> pending[std::size(others)];
    for (std::size_t i = 0; i < std::size(others); ++i) {
        try {
            pending[i] = std::async(std::launch::async, read, others[i].first, others[i].second);
        } catch (const std::system_error &) {
            // No thread to be had: that key is read below, on this one.
        }
    }
    std::vector<UninstallEntry> all = read(RegistryHive::LocalMachine, RegistryView::Bits64);
    for (std::size_t i = 0; i < std::size(others); ++i) {
        std::vector<UninstallEntry> more =
            pending[i].valid() ? pending[i].get() : read(others[i].first, others[i].second);
        all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return all;
}

} // namespace launcher::win
