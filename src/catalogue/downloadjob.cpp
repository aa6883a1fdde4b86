#include "catalogue/downloadjob.h"

#include "catalogue/filename.h"
#include "catalogue/probe.h"
#include "core/netmodule.h"
#include "core/worker.h"
#include "download/download.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <utility>

namespace launcher {

namespace {

constexpr int PollMs = 250;
constexpr qint64 SpeedWindowMs = 3000;
const QString UnverifiedSuffix = QStringLiteral(".unverified");

// Final paths of the downloads of this run, so two entries never share a file.
QSet<QString> &claimedPaths()
{
    static QSet<QString> paths;
    return paths;
}

// Runs fn on the GUI thread, always queued, if the object still exists then; for the
// download component's events, which keep their order this way. Unlike writeOnGui it
// never runs at once: the job must never take up the end of a task inside the call that
// ends it (destroy() from cancel(), refuse() or the destructor, where onEnded()'s wait
// for the end would wait for itself), whichever thread a manager of a separately loaded
// module calls its event routine from.
template <typename Fn> void queueOnGui(const QPointer<DownloadJob> &guard, Fn fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [guard, fn = std::move(fn)]() mutable {
            if (guard)
                fn(guard.data());
        },
        Qt::QueuedConnection);
}

// "setup.exe" in a folder where it exists already becomes "setup (1).exe", and so on.
QString unusedPath(const QString &folder, const QString &name)
{
    const QFileInfo info(name);
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
                               ? QString()
                               : QStringLiteral(".") + info.suffix();
    const QString stem = name.left(name.size() - suffix.size());
    for (int n = 0;; ++n) {
        const QString candidate =
            n == 0 ? name : stem + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")") + suffix;
        const QString path = QDir(folder).filePath(candidate);
        if (!QFileInfo::exists(path) && !claimedPaths().contains(path))
            return path;
    }
}

QString sizeMismatchText(qint64 expected, qint64 actual)
{
    return QStringLiteral("文件大小不符（应为 %1 字节，实际 %2 字节），文件已删除").arg(expected).arg(actual);
}

// The download component takes file names in UTF-8 on every system (it widens them for
// the Windows file API); QFile::encodeName would give the ANSI code page on Windows, where
// a folder with Chinese characters in its name could then not be opened.
QByteArray localName(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace

DownloadJob::DownloadJob(const QString &key, const QString &address, const Expected &expected,
                         const Settings &settings, QObject *parent)
    : QObject(parent), m_key(key), m_address(address), m_expected(expected), m_settings(settings)
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &DownloadJob::poll);
    m_clock.start();
}

DownloadJob::~DownloadJob()
{
    // Stops a running transfer; what was received stays for the next run to resume.
    m_download.reset();
    claimedPaths().remove(m_finalPath);
}

bool DownloadJob::isActive() const
{
    return m_state == State::Preparing || m_state == State::Running || m_state == State::Verifying;
}

QString DownloadJob::fileName() const
{
    return m_finalPath.isEmpty() ? QString() : QFileInfo(m_finalPath).fileName();
}

qint64 DownloadJob::secondsLeft() const
{
    if (m_state != State::Running || m_total < 0 || m_speed <= 0)
        return -1;
    return qint64((double(qMax<qint64>(0, m_total - m_done)) / m_speed) + 0.999);
}

QString DownloadJob::transferFile() const
{
    // A file with a promised size or checksum gets its final name only once it matches.
    return checked() ? m_finalPath + UnverifiedSuffix : m_finalPath;
}

void DownloadJob::setState(State state)
{
    m_state = state;
    emit changed();
}

void DownloadJob::setSource(const QString &address, const Expected &expected)
{
    if (isActive())
        return;
    m_address = address;
    m_expected = expected;
}

// A new start or a restored row: the file it claims (none yet for a new start) and
// nothing done, no error, no cancel or pause under way.
void DownloadJob::resetProgress(const QString &finalPath)
{
    claimedPaths().remove(m_finalPath);
    m_finalPath = finalPath;
    if (!m_finalPath.isEmpty())
        claimedPaths().insert(m_finalPath);
    m_error.clear();
    m_done = 0;
    m_total = -1;
    m_speed = 0;
    m_cancelling = false;
    m_stopped = false;
    m_awaitingResume = false;
}

