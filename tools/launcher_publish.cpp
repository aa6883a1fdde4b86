// launcher-publish: makes what the launcher reads from a static host, signed.
//
//   launcher-publish keygen [--key FILE]
//   launcher-publish sign FILE [--key FILE]
//   launcher-publish verify FILE [--public-key KEY|FILE]
//   launcher-publish entry NAME (--file PATH --address URL | --url URL) [--kind download|page]
//                    [--version V] [--feed FILE] [--expires ISO-8601]
//   launcher-publish manifest --version V --url URL --file PATH [--text T] [--out FILE]
//                             [--installer SETUP --installer-url URL] [--portable ZIP --portable-url URL]
//   launcher-publish import-winget --manifests DIR --map FILE [--out FILE] [--feed FILE]
//                    [--snapshot DIR]
//   launcher-publish --help | --version
//
// The key is Ed25519: the private key as a PKCS#8 PEM file (the form OpenSSL writes, so
// either tool can sign with it), readable by its owner only; the public key, base64, in
// FILE.pub, as the settings take it. Signatures are base64 text in FILE.sig.

#include "catalogue/catalogue.h"
#include "catalogue/feed.h"
#include "core/http.h"
#include "core/signeddata.h"
#include "download/download.h"
#include "launcher/version.h"
#include "update/manifest.h"
#ifdef LAUNCHER_HAVE_WINGET
#include "winget/winget.h"
#endif

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The DER prefix of a PKCS#8 Ed25519 private key; the 32-byte seed follows it.
const QByteArray Pkcs8Prefix = QByteArray::fromHex("302e020100300506032b657004220420");
const QString DefaultKey = QStringLiteral("publish.key");
const QString DefaultFeed = QStringLiteral("catalogue.json");

int fail(const QString &message)
{
    std::fprintf(stderr, "launcher-publish: %s\n", qPrintable(message));
    return 1;
}

// The usage goes to standard output when asked for (--help), to standard error after a
// mistake in the arguments; either way the exit status for a mistake is returned.
int usage(const QString &message = {}, std::FILE *stream = stderr)
{
    if (!message.isEmpty())
        std::fprintf(stderr, "launcher-publish: %s\n", qPrintable(message));
    std::fprintf(
        stream,
        "usage: launcher-publish keygen [--key FILE]\n"
        "       launcher-publish sign FILE [--key FILE]\n"
        "       launcher-publish verify FILE [--public-key KEY|FILE]\n"
        "       launcher-publish entry NAME (--file PATH --address URL | --url URL)\n"
        "                        [--kind download|page] [--version V] [--feed FILE] [--expires ISO-8601]\n"
        "       launcher-publish manifest --version V --url URL --file PATH [--text T] [--out FILE]\n"
        "                [--installer SETUP --installer-url URL] [--portable ZIP --portable-url URL]\n"
        "       launcher-publish import-winget --manifests DIR --map FILE [--out FILE] [--feed FILE]\n"
        "                        [--snapshot DIR]\n"
        "       launcher-publish --help | --version\n"
        "Exit status: 0 on success, 1 when the work fails, 2 for a mistake in the arguments.\n");
    return 2;
}

// "--name value" options after the positional arguments; false on an unknown or
// incomplete option.
bool parseOptions(const QStringList &args, const QStringList &known, QStringList *positional,
                  QHash<QString, QString> *options)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(u"--")) {
            positional->append(a);
            continue;
        }
        const QString name = a.mid(2);
        if (!known.contains(name) || i + 1 >= args.size())
            return false;
        options->insert(name, args[++i]);
    }
    return true;
}

QByteArray readAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

struct KeyPair
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
};

