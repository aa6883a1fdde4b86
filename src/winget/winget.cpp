/*
 * Turns a local tree of winget manifests and a TOML map of wanted packages into JSON download
 * records. readMap gives the entries, pins, exclusions and pages; importPackages then takes each
 * entry through version choice, manifest reading and installer choice, and formatEntries writes
 * the records as text. Lower steps report trouble as false or null with a reason, and YAML
 * exceptions end in readManifest. importPackages turns a reason into one failure for that entry
 * and goes on with the next. Texts are trimmed and mostly lowercased while reading, and the later
 * comparisons rely on that.
 */
#include "winget/winget.h"

#include "core/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <string>

namespace launcher::winget {

using namespace Qt::StringLiterals;

namespace {

// yaml-cpp reads nested flow collections ([[[...]]]) by recursion; no manifest nests
// more than a few levels, so deeper text is refused before it is parsed.
constexpr int MaxFlowDepth = 32;

// Counts open brackets in one pass without parsing. "[a, b]" goes to 1 and back to 0, while 33
// opening brackets in a row exceed the limit of 32 and stop the scan. Brackets within quotes or
// after # are not counted.
bool flowTooDeep(const QByteArray &text)
{
    int depth = 0;
    char quote = 0;
    bool comment = false;
    for (const char c : text) {
        if (c == '\n') {
            comment = false;
            quote = 0; // a quoted scalar over several lines is rare; counting restarts
            continue;
        }
        if (comment)
            continue;
        // A doubled quote inside a single-quoted text needs no case of its own: the first one
        // closes the text and the second opens it again at once.
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '#')
            comment = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
        // Checked after each counted character, so the scan ends at the first bracket too many.
        // Closers at depth 0 are ignored above; a negative count would let later openers go deeper
        // than the limit.
        if (depth > MaxFlowDepth)
            return true;
    }
    return false;
}

QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A scalar member of a mapping as text; empty when absent or null. False when the
// member is there but no scalar.
bool scalar(const YAML::Node &map, const char *key, QString *out, QString *error)
{
    // The mapping is const, so looking up an absent key gives an undefined node and adds nothing.
    // IsDefined has to be asked before IsNull, because yaml-cpp throws when an undefined node is
    // asked for its type.
    const YAML::Node node = map[key];
    if (!node.IsDefined() || node.IsNull()) {
        out->clear();
        return true;
    }
    if (!node.IsScalar()) {
        *error = QStringLiteral("%1 is not a single value").arg(QLatin1String(key));
        return false;
    }
    *out = fromStd(node.Scalar()).trimmed();
    return true;
}

// The values of a manifest's root or of one installer that an installer takes.
struct Fields
{
    // Empty stands for "not given" in all of these, which is what lets inherit() fill the gaps
    // from the root.
    QString architecture, type, nestedType, url, sha256, scope, locale, productCode, displayName;
    QStringList platforms;
    QMap<QString, QString> switches;
};

// Used for the root and for an installer alike, so both accept the same members and fail on the
// same shapes. On false, the fields may be partly filled and must not be used.
bool readFields(const YAML::Node &map, Fields *f, QString *error)
{
    if (!scalar(map, "Architecture", &f->architecture, error) ||
        !scalar(map, "InstallerType", &f->type, error) ||
        !scalar(map, "NestedInstallerType", &f->nestedType, error) ||
        !scalar(map, "InstallerUrl", &f->url, error) || !scalar(map, "InstallerSha256", &f->sha256, error) ||
        !scalar(map, "Scope", &f->scope, error) || !scalar(map, "InstallerLocale", &f->locale, error) ||
        !scalar(map, "ProductCode", &f->productCode, error))
        return false;
    // Lowercase because the ranks, the type list and the SHA-256 pattern are compared with
    // lowercase text. The locale keeps its spelling, as localeRank ignores case itself.
    f->architecture = f->architecture.toLower();
    f->type = f->type.toLower();
    f->nestedType = f->nestedType.toLower();
    f->scope = f->scope.toLower();
    f->sha256 = f->sha256.toLower();
    // Without this member the list stays empty, which chooseInstaller reads as "no restriction"
    // rather than "no platform".
    if (const YAML::Node platform = map["Platform"]; platform.IsDefined() && !platform.IsNull()) {
        if (!platform.IsSequence()) {
            *error = QStringLiteral("Platform is not a list");
            return false;
        }
        for (const YAML::Node &item : platform) {
            if (!item.IsScalar()) {
                *error = QStringLiteral("Platform holds something other than names");
                return false;
            }
            f->platforms.append(fromStd(item.Scalar()).trimmed());
        }
    }
    if (const YAML::Node switches = map["InstallerSwitches"]; switches.IsDefined() && !switches.IsNull()) {
        if (!switches.IsMap()) {
            *error = QStringLiteral("InstallerSwitches is not a mapping");
            return false;
        }
        for (const auto &member : switches) {
            if (!member.first.IsScalar() || !(member.second.IsScalar() || member.second.IsNull())) {
                *error = QStringLiteral("InstallerSwitches holds something other than texts");
                return false;
            }
            // A null switch is stored as an empty text, not left out, so the key still replaces
            // the root's switch in inherit().
            f->switches.insert(fromStd(member.first.Scalar()),
                               member.second.IsNull() ? QString()
                                                      : fromStd(member.second.Scalar()).trimmed());
        }
    }
    if (const YAML::Node apps = map["AppsAndFeaturesEntries"]; apps.IsDefined() && !apps.IsNull()) {
        if (!apps.IsSequence()) {
            *error = QStringLiteral("AppsAndFeaturesEntries is not a list");
            return false;
        }
        // An empty list says nothing.
        if (apps.size() > 0) {
            // Only the first entry is read; later ones are neither used nor checked.
            const YAML::Node first = apps[0];
            if (!first.IsMap()) {
                *error = QStringLiteral("AppsAndFeaturesEntries holds something other than mappings");
                return false;
            }
            QString code;
            if (!scalar(first, "DisplayName", &f->displayName, error) ||
                !scalar(first, "ProductCode", &code, error))
                return false;
            // A ProductCode standing directly in the mapping wins; the one in the entry only fills
            // a gap. This happens before inheritance, so an installer's code from its entry still
            // beats the root's direct one.
            if (f->productCode.isEmpty())
                f->productCode = code;
        }
    }
    return true;
}

// The installer's own values over the root's; the switches key by key.
Installer inherit(const Fields &root, const Fields &own)
{
    // An empty own value counts as absent, so an installer cannot blank out a text the root sets.
    const auto either = [](const QString &mine, const QString &inherited) {
        return mine.isEmpty() ? inherited : mine;
    };
    Installer i;
    // The architecture is never inherited. An installer that names none keeps an empty one, gets
    // rank -1 and is passed over.
    i.architecture = own.architecture;
    i.type = either(own.type, root.type);
    i.nestedType = either(own.nestedType, root.nestedType);
    i.url = either(own.url, root.url);
    i.sha256 = either(own.sha256, root.sha256);
    i.scope = either(own.scope, root.scope);
    i.locale = either(own.locale, root.locale);
    i.productCode = either(own.productCode, root.productCode);
    i.displayName = either(own.displayName, root.displayName);
    // The platform list is taken whole from one side; the two lists are not merged.
    i.platforms = own.platforms.isEmpty() ? root.platforms : own.platforms;
    // Unlike the texts above, an own switch wins even when empty. With "/q" as the root's Silent
    // and a null Silent in the installer, the result is empty, and silentSwitches falls back to
    // the default of the installer's type.
    i.switches = root.switches;
    for (auto it = own.switches.cbegin(); it != own.switches.cend(); ++it)
        i.switches.insert(it.key(), it.value());
    return i;
}

bool isHttp(const QString &url, bool *plain)
{
    const QString lower = url.toLower();
    *plain = lower.startsWith(u"http://");
    return *plain || lower.startsWith(u"https://");
}

// The lower rank is preferred and a negative one means unusable. The comparison is exact, so the
// text must already be lowercase.
int architectureRank(const QString &architecture)
{
    if (architecture == u"x64")
        return 0;
    if (architecture == u"x86")
        return 1;
    if (architecture == u"neutral")
        return 2;
    return -1; // arm64, arm and anything else: never
}

// An installer for the user comes first, one that names no scope second, and any other scope last;
// none is refused for its scope.
int scopeRank(const QString &scope)
{
    return scope == u"user" ? 0 : scope.isEmpty() ? 1 : 2;
}

// An unnamed locale ranks before en-US, and a foreign one still counts as a last resort: de-DE
// gets 3 and is taken when nothing better is left.
int localeRank(const QString &locale)
{
    if (locale.compare(u"zh-CN", Qt::CaseInsensitive) == 0)
        return 0;
    if (locale.isEmpty())
        return 1;
    if (locale.compare(u"en-US", Qt::CaseInsensitive) == 0)
        return 2;
    return 3;
}

// Lowercase names of the types that chooseInstaller accepts. A type added here also needs a look
// at silentSwitches, which gives a type it does not know no default switches.
const QStringList &usableTypes()
{
    static const QStringList types = {u"nullsoft"_s, u"inno"_s, u"msi"_s, u"wix"_s,
                                      u"burn"_s,     u"exe"_s,  u"zip"_s, u"portable"_s};
    return types;
}

// Reads a manifest file of a version folder; false with the reason.
bool readFile(const QString &path, Manifest *manifest, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName());
        return false;
    }
    // One byte beyond the limit is requested so that readManifest can tell a file that is too
    // large from one that just fits, without loading all of a huge file.
    const QByteArray text = file.read(MaxManifestBytes + 1);
    QString why;
    if (!readManifest(text, manifest, &why)) {
        *error = QFileInfo(path).fileName() + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

} // namespace

