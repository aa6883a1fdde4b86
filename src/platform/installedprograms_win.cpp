/*
 * Asks the Win32 half for the uninstall entries and turns their UTF-8 strings into the Qt strings
 * the rest of the program uses, keeping their order and caching nothing, so a later read() sees
 * what has been installed since.
 */
#include "platform/installers.h"
#include "platform/win/uninstallentries.h"

namespace launcher {

namespace {

QString entryText(const std::string &utf8)
{
    // The explicit length makes the conversion independent of a terminating null.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The machine's uninstall key in both registry views and the user's.
class UninstallKeysReader : public InstalledProgramsReader
{
public:
    std::vector<InstalledProgram> read() override
    {
        const std::vector<win::UninstallEntry> entries = win::readInstalledPrograms();
        std::vector<InstalledProgram> programs;
        programs.reserve(entries.size());
        for (const win::UninstallEntry &entry : entries)
            programs.push_back(
                {entryText(entry.keyName), entryText(entry.displayName), entryText(entry.displayVersion)});
        return programs;
    }
};

} // namespace

std::unique_ptr<InstalledProgramsReader> createInstalledProgramsReader()
{
    return std::make_unique<UninstallKeysReader>();
}

} // namespace launcher
