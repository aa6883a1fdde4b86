#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>

namespace launcher {

// The program's settings: the defaults built into the program (config/default.toml)
// overridden key by key by the user's file. Keys are dotted paths such as
// "http.connect_timeout_ms"; a part may be any text, Chinese included (quoted in
// the TOML file, plain in the dotted path here). A dot inside a key part cannot be
// addressed.
class Config
{
public:
    Config(); // the built-in defaults only
    ~Config();
    Config(const Config &other);
    Config &operator=(const Config &other);
    Config(Config &&other) noexcept;
    Config &operator=(Config &&other) noexcept;

    // Defaults overridden by userFile (empty: defaultUserFile()). A missing user
    // file is no error. A bad one adds a message naming the file, the line and,
    // where known, the key to *errors, and the defaults alone are used.
    static Config load(const QString &userFile, QStringList *errors);

    // Defaults overridden by TOML text (for tests and --config files already read).
    static Config fromText(const QByteArray &userToml, const QString &sourceName, QStringList *errors);

    // "launcher.toml" in the folder "launcher" of the user's configuration folder:
    // $XDG_CONFIG_HOME (else ~/.config) on Linux, %LOCALAPPDATA% on Windows.
    static QString defaultUserFile();

    // Keys of the user's settings that the built-in defaults do not have, as
    // messages naming the file, the line and the key, in the order of the file.
    // Such keys are taken like any other, but nothing reads them unless they belong
    // to a table whose keys the defaults do not list (names of catalogue entries):
    // isSetting(key) accepts those, and tables that hold them, by their dotted key.
    // Only the outermost unknown key of a table that is unknown as a whole is named.
    QStringList unknownKeys(const std::function<bool(QStringView key)> &isSetting = {}) const;

    bool contains(QStringView key) const;
    // Whether the user's file gives the key a value, whatever the built-in one is.
    bool isUserSetting(QStringView key) const;
    bool isUserSetting(const QString &key) const { return isUserSetting(QStringView(key)); }
    // Empty when missing or not a string.
    QString string(QStringView key) const;
    // Strings of an array; a single string gives a list of one.
    QStringList stringList(QStringView key) const;
    qint64 integer(QStringView key, qint64 fallback = 0) const;
    bool boolean(QStringView key, bool fallback = false) const;

    // The same for keys built at run time (QStringBuilder expressions, QLatin1String).
    bool contains(const QString &key) const { return contains(QStringView(key)); }
    QString string(const QString &key) const { return string(QStringView(key)); }
    QStringList stringList(const QString &key) const { return stringList(QStringView(key)); }
    qint64 integer(const QString &key, qint64 fallback = 0) const
    {
        return integer(QStringView(key), fallback);
    }
    bool boolean(const QString &key, bool fallback = false) const
    {
        return boolean(QStringView(key), fallback);
    }

    // Direct sub-keys of a table, sorted by name (empty when not a table).
    QStringList keys(QStringView table) const;
    QStringList keys(const QString &table) const { return keys(QStringView(table)); }

private:
    struct Private;
    std::shared_ptr<const Private> d;
};

// A TOML text of tables whose values are strings or lists of strings, such as
//   [entries]
//   "name" = "value"
//   [exclude]
//   "Some.Id" = ["1.0", "1.1"]
// by table and key (a key may hold dots: it is read as written, unlike the dotted
// paths of Config). A single string is a list of one. False, with a message naming
// the source, the line and the key, for a text that is no TOML, a value of another
// type, or a value outside a table.
using TomlStringTables = QMap<QString, QMap<QString, QStringList>>;
bool readTomlStringTables(const QByteArray &text, const QString &sourceName, TomlStringTables *tables,
                          QString *error);

} // namespace launcher