bool readPrivateKey(const QString &path, KeyPair *pair)
{
    bool ok = false;
    const QByteArray pem = readAll(path, &ok);
    if (!ok)
        return false;
    QByteArray body;
    for (const QByteArray &line : pem.split('\n')) {
        if (!line.trimmed().startsWith("-----"))
            body += line.trimmed();
    }
    const auto der = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (!der || der.decoded.size() != Pkcs8Prefix.size() + 32 || !der.decoded.startsWith(Pkcs8Prefix))
        return false;
    const QByteArray seed = der.decoded.right(32);
    return crypto_sign_seed_keypair(pair->pk, pair->sk,
                                    reinterpret_cast<const unsigned char *>(seed.constData())) == 0;
}

QByteArray publicText(const KeyPair &pair)
{
    return QByteArray(reinterpret_cast<const char *>(pair.pk), sizeof pair.pk).toBase64();
}

int keygen(const QHash<QString, QString> &options)
{
    const QString path = options.value(QStringLiteral("key"), DefaultKey);
    unsigned char seed[32];
    randombytes_buf(seed, sizeof seed);
    KeyPair pair;
    crypto_sign_seed_keypair(pair.pk, pair.sk, seed);
    const QByteArray der = Pkcs8Prefix + QByteArray(reinterpret_cast<const char *>(seed), sizeof seed);
    sodium_memzero(seed, sizeof seed);
    const QByteArray pem = "-----BEGIN PRIVATE KEY-----\n" + der.toBase64() + "\n-----END PRIVATE KEY-----\n";
    // Created for its owner alone, and never over an existing key.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot create %1 (does it exist already?)").arg(path));
    if (file.write(pem) != pem.size() || !file.flush())
        return fail(QStringLiteral("cannot write %1").arg(path));
    file.close();
    if (!writeAtomically(path + QStringLiteral(".pub"), publicText(pair) + '\n'))
        return fail(QStringLiteral("cannot write %1.pub").arg(path));
    std::printf("private key: %s (keep it off the server)\npublic key:  %s\n", qPrintable(path),
                publicText(pair).constData());
    return 0;
}

int sign(const QStringList &positional, const QHash<QString, QString> &options)
{
    if (positional.size() != 1)
        return usage(QStringLiteral("sign needs one FILE"));
    KeyPair pair;
    const QString keyPath = options.value(QStringLiteral("key"), DefaultKey);
    if (!readPrivateKey(keyPath, &pair))
        return fail(QStringLiteral("%1 is no Ed25519 private key").arg(keyPath));
    bool ok = false;
    const QByteArray bytes = readAll(positional[0], &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read %1").arg(positional[0]));
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), pair.sk);
    sodium_memzero(pair.sk, sizeof pair.sk);
    const QString out = positional[0] + QLatin1String(launcher::kFeedSignatureSuffix);
    if (!writeAtomically(out, QByteArray(reinterpret_cast<const char *>(sig), sizeof sig).toBase64() + '\n'))
        return fail(QStringLiteral("cannot write %1").arg(out));
    std::printf("%s\n", qPrintable(out));
    return 0;
}

int verify(const QStringList &positional, const QHash<QString, QString> &options)
{
    if (positional.size() != 1)
        return usage(QStringLiteral("verify needs one FILE"));
    QString keyText = options.value(QStringLiteral("public-key"), DefaultKey + QStringLiteral(".pub"));
    if (QFileInfo(keyText).isFile()) {
        bool ok = false;
        keyText = QString::fromLatin1(readAll(keyText, &ok));
    }
    const QByteArray key = launcher::decodeEd25519PublicKey(keyText);
    if (key.isEmpty())
        return fail(QStringLiteral("no Ed25519 public key given"));
    bool ok = false;
    const QByteArray bytes = readAll(positional[0], &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read %1").arg(positional[0]));
    const QByteArray sigText =
        readAll(positional[0] + QLatin1String(launcher::kFeedSignatureSuffix), &ok).trimmed();
    const auto sig = QByteArray::fromBase64Encoding(sigText, QByteArray::AbortOnBase64DecodingErrors);
    if (!ok || !sig || sig.decoded.size() != crypto_sign_BYTES)
        return fail(QStringLiteral("%1.sig: no signature").arg(positional[0]));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.decoded.constData()),
                                    reinterpret_cast<const unsigned char *>(bytes.constData()),
                                    static_cast<unsigned long long>(bytes.size()),
                                    reinterpret_cast<const unsigned char *>(key.constData())) != 0)
        return fail(QStringLiteral("%1: BAD signature").arg(positional[0]));
    std::printf("%s: good signature\n", qPrintable(positional[0]));
    return 0;
}

