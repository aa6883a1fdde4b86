#pragma once

#include "core/config.h"

#include <QString>
#include <QStringList>

#include <span>
#include <string_view>

namespace launcher {

// Every setting the program reads under a fixed key, declared here once with its type,
// its built-in value and, for numbers, the range the program accepts. The built-in
// values are those of config/default.toml (a test holds the two together both ways),
// so a key read here can never be mistyped at the place that uses it.
//
// Settings whose keys are names of catalogue entries or video sites (tables of
// entries) are not listed one by one: entryTables() names those tables.

struct TextSetting
{
    std::u16string_view key;
    std::u16string_view builtIn;

    QString in(const Config &config) const;
};

struct TextListSetting
{
    std::u16string_view key;

    QStringList in(const Config &config) const;
};

struct NumberSetting
{
    std::u16string_view key;
    qint64 builtIn;
    qint64 minimum;
    qint64 maximum;

    // The user's value brought into the range; the built-in one where none is given.
    qint64 in(const Config &config) const;
};

struct BoolSetting
{
    std::u16string_view key;
    bool builtIn;

    bool in(const Config &config) const;
};

namespace settings {

inline constexpr TextSetting productTitle{u"general.product_title", u"软件助手"};
inline constexpr TextSetting sloganUrl{u"general.slogan_url", u""};
inline constexpr TextSetting downloadFolder{u"general.download_folder", u""};

inline constexpr NumberSetting httpConnectTimeoutMs{u"http.connect_timeout_ms", 10000, 100, 600000};
inline constexpr NumberSetting httpTotalTimeoutMs{u"http.total_timeout_ms", 30000, 100, 3600000};
inline constexpr NumberSetting httpMaxBytes{u"http.max_bytes", 67108864, 1, qint64(1) << 30};
inline constexpr TextSetting httpCaFile{u"http.ca_file", u""};
inline constexpr TextSetting httpProxy{u"http.proxy", u""};

inline constexpr TextSetting apiHostA{u"api.host_a", u""};
inline constexpr TextSetting apiHostB{u"api.host_b", u""};

inline constexpr TextSetting cardsDefaultQq{u"cards.default_qq", u"10001"};
inline constexpr TextSetting cardsDefaultName{u"cards.default_name", u"QQ用户"};

inline constexpr TextSetting catalogueFeedUrl{u"catalogue.feed_url", u""};
inline constexpr TextSetting catalogueFeedPublicKey{u"catalogue.feed_public_key", u""};
inline constexpr TextSetting catalogueClipboardText{u"catalogue.me1_clipboard", u"测试"};
inline constexpr NumberSetting catalogueDownloadConnections{u"catalogue.download_connections", 1, 1, 8};
// Runs a checked installer as soon as its download has finished (Windows).
inline constexpr BoolSetting catalogueAutoInstall{u"catalogue.auto_install", false};

inline constexpr TextSetting videoParseBase{u"videoparse.parse_base", u""};

inline constexpr TextListSetting musicSongs{u"music.songs"};
inline constexpr TextSetting musicStopUrl{u"music.stop_url", u"http://127.0.0.1:9/"};

inline constexpr TextSetting updateManifestUrl{u"update.manifest_url", u""};
inline constexpr TextSetting updatePublicKey{u"update.public_key", u""};

inline constexpr TextSetting aboutAuthorName{u"about.author_name", u"软件助手"};
inline constexpr TextSetting aboutCopyright{u"about.copyright", u"Copyright © 软件助手"};
inline constexpr TextSetting aboutSoftwareSite{u"about.software_site", u""};
inline constexpr TextSetting aboutAuthorChat{u"about.author_chat", u""};
inline constexpr TextSetting aboutDesignersSite{u"about.designers_site", u""};

inline constexpr TextSetting registryFile{u"registry.file", u""};

// All of the above, for the checks against the built-in file and the user's file.
std::span<const TextSetting> texts();
std::span<const TextListSetting> textLists();
std::span<const NumberSetting> numbers();
std::span<const BoolSetting> booleans();

// Tables whose keys are names (catalogue entries, notes, video sites) rather than
// settings of their own; "catalogue" itself holds the entries' addresses beside the
// settings above.
std::span<const std::u16string_view> entryTables();

// One message per number of the user's file outside its range, naming the file's
// key, the value and the value used instead.
QStringList outOfRange(const Config &config);

} // namespace settings

} // namespace launcher
