#pragma once

// The programs Windows lists as installed, from the uninstall keys, in plain Win32
// without Qt. Texts are UTF-8.

#include <string>
#include <vector>

namespace launcher::win {

struct UninstallEntry
{
    std::string keyName;        // the key's name: an MSI package's product code
    std::string displayName;    // DisplayName; empty when the key has none
    std::string displayVersion; // DisplayVersion; empty when the key has none
};

enum class RegistryHive { LocalMachine, CurrentUser };
// Which of a 64-bit system's two registry views a key is read in.
enum class RegistryView { Native, Bits64, Bits32 };

// The keys directly below `path` (a key path under the hive), each with its
// DisplayName and DisplayVersion; empty when the key is missing or cannot be read.
// A subkey that cannot be opened is left out.
std::vector<UninstallEntry> readUninstallEntries(RegistryHive hive, const std::string &path,
                                                 RegistryView view);

// Every installed program: the machine's uninstall key in its 64-bit and its 32-bit
// view, then the current user's.
std::vector<UninstallEntry> readInstalledPrograms();

} // namespace launcher::win