// Size and SHA-256 (hex) of a file; false when it cannot be read.
bool measure(const QString &path, qint64 *size, QByteArray *sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    *size = file.size();
    *sha256 = hash.result().toHex();
    return true;
}

// Fetches the address into `path` with the launcher's download component, showing the
// progress on standard error.
bool fetch(const QString &url, const QString &path, QString *reason)
{
    dl::Download download;
    dl::TaskParam param;
    param.source = launcher::wireUrl(url).toStdString();
    param.localFile = QFile::encodeName(path).toStdString();
    if (!download.add(param)) {
        *reason = QStringLiteral("cannot start the download");
        return false;
    }
    while (!download.waitForEnd(200)) {
        const qint64 total = download.totalSize();
        const qint64 done = download.bytesDone64();
        if (total > 0)
            std::fprintf(stderr, "\r%lld / %lld bytes (%d%%)", static_cast<long long>(done),
                         static_cast<long long>(total), int(done * 100 / total));
        else
            std::fprintf(stderr, "\r%lld bytes", static_cast<long long>(done));
    }
    std::fprintf(stderr, "\r%lld bytes\n", static_cast<long long>(download.bytesDone64()));
    if (download.outcome() != dl::Manager::Outcome::Complete) {
        *reason = QString::fromStdString(download.failureReason());
        return false;
    }
    return true;
}

int entry(const QStringList &positional, const QHash<QString, QString> &options)
{
    if (positional.size() != 1)
        return usage(QStringLiteral("entry needs one NAME"));
    const QString name = positional[0];
    const QString kind = options.value(QStringLiteral("kind"), QStringLiteral("download"));
    if (kind != u"download" && kind != u"page")
        return usage(QStringLiteral("--kind is download or page"));
    const bool fromFile = options.contains(QStringLiteral("file"));
    const bool fromUrl = options.contains(QStringLiteral("url"));
    if (fromFile == fromUrl)
        return usage(QStringLiteral("entry needs either --file PATH with --address URL, or --url URL"));
    if (fromFile && !options.contains(QStringLiteral("address")))
        return usage(QStringLiteral("--file needs --address, where the file will be served"));

    bool known = false;
    for (const launcher::CatalogueEntry &e : launcher::catalogueEntries())
        known = known || (launcher::hasCatalogueRecord(e) && e.configKey && name == QStringView(e.configKey));
    if (!known)
        std::fprintf(stderr, "launcher-publish: warning: the launcher has no entry keyed \"%s\"\n",
                     qPrintable(name));

    QJsonObject record;
    record.insert(u"kind", kind);
    record.insert(u"url",
                  fromFile ? options.value(QStringLiteral("address")) : options.value(QStringLiteral("url")));
    if (kind == u"download") {
        QString path = options.value(QStringLiteral("file"));
        QTemporaryDir temp;
        if (fromUrl) {
            path = temp.filePath(QStringLiteral("file"));
            QString reason;
            if (!temp.isValid() || !fetch(options.value(QStringLiteral("url")), path, &reason))
                return fail(
                    QStringLiteral("cannot fetch %1: %2").arg(options.value(QStringLiteral("url")), reason));
        }
        qint64 size = 0;
        QByteArray sha256;
        if (!measure(path, &size, &sha256))
            return fail(QStringLiteral("cannot read %1").arg(path));
        record.insert(u"size", double(size));
        record.insert(u"sha256", QString::fromLatin1(sha256));
    }
    if (options.contains(QStringLiteral("version")))
        record.insert(u"version", options.value(QStringLiteral("version")));

    const QString feedPath = options.value(QStringLiteral("feed"), DefaultFeed);
    QJsonObject feed;
    if (QFileInfo::exists(feedPath)) {
        bool ok = false;
        const QByteArray bytes = readAll(feedPath, &ok);
        if (!ok || launcher::parseCatalogueFeed(bytes).error != launcher::FeedError::None)
            return fail(QStringLiteral("%1 is no catalogue feed").arg(feedPath));
        feed = QJsonDocument::fromJson(bytes).object();
    }
    QJsonObject entries = feed.value(u"entries").toObject();
    entries.insert(name, record);
    feed.insert(u"entries", entries);
    // Every edition is newer than the one before, or the launcher refuses it.
    feed.insert(u"sequence", double(qint64(feed.value(u"sequence").toDouble()) + 1));
    if (options.contains(QStringLiteral("expires"))) {
        const QDateTime expires =
            QDateTime::fromString(options.value(QStringLiteral("expires")), Qt::ISODate);
        if (!expires.isValid() || expires.timeSpec() == Qt::LocalTime)
            return usage(
                QStringLiteral("--expires needs a date and time with its zone, e.g. 2030-01-01T00:00:00Z"));
        feed.insert(u"expires", options.value(QStringLiteral("expires")));
    }
    const QByteArray bytes = QJsonDocument(feed).toJson(QJsonDocument::Indented);
    if (launcher::parseCatalogueFeed(bytes).error != launcher::FeedError::None)
        return fail(
            QStringLiteral("the record does not make a valid feed (is the address http, https or ftp?)"));
    if (!writeAtomically(feedPath, bytes))
        return fail(QStringLiteral("cannot write %1").arg(feedPath));
    std::printf("%s: %s, sequence %lld; sign it again before publishing\n", qPrintable(feedPath),
                qPrintable(name), static_cast<long long>(feed.value(u"sequence").toDouble()));
    return 0;
}