// Reads one manifest of any type; whether the type suits its place is decided by importPackages.
// On false, the manifest may hold the members read so far, so callers must go by the return value.
bool readManifest(const QByteArray &text, Manifest *manifest, QString *error)
{
    *manifest = {};
    if (text.size() > MaxManifestBytes) {
        *error = QStringLiteral("larger than %1 bytes").arg(MaxManifestBytes);
        return false;
    }
    // This has to come before YAML::Load, since the recursion it guards against happens inside
    // that call.
    if (flowTooDeep(text)) {
        *error = QStringLiteral("nested too deeply");
        return false;
    }
    // Covers the node access below as well as the parsing, because yaml-cpp throws from both.
    try {
        const YAML::Node root = YAML::Load(std::string(text.constData(), size_t(text.size())));
        if (!root.IsMap()) {
            *error = QStringLiteral("not a YAML mapping");
            return false;
        }
        if (!scalar(root, "ManifestType", &manifest->type, error) ||
            !scalar(root, "ManifestVersion", &manifest->schemaVersion, error) ||
            !scalar(root, "PackageIdentifier", &manifest->packageId, error) ||
            !scalar(root, "PackageVersion", &manifest->packageVersion, error))
            return false;
        manifest->type = manifest->type.toLower();
        // These three are required because importPackages branches on the type and compares id and
        // version between files. A missing ManifestVersion is accepted and left empty.
        if (manifest->type.isEmpty() || manifest->packageId.isEmpty() || manifest->packageVersion.isEmpty()) {
            *error = QStringLiteral("no ManifestType, PackageIdentifier or PackageVersion");
            return false;
        }
        const YAML::Node installers = root["Installers"];
        // A manifest of type "version" normally has no such list, so its absence is a success with
        // no installers. If installers were needed after all, chooseInstaller reports the empty
        // list.
        if (!installers.IsDefined() || installers.IsNull())
            return true;
        if (!installers.IsSequence()) {
            *error = QStringLiteral("Installers is not a list");
            return false;
        }
        // Root values are read once, before the loop, as every installer inherits from them. A
        // malformed root member therefore fails the whole manifest, even if each installer has its
        // own value.
        Fields rootFields;
        if (!readFields(root, &rootFields, error))
            return false;
        for (const YAML::Node &node : installers) {
            if (!node.IsMap()) {
                *error = QStringLiteral("an installer is not a mapping");
                return false;
            }
            Fields own;
            if (!readFields(node, &own, error))
                return false;
            manifest->installers.push_back(inherit(rootFields, own));
        }
        return true;
    } catch (const YAML::Exception &e) {
        *error = QStringLiteral("not YAML: ") + QString::fromUtf8(e.what());
        return false;
    }
}