void DownloadJob::start()
{
    if (isActive() && m_state != State::Preparing)
        return;
    resetProgress(QString());
    ++m_attempt;
    setState(State::Preparing);

    // The name comes from the server when it gives one; ask without blocking the window.
    const int attempt = m_attempt;
    runInBackground(
        this, [address = m_address, http = m_settings.http] { return probeAddress(address, http); },
        [attempt](DownloadJob *job, const AddressProbe &probe) {
            if (job->m_attempt == attempt && job->m_state == State::Preparing)
                job->onProbed(probe.contentDisposition, probe.finalAddress);
        });
}

void DownloadJob::onProbed(const QByteArray &contentDisposition, const QString &finalAddress)
{
    if (!QDir().mkpath(m_settings.folder)) {
        fail(QStringLiteral("无法创建下载文件夹：") + QDir::toNativeSeparators(m_settings.folder));
        return;
    }
    const QString name = downloadFileName(contentDisposition, finalAddress, m_address);
    m_finalPath = unusedPath(m_settings.folder, name);
    claimedPaths().insert(m_finalPath);
    launch();
}

void DownloadJob::retry()
{
    if (m_state != State::Failed && m_state != State::Cancelled)
        return;
    if (m_finalPath.isEmpty()) {
        start();
        return;
    }
    ++m_attempt;
    m_error.clear();
    m_cancelling = false;
    m_stopped = false;
    m_awaitingResume = false;
    m_speed = 0;
    launch();
}

SavedDownload DownloadJob::saved() const
{
    SavedDownload saved;
    saved.key = m_key;
    saved.address = m_address;
    saved.folder = m_settings.folder;
    saved.path = m_finalPath;
    saved.sha256 = m_expected.sha256;
    saved.sha256Source = m_expected.sha256Source;
    saved.size = m_expected.size;
    saved.page = m_expected.page;
    saved.install = m_expected.install;
    switch (m_state) {
    case State::Complete:
        saved.status = SavedDownload::Status::Complete;
        saved.total = m_total;
        break;
    case State::Failed:
        saved.status = SavedDownload::Status::Failed;
        saved.error = m_error;
        break;
    case State::Cancelled:
        // Stopped by the program's end, its data kept: the next run continues it.
        saved.status = m_stopped ? SavedDownload::Status::Unfinished : SavedDownload::Status::Cancelled;
        break;
    case State::Preparing:
    case State::Running:
    case State::Verifying:
        saved.status = SavedDownload::Status::Unfinished;
        break;
    }
    return saved;
}

void DownloadJob::restore(const SavedDownload &saved)
{
    if (isActive() && m_state != State::Preparing)
        return;
    ++m_attempt; // a name query under way is no longer wanted
    m_address = saved.address;
    m_expected = {saved.sha256, saved.size, saved.sha256Source, saved.page, saved.install};
    m_settings.folder = saved.folder;
    resetProgress(saved.path);
    switch (saved.status) {
    case SavedDownload::Status::Complete:
        m_total = saved.total;
        m_done = QFileInfo::exists(m_finalPath) ? QFileInfo(m_finalPath).size() : saved.total;
        m_state = State::Complete;
        break;
    case SavedDownload::Status::Failed:
        m_error = saved.error.isEmpty() ? QStringLiteral("下载失败") : saved.error;
        m_state = State::Failed;
        break;
    case SavedDownload::Status::Cancelled:
        m_state = State::Cancelled;
        break;
    case SavedDownload::Status::Unfinished:
        m_state = State::Cancelled;
        m_stopped = true;
        m_awaitingResume = true;
        break;
    }
    emit changed();
}

