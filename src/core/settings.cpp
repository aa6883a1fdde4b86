/*
 * Looks up declared settings in a Config and supplies the built-in value or the accepted range
 * where the declaration has one. The declarations are also gathered into one constant table per
 * type, so that checks can walk through them without knowing each name. The range check reads
 * numbers through the same function as the rest of the program, so its messages name the value
 * really used.
 */
#include "core/settings.h"

#include <array>

namespace launcher {

namespace {

QString keyOf(std::u16string_view key)
{
    // The length is passed along because a string view need not end in a zero character.
    return QString::fromUtf16(key.data(), qsizetype(key.size()));
}

} // namespace

QString TextSetting::in(const Config &config) const
{
    const QString k = keyOf(key);
    // Presence decides, not content: a key that is there with an empty text does not fall back to
    // the built-in one.
    return config.contains(k) ? config.string(k) : keyOf(builtIn);
}

QStringList TextListSetting::in(const Config &config) const
{
    return config.stringList(keyOf(key));
}

qint64 NumberSetting::in(const Config &config) const
{
    // A connect timeout of 50 becomes 100 and one of 700000 becomes 600000. The built-in value
    // passes through the same bounds, so it has to lie within them to be used as declared.
    return qBound(minimum, config.integer(keyOf(key), builtIn), maximum);
}

bool BoolSetting::in(const Config &config) const
{
    return config.boolean(keyOf(key), builtIn);
}

namespace settings {

namespace {

// The element type and count are deduced from the list, but membership is by hand: a setting
// declared in the header and left out here still works, yet code that walks texts() does not see
// it.
constexpr std::array kTexts{productTitle,
                            sloganUrl,
                            downloadFolder,
                            httpCaFile,
                            httpProxy,
                            apiHostA,
                            apiHostB,
                            cardsDefaultQq,
                            cardsDefaultName,
                            catalogueFeedUrl,
                            catalogueFeedPublicKey,
                            catalogueClipboardText,
                            videoParseBase,
                            musicStopUrl,
                            updateManifestUrl,
                            updatePublicKey,
                            aboutAuthorName,
                            aboutCopyright,
                            aboutSoftwareSite,
                            aboutAuthorChat,
                            aboutDesignersSite,
                            registryFile};
constexpr std::array kTextLists{musicSongs};
constexpr std::array kNumbers{httpConnectTimeoutMs, httpTotalTimeoutMs, httpMaxBytes,
                              catalogueDownloadConnections};
constexpr std::array kBooleans{catalogueAutoInstall};
// The type is spelt out because bare literals would be deduced as pointers. The count has to
// follow the list: too small does not compile, too large leaves empty names at the end.
constexpr std::array<std::u16string_view, 15> kEntryTables{u"catalogue",
                                                           u"catalogue.kind",
                                                           u"catalogue.default_kind",
                                                           u"catalogue.sha256",
                                                           u"catalogue.size",
                                                           u"catalogue.version",
                                                           u"catalogue.page",
                                                           u"catalogue.installer_type",
                                                           u"catalogue.silent",
                                                           u"catalogue.scope",
                                                           u"catalogue.architecture",
                                                           u"catalogue.product_code",
                                                           u"catalogue.display_name",
                                                           u"catalogue.notes",
                                                           u"videoparse.sites"};

} // namespace

std::span<const TextSetting> texts()
{
    // The span refers to a constant array that lives as long as the program, so callers may keep
    // it.
    return kTexts;
}

std::span<const TextListSetting> textLists()
{
    return kTextLists;
}

std::span<const NumberSetting> numbers()
{
    return kNumbers;
}

std::span<const BoolSetting> booleans()
{
    return kBooleans;
}

std::span<const std::u16string_view> entryTables()
{
    return kEntryTables;
}

QStringList outOfRange(const Config &config)
{
    QStringList messages;
    for (const NumberSetting &setting : kNumbers) {
        const QString key = keyOf(setting.key);
        // Numbers the user didn't set are passed over, as there is nothing to tell the user about
        // them.
        if (!config.isUserSetting(key))
            continue;
        const qint64 given = config.integer(key, setting.builtIn);
        // Both reads share the same fallback, so they differ only when the bounds changed the
        // number: 20 download connections give 20 here against 8 used, and a message; 8 gives
        // none.
        const qint64 used = setting.in(config);
        // Each arg() fills the lowest-numbered placeholder left, so the calls must keep the order
        // key, given value, minimum, maximum, used value.
        if (given != used)
            messages.append(QStringLiteral("%1 = %2：超出范围 %3…%4，按 %5 处理")
                                .arg(key)
                                .arg(given)
                                .arg(setting.minimum)
                                .arg(setting.maximum)
                                .arg(used));
    }
    return messages;
}

} // namespace settings

} // namespace launcher
