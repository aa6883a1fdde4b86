/*
 * Finds out whether a record's program is among the system's uninstall entries, in which version,
 * and whether the record offers a newer one. installedState scans the list with the product code
 * as the test and, only if that finds nothing, scans it again with the display name. The two text
 * functions work from the resulting state alone.
 */
#include "catalogue/installedstate.h"

#include "core/versionorder.h"

namespace launcher {

namespace {

// A product code as a key name is compared: without surrounding blanks and braces.
QStringView bareProductCode(QStringView code)
{
    code = code.trimmed();
    // The size is tested first because front() and back() need a view that is not empty. A brace
    // on one side only is kept.
    if (code.size() >= 2 && code.front() == u'{' && code.back() == u'}')
        code = code.mid(1, code.size() - 2);
    // Still a view into the caller's string, which has to outlive it.
    return code;
}

} // namespace

bool matchesProductCode(const CatalogueRecord::Install &install, const InstalledProgram &program)
{
    const QStringView code = bareProductCode(install.productCode);
    // Without the test for empty, a record that has no product code would match an entry with an
    // empty key name.
    return !code.isEmpty() && code.compare(bareProductCode(program.keyName), Qt::CaseInsensitive) == 0;
}

bool matchesDisplayName(const CatalogueRecord::Install &install, const InstalledProgram &program)
{
    const QStringView rule = QStringView(install.displayName).trimmed();
    const QStringView name = QStringView(program.displayName).trimmed();
    if (rule.isEmpty() || !name.startsWith(rule, Qt::CaseInsensitive))
        return false;
    // If the sizes differ, name is the longer one, so the index is in range. The rule "7-Zip"
    // takes "7-Zip 23.01" but not "7-Zipper".
    return name.size() == rule.size() || name[rule.size()] == u' ';
}

InstalledState installedState(const CatalogueRecord &record, const std::vector<InstalledProgram> &programs)
{
    const auto newest = [&](bool (*matches)(const CatalogueRecord::Install &, const InstalledProgram &)) {
        InstalledState state;
        for (const InstalledProgram &program : programs) {
            if (!matches(record.install, program))
                continue;
            const QString version = program.displayVersion.trimmed();
            // The first match is taken even without a version; a later one replaces it only with a
            // known and higher version. Entries with no version, 12.1 and 12.0 give 12.1.
            if (!state.installed || (!version.isEmpty() && (state.version.isEmpty() ||
                                                            compareVersionTexts(version, state.version) > 0)))
                state.version = version;
            // Set after the test above, which reads it to recognise the first match.
            state.installed = true;
        }
        return state;
    };
    InstalledState state = newest(&matchesProductCode);
    if (!state.installed)
        state = newest(&matchesDisplayName);
    const QString offered = record.version.trimmed();
    if (state.installed && !state.version.isEmpty() && !offered.isEmpty() &&
        compareVersionTexts(offered, state.version) > 0)
        state.newerVersion = offered;
    return state;
}

QString installedStateText(const InstalledState &state)
{
    if (!state.installed)
        return {};
    QString text = QStringLiteral("已安装");
    if (!state.version.isEmpty())
        text += u' ' + state.version;
    if (state.updatable())
        text += QStringLiteral("，可更新到 ") + state.newerVersion;
    return text;
}

QString installedMarkText(const InstalledState &state)
{
    if (!state.installed)
        return {};
    return state.updatable() ? QStringLiteral("可更新") : QStringLiteral("已安装");
}

} // namespace launcher