void DownloadJob::resume()
{
    if (!m_awaitingResume)
        return;
    m_awaitingResume = false;
    m_stopped = false;
    if (m_finalPath.isEmpty()) {
        start(); // it ended before its name was known
        return;
    }
    ++m_attempt;
    m_error.clear();
    m_cancelling = false;
    m_speed = 0;
    if (!QFileInfo::exists(transferFile() + QStringLiteral(".part"))) {
        // The transfer had ended: the file waits for its check, or has its name already.
        if (checked() && QFileInfo::exists(transferFile())) {
            settle();
            return;
        }
        if (QFileInfo::exists(m_finalPath)) {
            m_done = QFileInfo(m_finalPath).size();
            m_total = m_done;
            setState(State::Complete);
            return;
        }
        // Nothing of it is left: the component fetches it from its start.
    }
    launch();
}

void DownloadJob::launch()
{
    NetModule *module = netModule();
    // Its https servers are checked as the name query's are: with the configured CA file.
    m_download.reset(module ? module->createDownloadManager(m_settings.http) : nullptr);
    if (!m_download) {
        fail(QStringLiteral("无法开始下载"));
        return;
    }
    // The transfers give way to the window when the processors are busy.
    dl::TaskLimits limits = m_download->limits();
    limits.background = true;
    m_download->setLimits(limits);
    // What the component decides on its own (a file fetched again from its start, and why) goes
    // to the program's log. Called on the component's threads: qInfo may be.
    m_download->setLog([name = transferFile()](const std::string &line) {
        qInfo("download %s: %s", qPrintable(name), line.c_str());
    });
    dl::TaskParam param;
    param.source = wireUrl(m_address).toStdString();
    param.localFile = localName(transferFile()).toStdString();
    param.connections = qMax(1, m_settings.connections);
    param.blockSize = 0; // the component's fastest receive size
    // As given: the network policy reads the proxy's scheme and port the same way for
    // downloads and for reads.
    if (!m_settings.http.proxy.trimmed().isEmpty())
        param.proxy = m_settings.http.proxy.toStdString();
    const QPointer<DownloadJob> guard(this);
    const int attempt = m_attempt;
    // Called on the component's threads: only hand the event over to the GUI thread.
    param.eventRoutine = [guard, attempt](int32_t kind, int32_t, int32_t value, int32_t, int32_t) {
        queueOnGui(guard, [attempt, kind, value](DownloadJob *job) { job->onEvent(attempt, kind, value); });
        return 0;
    };
    m_samples.clear();
    m_done = 0;
    if (!m_download->add(param)) {
        fail(QStringLiteral("无法开始下载"));
        return;
    }
    m_poll.start();
    setState(State::Running);
    poll();
}

void DownloadJob::poll()
{
    if (!m_download || m_state != State::Running)
        return;
    m_done = m_download->bytesDone64();
    m_total = m_download->totalSize();
    if (m_expected.size >= 0 && (m_done > m_expected.size || (m_total >= 0 && m_total != m_expected.size))) {
        refuse(sizeMismatchText(m_expected.size, m_done > m_expected.size ? m_done : m_total));
        return;
    }
    const qint64 now = m_clock.elapsed();
    m_samples.push_back({now, m_done});
    while (m_samples.size() > 2 && now - m_samples.front().ms > SpeedWindowMs)
        m_samples.pop_front();
    const Sample &first = m_samples.front();
    m_speed = now > first.ms ? double(qMax<qint64>(0, m_done - first.bytes)) * 1000.0 / double(now - first.ms)
                             : 0.0;
    emit changed();
}

void DownloadJob::onEvent(int attempt, int kind, int value)
{
    Q_UNUSED(value);
    if (attempt != m_attempt || !m_download)
        return;
    if (kind == dl::EventTotalSize) {
        m_total = m_download->totalSize();
        // The server announces another file than the record promises: no use fetching it.
        if (m_expected.size >= 0 && m_total >= 0 && m_total != m_expected.size) {
            refuse(sizeMismatchText(m_expected.size, m_total));
            return;
        }
        emit changed();
    } else if (kind == dl::EventEnded) {
        onEnded();
    }
}

