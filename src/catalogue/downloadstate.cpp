/*
 * Turns a downloads list into JSON and back, and keeps that JSON in a file. Reading runs from
 * readDownloadsState() through parseDownloadsState() to rowFrom(), which judges each row by
 * itself: a bad row is dropped and its neighbours stay, while a broken document or another version
 * gives an empty list. Writing runs through formatDownloadsState() into a file that replaces the
 * old one as a whole. The calls share only constants, so the keys and words used on both sides
 * must stay in step.
 */
#include "catalogue/downloadstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

namespace launcher {

namespace {

// Written into the file and compared exactly on reading, so raising it makes parseDownloadsState()
// return no rows for files that hold the earlier number.
constexpr int FormatVersion = 1;

// A state file is a handful of rows; anything far larger is not one of ours.
constexpr qint64 MaxStateBytes = 4 * 1024 * 1024;

// Serves both directions. A status missing here would be written as empty text, and statusFrom()
// would then refuse it, losing the row at the next read.
const std::pair<SavedDownload::Status, const char16_t *> statusNames[] = {
    {SavedDownload::Status::Unfinished, u"unfinished"},
    {SavedDownload::Status::Complete, u"complete"},
    {SavedDownload::Status::Failed, u"failed"},
    {SavedDownload::Status::Cancelled, u"cancelled"},
};

QString statusName(SavedDownload::Status status)
{
    for (const auto &[value, name] : statusNames) {
        if (value == status)
            return QString::fromUtf16(name);
    }
    return {};
}

// Compares JSON values, so a missing status or one that is not text matches nothing, and *status
// stays as it was.
bool statusFrom(const QJsonValue &value, SavedDownload::Status *status)
{
    for (const auto &[known, name] : statusNames) {
        if (value == QJsonValue(QString::fromUtf16(name))) {
            *status = known;
            return true;
        }
    }
    return false;
}

// A whole number of bytes, or -1 where the row has none.
bool sizeFrom(const QJsonValue &value, qint64 *size)
{
    // formatDownloadsState() leaves out a negative size, so a missing key has to succeed here or
    // such rows would be lost.
    if (value.isUndefined() || value.isNull()) {
        *size = -1;
        return true;
    }
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit qint64 is
    // undefined. Up to 9.0e15, just below 2^53, a double holds whole numbers exactly. A value of
    // 1.5 casts to 1, differs and is refused; -1 passes as unknown.
    if (d < -1 || d > 9.0e15 || d != double(qint64(d)))
        return false;
    *size = qint64(d);
    return true;
}

// On false the row may be partly filled, so the caller has to discard it.
bool rowFrom(const QJsonValue &value, SavedDownload *row)
{
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    // A missing optional key leaves *out untouched. A key that is present but not text, null
    // included, refuses the row even when it is optional.
    const auto text = [&o](const char16_t *name, QString *out, bool required) {
        const QJsonValue v = o.value(QString::fromUtf16(name));
        if (v.isUndefined() && !required)
            return true;
        if (!v.isString())
            return false;
        *out = v.toString();
        return true;
    };
    QString source;
    if (!text(u"key", &row->key, true) || !text(u"address", &row->address, true) ||
        !text(u"folder", &row->folder, true) || !text(u"path", &row->path, false) ||
        !text(u"sha256", &row->sha256, false) || !text(u"sha256_source", &source, false) ||
        !text(u"error", &row->error, false) || !text(u"page", &row->page, false))
        return false;
    if (!statusFrom(o.value(u"status"), &row->status) || !sizeFrom(o.value(u"size"), &row->size) ||
        !sizeFrom(o.value(u"total"), &row->total))
        return false;
    // text() accepts empty strings, so the required values are checked again here. A relative
    // folder would change its meaning with the working directory.
    if (row->key.isEmpty() || row->address.isEmpty() || !QDir::isAbsolutePath(row->folder))
        return false;
    // A finished row is its file; a path elsewhere than its folder is not one we wrote.
    if (!row->path.isEmpty() && (!QDir::isAbsolutePath(row->path) ||
                                 QFileInfo(row->path).absolutePath() != QDir(row->folder).absolutePath()))
        return false;
    // The check above lets an empty path through, which suits a row without a finished file but
    // not a complete one.
    if (row->status == SavedDownload::Status::Complete && row->path.isEmpty())
        return false;
    // How the file installs: the record's keys, each as a record reads it. A row without
    // them (or from before they were kept) installs nothing.
    const QJsonValue install = o.value(u"install");
    if (!install.isUndefined()) {
        if (!install.isObject())
            return false;
        const QJsonObject keys = install.toObject();
        // One value that is not text refuses the whole row, not just its install part.
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            if (!it.value().isString())
                return false;
            installValue(it.key(), it.value().toString(), &row->install);
        }
    }
    // A missing or unknown source falls back to Configuration. Since the source is written only
    // beside a checksum, a row without one also comes back as Configuration.
    row->sha256Source = source == u"catalogue_feed" ? PromiseSource::CatalogueFeed
                        : source == u"catalogue"    ? PromiseSource::Catalogue
                                                    : PromiseSource::Configuration;
    return true;
}

} // namespace

