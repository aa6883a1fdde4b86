#pragma once

#include <QString>

#include <vector>

namespace launcher {

// A program the system lists as installed: one key under an uninstall key.
struct InstalledProgram
{
    QString keyName;        // the key's name: a product code for an MSI package
    QString displayName;    // its DisplayName; empty when it has none
    QString displayVersion; // its DisplayVersion; empty when it has none
    friend bool operator==(const InstalledProgram &, const InstalledProgram &) = default;
};

// The uninstall key, below the machine's and the user's software roots.
inline constexpr char16_t UninstallKeyPath[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Reads the installed programs. Blocking (it reads the registry or a file), so it runs
// off the GUI thread; read() may be called from any one thread at a time.
class InstalledProgramsReader
{
public:
    virtual ~InstalledProgramsReader() = default;
    // Every entry, in no particular order; a program listed in more than one place
    // (both registry views, the machine's and the user's) may come more than once.
    virtual std::vector<InstalledProgram> read() = 0;
};

// The reader for a system without a registry: the keys under UninstallKeyPath of a
// registry store file (RegistryStore), each with its DisplayName and DisplayVersion.
class StoredInstalledPrograms : public InstalledProgramsReader
{
public:
    explicit StoredInstalledPrograms(const QString &storeFile);
    std::vector<InstalledProgram> read() override;

private:
    QString m_file;
};

} // namespace launcher
