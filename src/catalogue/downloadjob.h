#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/downloadstate.h"
#include "core/http.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

namespace dl {
class Manager;
enum class Failure : int32_t;
} // namespace dl

namespace launcher {

// One catalogue download, driven on the GUI thread: it asks the server for the file's
// name, hands the file to the download component, follows its progress and checks
// the file's size and SHA-256 where the entry's record promises them.
class DownloadJob : public QObject
{
    Q_OBJECT
public:
    enum class State { Preparing, Running, Verifying, Complete, Failed, Cancelled };

    struct Settings
    {
        QString folder;           // where the file goes
        HttpClient::Options http; // time-outs, CA file and proxy of the name query
        int connections = 1;      // parallel ranges for the component
    };

    // What the entry's record promises about the file.
    struct Expected
    {
        QString sha256;   // lower-case hex; empty: not checked
        qint64 size = -1; // bytes; -1: not checked
        PromiseSource sha256Source = PromiseSource::Configuration;
        QString page = {}; // the vendor's page, offered when the download fails; empty: none
        CatalogueRecord::Install install = {}; // how the finished file installs
    };

    DownloadJob(const QString &key, const QString &address, const Expected &expected,
                const Settings &settings, QObject *parent = nullptr);
    ~DownloadJob() override;

    QString key() const { return m_key; }
    QString address() const { return m_address; }
    State state() const { return m_state; }
    bool isActive() const;

    // Empty until the name is known.
    QString fileName() const;
    QString filePath() const { return m_finalPath; }
    QString folder() const { return m_settings.folder; }

    qint64 bytesDone() const { return m_done; }
    qint64 totalSize() const { return m_total; } // -1 while unknown
    double bytesPerSecond() const { return m_speed; }
    // Seconds still needed at the present speed; -1 while unknown.
    qint64 secondsLeft() const;
    // The failure in words; empty unless Failed.
    QString errorText() const { return m_error; }
    // Whether the finished file was checked against a promised SHA-256.
    bool sha256Checked() const { return m_state == State::Complete && !m_expected.sha256.isEmpty(); }
    // The vendor's page of the entry; empty when none is known.
    QString page() const { return m_expected.page; }
    // What the entry's record says of how the file installs.
    const CatalogueRecord::Install &install() const { return m_expected.install; }
    // The SHA-256 the finished file was checked against; empty when none was promised.
    QString sha256() const { return m_expected.sha256; }

    // What a later start() fetches; ignored while the job is active.
    void setSource(const QString &address, const Expected &expected);
    // A fresh download: asks for the name again and never replaces an existing file.
    void start();
    // Continues a failed or cancelled download from what is on disk.
    void retry();
    // Stops it; what was received is removed.
    void cancel();
    // Stops a running transfer and keeps what was received, so a retry resumes.
    void stop();

    // The row as it outlives the program. Progress is not part of it: it changes only
    // when the download starts, learns its name, finishes, fails or is cancelled.
    SavedDownload saved() const;
    // Takes up a row of an earlier run; an unfinished one waits for resume().
    void restore(const SavedDownload &saved);
    // Continues an unfinished row of an earlier run from what is on disk: from its
    // partial data, from its finished but unchecked file, or from the start when
    // neither is left.
    void resume();
    // Whether an earlier run left this row unfinished and it has not been resumed yet.
    bool awaitsResume() const { return m_awaitingResume; }
    // Removes what an unfinished, failed or cancelled download left on disk; a
    // finished file stays. Nothing while it is active.
    void discardPartialData();

    // A failure of the download component in the user's words: its kind decides, with the
    // HTTP status for HttpStatus; the component's own reason is shown only for a failure
    // the words do not cover.
    static QString describeFailure(dl::Failure kind, int status, const QString &reason);

signals:
    void changed();

private:
    void resetProgress(const QString &finalPath);
    void onProbed(const QByteArray &contentDisposition, const QString &finalAddress);
    void launch();
    void poll();
    void onEvent(int attempt, int kind, int value);
    void onEnded();
    // The whole file is on disk under its transfer name: check it and give it its name.
    void settle();
    void onVerified(const QString &actual);
    void fail(const QString &text);
    void setState(State state);
    QString transferFile() const;
    void removePartialData();
    void refuse(const QString &text);
    // The final path, moved to the next free name when another file took it meanwhile.
    QString finalPathFree();
    bool checked() const { return !m_expected.sha256.isEmpty() || m_expected.size >= 0; }

    QString m_key;
    QString m_address;
    Expected m_expected;
    QString m_refusal; // why a running transfer is being stopped for good
    Settings m_settings;
    State m_state = State::Preparing;
    QString m_finalPath;
    QString m_error;
    qint64 m_done = 0;
    qint64 m_total = -1;
    double m_speed = 0;
    int m_attempt = 0;
    bool m_cancelling = false;
    bool m_stopped = false; // stopped from outside: unfinished, not cancelled
    bool m_awaitingResume = false;
    std::unique_ptr<dl::Manager> m_download;
    QTimer m_poll;
    QElapsedTimer m_clock;
    struct Sample
    {
        qint64 ms;
        qint64 bytes;
    };
    std::deque<Sample> m_samples;
};

} // namespace launcher