QString downloadsStateFile()
{
    // The user's own data folder (as the services name it for an installed program):
    // the list names files in the user's download folder, so it belongs to the user,
    // not to the folder the program runs from.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/launcher/downloads.json");
}

QList<SavedDownload> parseDownloadsState(const QByteArray &bytes)
{
    QList<SavedDownload> rows;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return rows;
    const QJsonObject top = document.object();
    if (top.value(u"version") != QJsonValue(FormatVersion) || !top.value(u"downloads").isArray())
        return rows;
    // Rows keep the order of the array, and each starts from a fresh SavedDownload so nothing
    // carries over from a refused one.
    for (const QJsonValue &value : top.value(u"downloads").toArray()) {
        SavedDownload row;
        if (rowFrom(value, &row))
            rows.append(row);
    }
    return rows;
}

QByteArray formatDownloadsState(const QList<SavedDownload> &rows)
{
    QJsonArray list;
    for (const SavedDownload &row : rows) {
        QJsonObject o;
        o.insert(u"key", row.key);
        o.insert(u"address", row.address);
        o.insert(u"folder", row.folder);
        if (!row.path.isEmpty())
            o.insert(u"path", row.path);
        if (!row.sha256.isEmpty()) {
            o.insert(u"sha256", row.sha256);
            o.insert(u"sha256_source",
                     row.sha256Source == PromiseSource::CatalogueFeed ? QStringLiteral("catalogue_feed")
                     : row.sha256Source == PromiseSource::Catalogue   ? QStringLiteral("catalogue")
                                                                      : QStringLiteral("configuration"));
        }
        if (row.size >= 0)
            o.insert(u"size", row.size);
        o.insert(u"status", statusName(row.status));
        if (!row.error.isEmpty())
            o.insert(u"error", row.error);
        if (row.total >= 0)
            o.insert(u"total", row.total);
        if (!row.page.isEmpty())
            o.insert(u"page", row.page);
        // A default install is left out altogether, which rowFrom() reads as a row that installs
        // nothing.
        if (row.install != CatalogueRecord::Install{}) {
            QJsonObject install;
            for (const QStringView key : installKeys()) {
                const QString value = installText(row.install, key);
                if (!value.isEmpty())
                    install.insert(key, value);
            }
            o.insert(u"install", install);
        }
        list.append(o);
    }
    QJsonObject top;
    top.insert(u"version", FormatVersion);
    top.insert(u"downloads", list);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// A file that is absent, unreadable or too large gives the same empty list as one without rows;
// the caller cannot tell them apart.
QList<SavedDownload> readDownloadsState(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > MaxStateBytes)
        return {};
    // The read is capped as well, in case the file grows after its size was checked.
    return parseDownloadsState(in.read(MaxStateBytes));
}

// Returns false when any step fails. The folder is created first because QSaveFile does not create
// it.
bool writeDownloadsState(const QString &file, const QList<SavedDownload> &rows)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = formatDownloadsState(rows);
    // A short write, as on a full disk, must not reach commit(), or a truncated list would replace
    // the good one.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        out.cancelWriting();
        return false;
    }
    // Flushed to disk and renamed over the old file; until then the old one stands.
    return out.commit();
}

} // namespace launcher
