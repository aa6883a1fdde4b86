#pragma once

#include "catalogue/catalogue.h"
#include "core/installedprograms.h"

#include <QString>

#include <vector>

namespace launcher {

// What the system's list of installed programs says of an entry's program.
struct InstalledState
{
    bool installed = false;
    QString version;      // the installed version; empty when not installed or not known
    QString newerVersion; // the record's version where it is newer than the installed one
    bool updatable() const { return !newerVersion.isEmpty(); }
    friend bool operator==(const InstalledState &, const InstalledState &) = default;
};

// Whether an uninstall entry is the record's program. Its product code names the
// entry's key (without regard to case, and to the braces around an MSI product code);
// its display name is the entry's DisplayName, whole or followed by a blank and more
// (the version or architecture an installer appends: "7-Zip" is "7-Zip 23.01 (x64)"),
// without regard to case.
bool matchesProductCode(const CatalogueRecord::Install &install, const InstalledProgram &program);
bool matchesDisplayName(const CatalogueRecord::Install &install, const InstalledProgram &program);

// The state of the record's program among the installed ones. The entries whose key the
// product code names decide; where none does (an MSI package has another product code
// in each version), those of the display name. Of several entries the newest version
// counts. The record's version is offered as newer only where an installed version is
// known and older by the package manager's ordering.
InstalledState installedState(const CatalogueRecord &record, const std::vector<InstalledProgram> &programs);

// The state in words for a tooltip and a screen reader: "已安装 12.1", "已安装 12.1，可更新
// 到 12.3", "已安装" where the version is not known; empty when not installed.
QString installedStateText(const InstalledState &state);
// The short mark on a tile: "已安装" or "可更新"; empty when not installed.
QString installedMarkText(const InstalledState &state);

} // namespace launcher