// Filters out the unusable installers and returns the one with the lowest rank. The pointer leads
// into the given vector and is valid only while that stays unchanged. Null means none fits; the
// reason is then written if the caller passed a place for it.
const Installer *chooseInstaller(const std::vector<Installer> &installers, QString *why)
{
    // Only lowercase digits match, which works because readFields lowercases the hash first.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const Installer *best = nullptr;
    std::array<int, 3> bestRank{};
    // One reason for each installer passed over, from the first test it fails. A lone arm64 exe
    // gives "no installer fits (arm64 exe: not for x64, x86 or any)".
    QStringList left;
    for (const Installer &i : installers) {
        bool plain = false;
        const QString what = i.architecture + u' ' + i.type;
        if (architectureRank(i.architecture) < 0) {
            left.append(what + QStringLiteral(": not for x64, x86 or any"));
        } else if (!usableTypes().contains(i.type)) {
            left.append(what + QStringLiteral(": an installer type the launcher does not run"));
        } else if (!i.platforms.isEmpty() &&
                   !i.platforms.contains(u"Windows.Desktop"_s, Qt::CaseInsensitive)) {
            left.append(what + QStringLiteral(": not for Windows.Desktop"));
        } else if (!isHttp(i.url, &plain)) {
            left.append(what + QStringLiteral(": no http or https address"));
        } else if (!hex.match(i.sha256).hasMatch()) {
            // An http address is taken only with the SHA-256 that proves its file.
            left.append(what + QStringLiteral(": no SHA-256"));
        } else {
            // Arrays compare from the left, so architecture outweighs scope and scope outweighs
            // locale. An x64 installer with scope machine and locale en-US has {0, 2, 2} and beats
            // an x86 one with user and zh-CN, {1, 0, 0}.
            const std::array<int, 3> rank{architectureRank(i.architecture), scopeRank(i.scope),
                                          localeRank(i.locale)};
            // Strictly less, so the installer listed first wins between equals. bestRank means
            // nothing until best is set, hence the test for null in front.
            if (!best || rank < bestRank) {
                best = &i;
                bestRank = rank;
            }
        }
    }
    if (!best && why)
        *why = installers.empty()
                   ? QStringLiteral("the manifest lists no installer")
                   : QStringLiteral("no installer fits (") + left.join(QStringLiteral("; ")) + u')';
    return best;
}