int manifest(const QHash<QString, QString> &options)
{
    for (const char *required : {"version", "url", "file"}) {
        if (!options.contains(QLatin1String(required)))
            return usage(QStringLiteral("manifest needs --version, --url and --file"));
    }
    // The program refuses a manifest whose version it cannot read.
    if (!launcher::parseVersion(options.value(QStringLiteral("version"))))
        return fail(QStringLiteral("--version must be dotted numbers such as 1.0.2 (at most 4 parts)"));
    qint64 size = 0;
    QByteArray sha256;
    if (!measure(options.value(QStringLiteral("file")), &size, &sha256) || size <= 0)
        return fail(
            QStringLiteral("cannot read %1 (or it is empty)").arg(options.value(QStringLiteral("file"))));
    QJsonObject o;
    o.insert(u"version", options.value(QStringLiteral("version")));
    o.insert(u"url", options.value(QStringLiteral("url")));
    if (options.contains(QStringLiteral("text")))
        o.insert(u"text", options.value(QStringLiteral("text")));
    o.insert(u"size", double(size));
    o.insert(u"sha256", QString::fromLatin1(sha256));
    // The whole program as a setup (for an installed copy) and as a zip (for an unpacked one).
    for (const QString &package : {QStringLiteral("installer"), QStringLiteral("portable")}) {
        const QString urlOption = package + QStringLiteral("-url");
        if (options.contains(package) != options.contains(urlOption))
            return usage(QStringLiteral("--%1 and --%2 go together").arg(package, urlOption));
        if (!options.contains(package))
            continue;
        qint64 packageSize = 0;
        QByteArray packageSha256;
        if (!measure(options.value(package), &packageSize, &packageSha256) || packageSize <= 0)
            return fail(QStringLiteral("cannot read %1 (or it is empty)").arg(options.value(package)));
        QJsonObject p;
        p.insert(u"url", options.value(urlOption));
        p.insert(u"size", double(packageSize));
        p.insert(u"sha256", QString::fromLatin1(packageSha256));
        o.insert(package, p);
    }
    const QString out = options.value(QStringLiteral("out"), QStringLiteral("manifest.json"));
    if (!writeAtomically(out, QJsonDocument(o).toJson(QJsonDocument::Indented)))
        return fail(QStringLiteral("cannot write %1").arg(out));
    std::printf("%s; sign it before publishing\n", qPrintable(out));
    return 0;
}

