/*
 * Lists installed programs from a registry store file, one per key under the uninstall key. A
 * RegistryStore is made for each read, so only the file's path is kept between calls.
 */
#include "core/installedprograms.h"

#include "core/registrystore.h"

namespace launcher {

namespace {

// A string value as the registry shows it; any other kind of value reads as none.
QString storedString(const RegistryStore::Subkey &key, const QString &name)
{
    const std::optional<QVariant> value = key.value(name);
    // toString() would also turn a number into text, hence the type check before it.
    return value && value->typeId() == QMetaType::QString ? value->toString() : QString();
}

} // namespace

StoredInstalledPrograms::StoredInstalledPrograms(const QString &storeFile) : m_file(storeFile) {}

std::vector<InstalledProgram> StoredInstalledPrograms::read()
{
    const QList<RegistryStore::Subkey> keys =
        RegistryStore(m_file).subkeys(QString::fromUtf16(UninstallKeyPath));
    std::vector<InstalledProgram> programs;
    programs.reserve(std::size_t(keys.size()));
    const QString displayName = QStringLiteral("DisplayName");
    const QString displayVersion = QStringLiteral("DisplayVersion");
    // A key without a display name is still listed, with an empty one, so callers filter for
    // themselves.
    for (const RegistryStore::Subkey &key : keys)
        programs.push_back({key.name, storedString(key, displayName), storedString(key, displayVersion)});
    return programs;
}

} // namespace launcher