// The manifest's own Silent switch replaces the default of the type, and Custom is added behind
// either. An inno installer with only Custom "/X" gives "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART
// /SP- /X". An exe without a Silent switch has no default, so the result is Custom alone or empty.
QString silentSwitches(const Installer &installer)
{
    QString silent = installer.switches.value(u"Silent"_s);
    if (silent.isEmpty()) {
        const QString &t = installer.type;
        if (t == u"nullsoft")
            silent = QStringLiteral("/S");
        else if (t == u"inno")
            silent = QStringLiteral("/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP-");
        else if (t == u"msi" || t == u"wix" || t == u"burn")
            silent = QStringLiteral("/quiet /norestart");
    }
    // These two types get no switches, even when the manifest names Silent or Custom; the nested
    // type is not consulted.
    if (installer.type == u"zip" || installer.type == u"portable")
        return QString();
    const QString custom = installer.switches.value(u"Custom"_s);
    if (!custom.isEmpty())
        silent = silent.isEmpty() ? custom : silent + u' ' + custom;
    return silent;
}

// An installer returned by chooseInstaller passes unchanged, as both use the same list. An empty
// result makes importPackages leave the member out.
QString recordInstallerType(const Installer &installer)
{
    return usableTypes().contains(installer.type) ? installer.type : QString();
}

