#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace launcher {

// The registry for a system that has none: one per-user text file in a .reg-like
// format holding keys, value names, DWORD and string values. Key paths and value
// names match without regard to case, as in the real registry; the spelling of
// the first write is kept. Every write rewrites the whole file (it stays small).
class RegistryStore
{
public:
    // Empty path: defaultFilePath(). Until that file exists, the values of an earlier
    // store at legacyFilePath() are read (and carried into the new file by the first write).
    explicit RegistryStore(const QString &filePath = QString());

    QString filePath() const { return m_path; }

    // The key is created when missing. False, writing nothing, when the key path holds a
    // line break or zero character, and when the file cannot be written.
    bool setDword(const QString &keyPath, const QString &name, quint32 value);
    bool setString(const QString &keyPath, const QString &name, const QString &value);

    // A DWORD comes back as quint32 (QMetaType::UInt), a string as QString.
    std::optional<QVariant> value(const QString &keyPath, const QString &name) const;

    // A key directly below another, with its values in the order they were written.
    struct Subkey
    {
        QString name; // the last part of its path, spelt as first written
        QList<std::pair<QString, QVariant>> values;
        // The value of that name (without regard to case), as value() gives it.
        std::optional<QVariant> value(const QString &valueName) const;
    };
    // The keys directly below keyPath (not their own subkeys), from one read of the file,
    // in the order the file holds them; empty when there are none.
    QList<Subkey> subkeys(const QString &keyPath) const;

    // The default location used by the empty path: "registry.reg" in the user's
    // configuration folder for the program, beside launcher.toml
    // ($XDG_CONFIG_HOME/launcher, %LOCALAPPDATA%\launcher on Windows).
    static QString defaultFilePath();
    // Where earlier versions kept the store ("registry.reg" under Qt's per-application
    // config location, which names the program twice).
    static QString legacyFilePath();

private:
    bool set(const QString &keyPath, const QString &name, const QVariant &value);
    // The file the values are read from: the store's own, else the earlier one.
    QString readPath() const;

    QString m_path;
    QString m_legacyPath; // empty for an explicit path
};

} // namespace launcher