#ifdef LAUNCHER_HAVE_WINGET
// Copies the chosen version's manifests of every resolved entry into a snapshot of the
// same layout, in place of the versions the snapshot held of those packages.
bool writeSnapshot(const QString &manifests, const QString &snapshot, const launcher::winget::Map &map,
                   const launcher::winget::Import &import)
{
    const QDir from(manifests);
    for (auto it = import.choices.cbegin(); it != import.choices.cend(); ++it) {
        const QString id = map.entries.value(it.key());
        for (const QString &old : launcher::winget::versionFolders(snapshot, id)) {
            if (!QDir(launcher::winget::packageFolder(snapshot, id) + u'/' + old).removeRecursively())
                return false;
        }
        const QString target = QDir(snapshot).filePath(from.relativeFilePath(it->versionFolder));
        if (!QDir().mkpath(target))
            return false;
        for (const QString &file : it->files) {
            bool ok = false;
            const QByteArray bytes = readAll(it->versionFolder + u'/' + file, &ok);
            if (!ok || !writeAtomically(target + u'/' + file, bytes))
                return false;
        }
    }
    return true;
}
#endif

// The records of the catalogue entries that the map names, from the package manager's
// manifests: a feed's "entries" object.
int importWinget(const QStringList &positional, const QHash<QString, QString> &options)
{
    if (!positional.isEmpty() || !options.contains(QStringLiteral("manifests")) ||
        !options.contains(QStringLiteral("map")))
        return usage(QStringLiteral("import-winget needs --manifests DIR and --map FILE"));
#ifdef LAUNCHER_HAVE_WINGET
    namespace winget = launcher::winget;
    const QString mapPath = options.value(QStringLiteral("map"));
    bool ok = false;
    const QByteArray mapText = readAll(mapPath, &ok);
    if (!ok)
        return fail(QStringLiteral("cannot read %1").arg(mapPath));
    winget::Map map;
    QString error;
    if (!winget::readMap(mapText, mapPath, &map, &error))
        return fail(error);
    const QString manifests = options.value(QStringLiteral("manifests"));
    if (!QFileInfo(manifests).isDir())
        return fail(QStringLiteral("%1 is no folder").arg(manifests));
    for (auto it = map.entries.cbegin(); it != map.entries.cend(); ++it) {
        bool known = false;
        for (const launcher::CatalogueEntry &e : launcher::catalogueEntries())
            known = known || (launcher::hasCatalogueRecord(e) && it.key() == QStringView(e.configKey));
        if (!known)
            std::fprintf(stderr, "launcher-publish: warning: the launcher has no entry keyed \"%s\"\n",
                         qPrintable(it.key()));
    }
    const winget::Import import = winget::importPackages(manifests, map);
    for (const winget::Failure &failure : import.failures)
        std::fprintf(stderr, "launcher-publish: %s: %s\n", qPrintable(failure.entry),
                     qPrintable(failure.reason));
    if (options.contains(QStringLiteral("snapshot")) &&
        !writeSnapshot(manifests, options.value(QStringLiteral("snapshot")), map, import))
        return fail(
            QStringLiteral("cannot write the snapshot in %1").arg(options.value(QStringLiteral("snapshot"))));
    const QByteArray bytes = winget::formatEntries(import.entries);
    if (options.contains(QStringLiteral("feed"))) {
        // The records join the feed (replacing those of the same entries), as `entry` adds one.
        const QString feedPath = options.value(QStringLiteral("feed"));
        QJsonObject feed;
        if (QFileInfo::exists(feedPath)) {
            const QByteArray old = readAll(feedPath, &ok);
            if (!ok || launcher::parseCatalogueFeed(old).error != launcher::FeedError::None)
                return fail(QStringLiteral("%1 is no catalogue feed").arg(feedPath));
            feed = QJsonDocument::fromJson(old).object();
        }
        QJsonObject entries = feed.value(u"entries").toObject();
        for (auto it = import.entries.constBegin(); it != import.entries.constEnd(); ++it)
            entries.insert(it.key(), it.value());
        feed.insert(u"entries", entries);
        feed.insert(u"sequence", double(qint64(feed.value(u"sequence").toDouble()) + 1));
        const QByteArray feedBytes = QJsonDocument(feed).toJson(QJsonDocument::Indented);
        if (launcher::parseCatalogueFeed(feedBytes).error != launcher::FeedError::None)
            return fail(QStringLiteral("the records do not make a valid feed"));
        if (!writeAtomically(feedPath, feedBytes))
            return fail(QStringLiteral("cannot write %1").arg(feedPath));
        std::fprintf(stderr,
                     "launcher-publish: %s: %lld records, sequence %lld; sign it again before publishing\n",
                     qPrintable(feedPath), static_cast<long long>(import.entries.size()),
                     static_cast<long long>(feed.value(u"sequence").toDouble()));
    }
    if (options.contains(QStringLiteral("out"))) {
        if (!writeAtomically(options.value(QStringLiteral("out")), bytes))
            return fail(QStringLiteral("cannot write %1").arg(options.value(QStringLiteral("out"))));
    } else if (!options.contains(QStringLiteral("feed"))) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    if (!import.failures.empty())
        return fail(QStringLiteral("%1 of %2 entries not resolved")
                        .arg(import.failures.size())
                        .arg(map.entries.size()));
    return 0;
#else
    return fail(QStringLiteral("this copy was built without the manifest reader (yaml-cpp)"));
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (sodium_init() < 0)
        return fail(QStringLiteral("libsodium cannot start"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    // No command takes "--help" as a value; "--version" is an option of manifest.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        usage({}, stdout);
        return 0;
    }
    if (args.constFirst() == u"--version") {
        std::printf("launcher-publish %s\n", qPrintable(QString::fromUtf16(launcher::ProgramVersion)));
        return 0;
    }
    const QString command = args.takeFirst();
    QStringList positional;
    QHash<QString, QString> options;
    QStringList known;
    if (command == u"keygen" || command == u"sign")
        known = {QStringLiteral("key")};
    else if (command == u"verify")
        known = {QStringLiteral("public-key")};
    else if (command == u"entry")
        known = {QStringLiteral("file"),   QStringLiteral("address"), QStringLiteral("url"),
                 QStringLiteral("kind"),   QStringLiteral("version"), QStringLiteral("feed"),
                 QStringLiteral("expires")};
    else if (command == u"manifest")
        known = {QStringLiteral("version"),       QStringLiteral("url"),      QStringLiteral("file"),
                 QStringLiteral("text"),          QStringLiteral("out"),      QStringLiteral("installer"),
                 QStringLiteral("installer-url"), QStringLiteral("portable"), QStringLiteral("portable-url")};
    else if (command == u"import-winget")
        known = {QStringLiteral("manifests"), QStringLiteral("map"), QStringLiteral("out"),
                 QStringLiteral("feed"), QStringLiteral("snapshot")};
    else
        return usage(QStringLiteral("unknown command %1").arg(command));
    if (!parseOptions(args, known, &positional, &options))
        return usage(QStringLiteral("unknown or incomplete option"));
    if (command == u"keygen")
        return positional.isEmpty() ? keygen(options) : usage();
    if (command == u"sign")
        return sign(positional, options);
    if (command == u"verify")
        return verify(positional, options);
    if (command == u"entry")
        return entry(positional, options);
    if (command == u"import-winget")
        return importWinget(positional, options);
    return positional.isEmpty() ? manifest(options) : usage();
}