// Sorts the parsed tables into the map's parts and refuses unknown table names, so a misspelled
// table is an error and not silently ignored. On false, the map may be partly filled.
bool readMap(const QByteArray &toml, const QString &sourceName, Map *map, QString *error)
{
    TomlStringTables tables;
    if (!readTomlStringTables(toml, sourceName, &tables, error))
        return false;
    *map = {};
    for (auto table = tables.cbegin(); table != tables.cend(); ++table) {
        const QString &name = table.key();
        if (name != u"entries" && name != u"pin" && name != u"exclude" && name != u"page") {
            *error =
                sourceName + QStringLiteral(": unknown table [%1] (entries, pin, exclude, page)").arg(name);
            return false;
        }
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            // This table is keyed by package id and takes a list of versions of any length. The
            // other three are keyed by entry and need exactly one text.
            if (name == u"exclude") {
                map->excludes.insert(it.key(), it.value());
                continue;
            }
            if (it.value().size() != 1) {
                *error = sourceName + QStringLiteral(": [%1] \"%2\" must be one text").arg(name, it.key());
                return false;
            }
            QMap<QString, QString> &target = name == u"entries" ? map->entries
                                             : name == u"pin"   ? map->pins
                                                                : map->pages;
            target.insert(it.key(), it.value().constFirst());
        }
    }
    // Done after all tables are read, because a pin or page may be met before its entry.
    // Exclusions are not checked here, as their keys are package ids and not entry names.
    for (const QMap<QString, QString> *keyed : {&map->pins, &map->pages}) {
        for (auto it = keyed->cbegin(); it != keyed->cend(); ++it) {
            if (!map->entries.contains(it.key())) {
                *error = sourceName +
                         QStringLiteral(": \"%1\" is in [pin] or [page] but not in [entries]").arg(it.key());
                return false;
            }
        }
    }
    return true;
}

// "Publisher.Name" becomes p/Publisher/Name below the manifests folder. An empty result means the
// id is malformed; nothing is looked up on disk here.
QString packageFolder(const QString &manifestsDir, const QString &packageId)
{
    const QStringList parts = packageId.split(u'.');
    if (parts.size() < 2)
        return QString();
    for (const QString &part : parts) {
        // Each part becomes one folder name, so an empty part or a separator inside one would lead
        // to a different path. "Publisher..Name" is refused for its empty middle part.
        if (part.isEmpty() || part.contains(u'/') || part.contains(u'\\') || part == u".." ||
            part.trimmed() != part)
            return QString();
    }
    return QDir(manifestsDir).filePath(packageId.left(1).toLower() + u'/' + parts.join(u'/'));
}

// Gives folder names, not paths, in no order of version. The list is empty for a malformed id as
// well as for a folder that is absent, so importPackages tests the id first to give the right
// reason.
QStringList versionFolders(const QString &manifestsDir, const QString &packageId)
{
    const QString folder = packageFolder(manifestsDir, packageId);
    QStringList versions;
    if (folder.isEmpty())
        return versions;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A folder of another package below this one (Publisher.Name.More) has no such file.
        if (QFileInfo(dir.filePath(name + u'/' + packageId + u".yaml")).isFile())
            versions.append(name);
    }
    return versions;
}