void DownloadJob::onEnded()
{
    m_poll.stop();
    m_download->waitForEnd(5000);
    const dl::Manager::Outcome outcome = m_download->outcome();
    // The component counts the bytes done only while its task runs, and it has ended:
    // the count stays at the last poll, and a complete file's is its size on disk.
    m_done = qMax(m_done, m_download->bytesDone64());
    m_total = m_download->totalSize();
    m_speed = 0;
    if (!m_refusal.isEmpty()) {
        // Stopped because the file is not the promised one: nothing of it stays.
        QFile::remove(transferFile());
        removePartialData();
        m_cancelling = false;
        const QString text = m_refusal;
        m_refusal.clear();
        fail(text);
        return;
    }
    // A download that completed just as it was cancelled is kept: it is all there.
    if (m_cancelling && outcome != dl::Manager::Outcome::Complete) {
        removePartialData();
        m_done = 0;
        m_cancelling = false;
        setState(State::Cancelled);
        return;
    }
    if (outcome == dl::Manager::Outcome::Stopped) {
        // Stopped from outside (the program ending): what came stays for a retry.
        m_stopped = true;
        setState(State::Cancelled);
        return;
    }
    m_cancelling = false;
    m_stopped = false;
    if (outcome == dl::Manager::Outcome::Failed) {
        fail(describeFailure(m_download->failureKind(), m_download->failureStatus(),
                             QString::fromStdString(m_download->failureReason())));
        return;
    }
    if (outcome != dl::Manager::Outcome::Complete) {
        fail(QStringLiteral("下载意外中止"));
        return;
    }
    settle();
}

void DownloadJob::settle()
{
    m_done = QFileInfo(transferFile()).size();
    if (m_total < 0)
        m_total = m_done;
    if (m_expected.size >= 0 && m_done != m_expected.size) {
        QFile::remove(transferFile());
        removePartialData();
        fail(sizeMismatchText(m_expected.size, m_done));
        return;
    }
    if (m_expected.sha256.isEmpty()) {
        if (checked() && !QFile::rename(transferFile(), finalPathFree())) {
            fail(QStringLiteral("无法把文件改为最终的名字"));
            return;
        }
        setState(State::Complete);
        return;
    }
    setState(State::Verifying);
    const int attempt = m_attempt;
    runInBackground(
        this,
        [path = transferFile()] {
            QString actual;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                QCryptographicHash hash(QCryptographicHash::Sha256);
                if (hash.addData(&file))
                    actual = QString::fromLatin1(hash.result().toHex());
            }
            return actual;
        },
        [attempt](DownloadJob *job, const QString &actual) {
            if (job->m_attempt == attempt && job->m_state == State::Verifying)
                job->onVerified(actual);
        });
}

void DownloadJob::onVerified(const QString &actual)
{
    const QString unverified = transferFile();
    if (actual != m_expected.sha256) {
        QFile::remove(unverified);
        removePartialData();
        if (actual.isEmpty())
            fail(QStringLiteral("无法读取下载的文件以校验"));
        else if (m_expected.sha256Source == PromiseSource::CatalogueFeed)
            fail(QStringLiteral("文件校验失败（SHA-256 与软件目录提供的不符），文件已删除"));
        else if (m_expected.sha256Source == PromiseSource::Catalogue)
            // An address that always serves the vendor's newest build no longer matches
            // the record once the vendor ships another.
            fail(
                QStringLiteral("文件与软件目录的记录不符（SHA-256 不同，厂商可能已更新此文件），文件已删除"));
        else
            fail(QStringLiteral("文件校验失败（SHA-256 与配置的不符），文件已删除"));
        return;
    }
    if (!QFile::rename(unverified, finalPathFree())) {
        fail(QStringLiteral("无法把文件改为最终的名字"));
        return;
    }
    setState(State::Complete);
}

QString DownloadJob::finalPathFree()
{
    // The name was free when the download started; take the next free one if not.
    if (QFileInfo::exists(m_finalPath)) {
        claimedPaths().remove(m_finalPath);
        m_finalPath = unusedPath(m_settings.folder, QFileInfo(m_finalPath).fileName());
        claimedPaths().insert(m_finalPath);
    }
    return m_finalPath;
}

void DownloadJob::refuse(const QString &text)
{
    if (!m_download || m_state != State::Running || !m_refusal.isEmpty())
        return;
    m_refusal = text;
    m_poll.stop();
    // Returns once the connections have stopped; the end event then removes what came.
    m_download->destroy();
}

