#pragma once

#include "catalogue/catalogue.h"

#include <QList>
#include <QString>

namespace launcher {

// Where a promised SHA-256 came from, so that a mismatch names its source: the user's
// settings, a catalogue feed, or the built-in catalogue record (from the package
// manifests).
enum class PromiseSource { Configuration, CatalogueFeed, Catalogue };

// One row of the downloads list as it outlives the program: enough to show it again
// and to continue it from its partial data.
struct SavedDownload
{
    enum class Status { Unfinished, Complete, Failed, Cancelled };

    QString key;     // the catalogue entry
    QString address; // what is fetched
    QString folder;  // the download folder it goes to
    QString path;    // the final file; empty while the name is not known
    QString sha256;  // promised checksum, empty when none
    PromiseSource sha256Source = PromiseSource::Configuration;
    qint64 size = -1; // promised size, -1 when none
    Status status = Status::Unfinished;
    QString error;     // why it failed
    qint64 total = -1; // the finished file's size
    QString page = {}; // the vendor's page, offered when the file cannot be used; empty when none
    CatalogueRecord::Install install = {}; // how the file installs, as its record said

    bool operator==(const SavedDownload &) const = default;
};

// The list's file in the user's data folder.
QString downloadsStateFile();

// The rows of a state file, top to bottom. A missing, empty or malformed file gives
// none; a malformed row is left out.
QList<SavedDownload> readDownloadsState(const QString &file);
QList<SavedDownload> parseDownloadsState(const QByteArray &bytes);
QByteArray formatDownloadsState(const QList<SavedDownload> &rows);

// Replaces the file in one step (a temporary file, flushed, renamed over it), so that
// a crash while writing leaves the previous list.
bool writeDownloadsState(const QString &file, const QList<SavedDownload> &rows);

} // namespace launcher