// Each entry ends either in the failures or, under its own key, in both entries and choices. One
// bad package never stops the others.
Import importPackages(const QString &manifestsDir, const Map &map)
{
    Import result;
    for (auto entry = map.entries.cbegin(); entry != map.entries.cend(); ++entry) {
        const QString &key = entry.key();
        const QString &id = entry.value();
        // Only records the reason; each use is followed by a continue, without which the entry
        // would go on and could appear as a success too.
        const auto failed = [&](const QString &reason) {
            result.failures.push_back({key, id + QStringLiteral(": ") + reason});
        };
        if (packageFolder(manifestsDir, id).isEmpty()) {
            failed(QStringLiteral("not a package id (Publisher.Name)"));
            continue;
        }
        QStringList versions = versionFolders(manifestsDir, id);
        if (versions.isEmpty()) {
            failed(QStringLiteral("no version folder under %1").arg(packageFolder(manifestsDir, id)));
            continue;
        }
        QString version;
        // A pin is matched by the exact folder name and skips the exclusions, so a pinned version
        // is taken even if it is also excluded.
        if (map.pins.contains(key)) {
            version = map.pins.value(key);
            if (!versions.contains(version)) {
                failed(QStringLiteral("the pinned version %1 is not there").arg(version));
                continue;
            }
        } else {
            // Looked up by package id, so two entries for the same package share their exclusions,
            // while their pins stay separate.
            const QStringList excluded = map.excludes.value(id);
            versions.removeIf([&](const QString &v) { return excluded.contains(v); });
            if (versions.isEmpty()) {
                failed(QStringLiteral("every version is excluded"));
                continue;
            }
            // Equal versions (1.0 and 1.0.0) are taken in the order of their names.
            version =
                *std::max_element(versions.cbegin(), versions.cend(), [](const QString &a, const QString &b) {
                    // The tie-break keeps the result independent of the folder order. If 1.0 and
                    // 1.0.0 compare equal, "1.0" sorts before "1.0.0" as text, and 1.0.0 is taken.
                    const int c = compareVersions(a, b);
                    return c != 0 ? c < 0 : a < b;
                });
        }
        const QString folder = packageFolder(manifestsDir, id) + u'/' + version;
        Choice choice;
        choice.versionFolder = folder;
        QString error;
        Manifest first;
        if (!readFile(folder + u'/' + id + u".yaml", &first, &error)) {
            failed(version + QStringLiteral(": ") + error);
            continue;
        }
        choice.files.append(id + u".yaml");
        // These two types hold the installers in the same file. A "version" manifest needs the
        // second file, Publisher.Name.installer.yaml, and any other type fails the entry.
        if (first.type == u"singleton" || first.type == u"merged") {
            choice.installer = first;
        } else if (first.type == u"version") {
            if (!readFile(folder + u'/' + id + u".installer.yaml", &choice.installer, &error)) {
                failed(version + QStringLiteral(": ") + error);
                continue;
            }
            choice.files.append(id + u".installer.yaml");
            if (choice.installer.type != u"installer") {
                failed(version +
                       QStringLiteral(": %1.installer.yaml is a %2 manifest").arg(id, choice.installer.type));
                continue;
            }
        } else {
            failed(version + QStringLiteral(": %1.yaml is a %2 manifest").arg(id, first.type));
            continue;
        }
        // Guards against files that were mixed up or copied into the wrong folder. The id may
        // differ in case, but the version must be the same text in both files. With a single file
        // the version test compares it with itself.
        if (first.packageId.compare(id, Qt::CaseInsensitive) != 0 ||
            choice.installer.packageId.compare(id, Qt::CaseInsensitive) != 0 ||
            choice.installer.packageVersion != first.packageVersion) {
            failed(version + QStringLiteral(": the manifests name another package or version"));
            continue;
        }
        QString why;
        const Installer *chosen = chooseInstaller(choice.installer.installers, &why);
        if (!chosen) {
            failed(version + QStringLiteral(": ") + why);
            continue;
        }
        // Copied because the pointer leads into the local choice, which ends with this round of
        // the loop.
        choice.chosen = *chosen;
        QJsonObject record;
        record.insert(u"kind", u"download"_s);
        record.insert(u"url", chosen->url);
        record.insert(u"sha256", chosen->sha256);
        record.insert(u"version", choice.installer.packageVersion);
        // Leaves out empty values, so a reader of the record finds an absent member instead of an
        // empty text.
        const auto put = [&record](QStringView name, const QString &value) {
            if (!value.isEmpty())
                record.insert(name, value);
        };
        put(u"installer_type", recordInstallerType(*chosen));
        put(u"silent", silentSwitches(*chosen));
        put(u"scope", chosen->scope);
        put(u"architecture", chosen->architecture);
        put(u"product_code", chosen->productCode);
        // The display name is recorded only as a substitute, when no product code identifies the
        // installed program.
        if (chosen->productCode.isEmpty())
            put(u"display_name", chosen->displayName);
        put(u"page", map.pages.value(key));
        choice.record = record;
        // The record and the choice go in together under the same key, and only after every test
        // has passed.
        result.entries.insert(key, record);
        result.choices.insert(key, choice);
    }
    return result;
}

// QJsonObject keeps its keys sorted, so the same entries give the same text whatever order they
// were inserted in.
QByteArray formatEntries(const QJsonObject &entries)
{
    return QJsonDocument(entries).toJson(QJsonDocument::Indented);
}

} // namespace launcher::winget