void DownloadJob::stop()
{
    if (m_download && m_state == State::Running)
        m_download->destroy();
}

void DownloadJob::cancel()
{
    if (m_state == State::Preparing) {
        ++m_attempt; // the name query's answer is no longer wanted
        setState(State::Cancelled);
        return;
    }
    if (m_state == State::Verifying) {
        ++m_attempt;
        QFile::remove(transferFile());
        removePartialData();
        setState(State::Cancelled);
        return;
    }
    if (m_state != State::Running || !m_download)
        return;
    m_cancelling = true;
    // Returns once the connections have stopped (at most the stop wait); the end
    // event then removes what was received.
    m_download->destroy();
}

void DownloadJob::discardPartialData()
{
    if (isActive() || m_state == State::Complete || m_finalPath.isEmpty())
        return;
    if (checked())
        QFile::remove(transferFile());
    removePartialData();
}

void DownloadJob::removePartialData()
{
    const QString part = transferFile() + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral(".state"));
}

void DownloadJob::fail(const QString &text)
{
    m_poll.stop();
    m_speed = 0;
    m_error = text;
    setState(State::Failed);
}

QString DownloadJob::describeFailure(dl::Failure kind, int status, const QString &reason)
{
    using dl::Failure;
    switch (kind) {
    // Why the component gave up, not the last interruption its reason may quote (a
    // time-out, an HTTP status).
    case Failure::RetriesSpent:
        return QStringLiteral("下载多次中断，已停止，请稍后重试");
    case Failure::TooSlow:
        return QStringLiteral("下载速度过慢，已停止");
    case Failure::NoProgress:
        return QStringLiteral("下载长时间没有进展，已停止");
    case Failure::CannotResume:
        return QStringLiteral("服务器不支持断点续传，下载多次中断，已停止");
    case Failure::InconsistentAnswer:
        return QStringLiteral("服务器的回答前后不一致，已停止");
    case Failure::TooMuchData:
        return QStringLiteral("服务器发来的数据比声明的多，已停止");
    case Failure::EndedEarly:
        return QStringLiteral("服务器提前结束了传输");
    case Failure::EmptyAnswer:
        return QStringLiteral("服务器返回了空文件");
    case Failure::ImpossibleSize:
        return QStringLiteral("服务器声明的文件大小不合理");
    case Failure::FileChanged:
        return QStringLiteral("服务器上的文件在下载中改变了，请重试");
    case Failure::KeepsChanging:
        return QStringLiteral("服务器上的文件不断改变，已停止");
    case Failure::OutOfMemory:
        return QStringLiteral("内存不足");
    // Answers in a row that closed before bringing a byte of the body: one that brings
    // some starts the count again, and a long run of them ends as RetriesSpent.
    case Failure::NothingReceived:
        return QStringLiteral("服务器没有发来任何数据就结束了传输，已停止");
    case Failure::InsecureRedirect:
        return QStringLiteral("已拒绝转到不安全（非 HTTPS）地址的重定向");
    case Failure::HttpStatus: {
        const QString code = QStringLiteral("（HTTP %1）").arg(status);
        if (status == 404 || status == 410)
            return QStringLiteral("服务器上没有这个文件") + code;
        if (status == 401 || status == 403)
            return QStringLiteral("服务器拒绝了下载") + code;
        if (status >= 500)
            return QStringLiteral("服务器出错，请稍后重试") + code;
        return QStringLiteral("服务器回答了错误") + code;
    }
    case Failure::TimedOut:
        return QStringLiteral("网络超时，请检查网络后重试");
    case Failure::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case Failure::CannotResolve:
        return QStringLiteral("找不到服务器，请检查网络或地址");
    case Failure::CannotConnect:
        return QStringLiteral("无法连接服务器");
    case Failure::UnsupportedAddress:
        return QStringLiteral("下载地址无效");
    // The component's reason says more than any general words would: the certificate's
    // problem, the file that could not be written, the limit that was passed.
    case Failure::Tls:
    case Failure::TooLarge:
    case Failure::LocalFile:
    case Failure::Other:
    case Failure::None:
        break;
    }
    return QStringLiteral("下载失败：") + reason;
}

} // namespace launcher
