#include "update/updater.h"

#include "core/exitroutines.h"
#include "core/http.h"
#include "core/netmodule.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/signeddata.h"
#include "core/worker.h"
#include "update/replacescript.h"
#include "update/selfreplace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace launcher {

namespace {

// A manifest is a few hundred bytes; nothing larger is read.
constexpr qint64 kManifestMaxBytes = 64 * 1024;
// How long the program's end waits for a worker still reading the manifest.
constexpr auto kWorkerExitWait = std::chrono::milliseconds(1000);
// How long a portable copy waits for the swap helper it started to say that it runs.
constexpr int kHelperStartWaitMs = 20000;

QString tempFileName()
{
    return QString::fromUtf8(kUpdateTempFileName.data(), qsizetype(kUpdateTempFileName.size()));
}

QString acceptedVersionPath(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(kAcceptedVersionFileName));
}

// Keeps `version` as the newest taken unless the kept one is as new already.
void keepAcceptedVersion(const QString &folder, const QString &version)
{
    const QString kept = Updater::acceptedVersion(folder);
    const std::optional<QList<quint32>> older = parseVersion(kept);
    const std::optional<QList<quint32>> newer = parseVersion(version);
    if (!newer || (older && compareVersions(*newer, *older) <= 0))
        return;
    QSaveFile file(acceptedVersionPath(folder));
    if (!file.open(QIODevice::WriteOnly) || file.write(version.toLatin1() + '\n') < 0 || !file.commit())
        qWarning("update: cannot keep the accepted version in %s", qPrintable(file.fileName()));
}

// A refused download leaves nothing a later task could resume from.
void removeDownload(const QString &localFile)
{
    QFile::remove(localFile);
    QFile::remove(localFile + QLatin1String(".part"));
    QFile::remove(localFile + QLatin1String(".part.state"));
}

} // namespace

int32_t Updater::bytesDone() const
{
    const dl::Manager *download = m_download.load();
    return download ? download->bytesDone() : 0;
}

dl::Manager *Updater::download() const
{
    return m_download.load();
}

Updater &Updater::instance()
{
    // Deliberately leaked: see the header.
    static Updater *const updater = new Updater;
    return *updater;
}

void Updater::setUp(Services &services, const Config &config)
{
    std::lock_guard lock(m_runMutex);
    m_services = &services;
    m_config = config;
    if (!m_exitRegistered) {
        m_exitRegistered = true;
        registerExitRoutine([this] { exitRoutine(); });
    }
}

void Updater::setStatusReporter(std::function<void(const QString &)> reporter)
{
    std::lock_guard lock(m_runMutex);
    m_reporter = std::move(reporter);
}

QString Updater::selfUpdateRefusal(Services &services)
{
    if (services.packageManaged())
        return QStringLiteral("本程序由系统软件包管理器更新");
    // The update's files and the replacement are made beside the program.
    if (!services.runDirectoryWritable())
        return QStringLiteral("程序所在文件夹不可写，无法在此更新");
    return QString();
}

void Updater::startWorker(UpdateSink sink)
{
    QString manifestUrl, publicKey, directory, programDir, runningVersion, stateFolder;
    {
        std::lock_guard lock(m_runMutex);
        if (m_closing || !m_services)
            return;
        if (const QString refusal = selfUpdateRefusal(*m_services); !refusal.isEmpty()) {
            sink.setText(QString());
            sink.setStatus(refusal);
            return;
        }
        // The manager comes from the network module, loaded here rather than at start.
        if (!m_download.load()) {
            if (NetModule *module = netModule())
                m_download.store(module->createDownloadManager());
        }
        manifestUrl = settings::updateManifestUrl.in(m_config);
        publicKey = settings::updatePublicKey.in(m_config);
        directory = m_services->currentDirectory();
        programDir = m_services->runDirectory();
        // Set by the start routine; a manifest must name a newer one.
        runningVersion = QCoreApplication::applicationVersion();
        stateFolder = m_services->dataDirectory();
        ++m_workers;
    }
    // Without the application nothing the worker finds could reach a window.
    if (!QCoreApplication::instance()) {
        std::lock_guard lock(m_runMutex);
        --m_workers;
        return;
    }
    // The worker touches only this object (which is never destroyed), its copies and the sink,
    // whose writes are guarded on the GUI thread. The exit routine waits for it briefly; the
    // application object's end waits for it until its network read is over (the read's
    // time-outs bound it), so it never runs on while the program's objects and libraries go.
    runInBackground([this, sink = std::move(sink), manifestUrl, publicKey, directory, programDir,
                     runningVersion, stateFolder] {
        // One that gets its thread only once the program ends has nothing left to do.
        if (!m_closing.load())
            runSetUp(sink, manifestUrl, publicKey, directory, programDir, runningVersion, stateFolder);
        {
            std::lock_guard lock(m_runMutex);
            --m_workers;
        }
        m_workersEnded.notify_all();
    });
}

void Updater::writeUpdateValues(dl::TaskParam &param, const QString &address, const QString &localFile)
{
    param.options = 0x1000;
    param.source = address.toStdString();
    param.stopWaitMs = 1000;
    param.connections = 5;
    param.localFile = localFile.toStdString();
    param.connectTimeoutMs = 5000;
    param.sendTimeoutMs = 5000;
    param.receiveTimeoutMs = 10000;
    param.blockSize = 10240;
}

void Updater::runSetUp(const UpdateSink &sink, const QString &manifestUrl, const QString &publicKey,
                       const QString &directory, const QString &programDir, const QString &runningVersion,
                       const QString &stateFolder)
{
    const auto refuse = [&](const QString &status) {
        whileRunning([&] {
            sink.setText(QString());
            sink.setStatus(status);
        });
    };
    if (manifestUrl.trimmed().isEmpty()) {
        refuse(QStringLiteral("未配置更新源"));
        return;
    }
    HttpClient::Options options;
    {
        std::lock_guard lock(m_runMutex);
        options = httpOptionsFromConfig(m_config);
    }
    options.maxBytes = std::min(options.maxBytes, kManifestMaxBytes);
    HttpClient http(options);
    const HttpResult answer = http.fetch(manifestUrl);
    const QByteArray &manifest = answer.body;
    if (manifest.isEmpty()) {
        // Why, where the network says: an unreachable source reads differently from an
        // untrusted certificate or a refused redirect.
        const QString why = httpFailureText(answer.failure);
        refuse(why.isEmpty() ? QStringLiteral("无法获取更新信息")
                             : QStringLiteral("无法获取更新信息：") + why);
        return;
    }
    // The program's end waits for this worker: once it has begun, no second read.
    if (m_closing.load())
        return;
    const QByteArray signature = http.get(manifestUrl + QLatin1String(kSignatureSuffix));
    const ManifestCheck check = checkManifest(manifest, signature, decodeEd25519PublicKey(publicKey));
    if (check.error != ManifestError::None) {
        refuse(manifestErrorText(check.error));
        return;
    }

    const QString programFileTemp = directory + u'/' + tempFileName();
    dl::Manager *download = nullptr;
    ManifestError versionError = ManifestError::None;
    QString planRefusal;
    {
        // Two workers overlap when the window is closed and opened again quickly: the
        // kept version is read, compared and replaced under the same lock as the add.
        std::lock_guard lock(m_paramMutex);
        if (m_closing)
            return;
        versionError =
            checkManifestVersion(check.manifest.version, runningVersion, acceptedVersion(stateFolder));
        // What this copy takes of the manifest: the setup for an installed copy, the zip for an
        // unpacked folder, the program file for a program that is one file.
        const UpdatePlan plan =
            planUpdate(check.manifest, copyKindOf(programDir), programDir, programFileTemp);
        planRefusal = plan.refusal;
        if (versionError == ManifestError::None && planRefusal.isEmpty()) {
            keepAcceptedVersion(stateFolder, check.manifest.version);
            writeUpdateValues(m_param, plan.package.url, plan.localFile);
            const uint64_t task = m_tasks + 1;
            // The routine carries what this task's file must be, so a later manifest
            // cannot change what an earlier download is checked against.
            m_param.eventRoutine = [this, plan, task](int32_t kind, int32_t, int32_t value, int32_t,
                                                      int32_t) { return onEvent(kind, value, plan, task); };
            // The download goes the way the manifest's read went: the one proxy of the settings,
            // or none.
            if (options.proxy.trimmed().isEmpty())
                m_param.proxy.reset();
            else
                m_param.proxy = options.proxy.toStdString();
            m_address = plan.package.url;
            // While a task runs this adds nothing.
            download = m_download.load();
            if (download) {
                // The download trusts the certificates the manifest's read trusted.
                download->setTls(downloadTls(options));
                // A file larger than the manifest's cannot be the one it names: the component stops
                // it as soon as the server announces or sends more.
                dl::TaskLimits limits = download->limits();
                limits.maxBytes = plan.package.size;
                download->setLimits(limits);
                if (download->add(m_param)) {
                    m_tasks = task;
                    ++m_addsAccepted;
                }
            }
        }
    }
    if (versionError != ManifestError::None) {
        refuse(manifestErrorText(versionError));
        return;
    }
    if (!planRefusal.isEmpty()) {
        refuse(planRefusal);
        return;
    }
    if (!download) {
        refuse(QStringLiteral("无法开始下载"));
        return;
    }
    whileRunning([&] { sink.setText(check.manifest.text); });
}

int Updater::onEvent(int32_t kind, int32_t value, const UpdatePlan &plan, uint64_t task)
{
    if (kind == dl::EventTotalSize) {
        m_total.store(static_cast<double>(value));
        // The value is clamped to 32 bits; the manager has the whole size.
        const dl::Manager *download = m_download.load();
        if (download && download->totalSize() != plan.package.size)
            refuseSize(task);
    } else if (kind == dl::EventEnded) {
        complete(value, plan, task);
    }
    return 0;
}

QString Updater::acceptedVersion(const QString &folder)
{
    QFile file(acceptedVersionPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromLatin1(file.read(64)).trimmed();
    if (!parseVersion(text)) {
        qWarning("update: %s holds no version", qPrintable(file.fileName()));
        return QString();
    }
    return text;
}

void Updater::refuseSize(uint64_t task)
{
    // Under the lock no other task can be added: the one stopped is this one.
    std::lock_guard lock(m_paramMutex);
    if (m_closing || m_tasks != task || m_sizeRefused.load() == task)
        return;
    m_sizeRefused.store(task);
    if (dl::Manager *download = m_download.load())
        download->destroy();
}

void Updater::complete(int32_t outcome, const UpdatePlan &plan, uint64_t task)
{
    using Outcome = dl::Manager::Outcome;
    const QString &localFile = plan.localFile;
    dl::Manager *download = m_download.load();
    if (m_closing)
        return;
    const bool tooLarge =
        outcome == static_cast<int32_t>(Outcome::Failed) && download->failureKind() == dl::Failure::TooLarge;
    if (m_sizeRefused.load() == task || tooLarge) {
        // Stopped because the file cannot be the one the manifest names: it announced another
        // size, or the component's limit found it larger.
        removeDownload(localFile);
        report(fileCheckText(FileCheck::SizeMismatch));
        return;
    }
    if (outcome == static_cast<int32_t>(Outcome::Stopped))
        return;
    if (outcome != static_cast<int32_t>(Outcome::Complete)) {
        const std::string reason = download->failureReason();
        report(reason.empty() ? QStringLiteral("更新下载失败，程序未更新")
                              : QStringLiteral("更新下载失败（") + QString::fromStdString(reason) +
                                    QStringLiteral("），程序未更新"));
        return;
    }
    // Downloaded code runs only when it is exactly the file the signed manifest names.
    const FileCheck check =
        checkDownloadedFile(localFile, plan.package.size, download->totalSize(), plan.package.sha256);
    if (check != FileCheck::Ok) {
        if (plan.kind != CopyKind::ProgramFile)
            removeDownload(localFile);
        report(fileCheckText(check));
        return;
    }
    // This runs on the download's thread, which the exit routine may leave behind: it
    // counts as a worker while it uses the services, so that the exit routine waits for
    // it before the services can go.
    Services *services = nullptr;
    {
        std::lock_guard lock(m_runMutex);
        if (m_closing || !m_services)
            return;
        services = m_services;
        ++m_workers;
    }
    const auto workerEnded = [this](bool endedProgram) {
        {
            std::lock_guard lock(m_runMutex);
            --m_workers;
            if (endedProgram)
                --m_endingProgram;
        }
        m_workersEnded.notify_all();
    };
    if (const QString why = replaceProgram(*services, plan); !why.isEmpty()) {
        // The program stays as it is, and says so.
        report(why);
        workerEnded(false);
        return;
    }
    bool endProgram = false;
    {
        std::lock_guard lock(m_runMutex);
        endProgram = !m_closing;
        if (endProgram)
            ++m_endingProgram;
    }
    if (endProgram)
        services->endProgram(0);
    workerEnded(endProgram);
}

QString Updater::replaceProgram(Services &services, const UpdatePlan &plan)
{
    const QString programDir = services.runDirectory();
    switch (plan.kind) {
    case CopyKind::ProgramFile: {
        const ReplaceScript script = replaceScriptFor(services.programFileName(), programDir,
                                                      QFileInfo(plan.localFile).absoluteFilePath());
        // A failed write or start is not reported: the program ends all the same and
        // the download stays beside it.
        services.writeFile(services.currentDirectory() + u'/' + script.fileName, script.bytes);
        services.runProgram(script.program, script.arguments);
        return QString();
    }
    case CopyKind::Installed:
        // The setup waits for this program to end, installs into the folder it was started
        // from (this one), removes what the old version had and the new one has not, and
        // starts the program again.
        if (!services.runProgram(plan.localFile,
                                 {QStringLiteral("/S"), QStringLiteral("/UPDATE"),
                                  QStringLiteral("/PID=") + QString::number(services.currentProcessId())})) {
            removeDownload(plan.localFile);
            return QStringLiteral("无法启动安装程序，程序未更新");
        }
        return QString();
    case CopyKind::Portable: {
        const QString staging = QDir(programDir).filePath(QLatin1String(kStagingFolderName));
        const QString unpacked = unpackUpdate(plan.localFile, staging, services.programFileName());
        removeDownload(plan.localFile);
        if (!unpacked.isEmpty())
            return unpacked;
        // The new version's own helper moves it in once this program has ended.
        const QString helper = QDir(staging).filePath(swapHelperName());
        const QString started = QDir(staging).filePath(QLatin1String(kHelperStartedName));
        const bool running = services.runProgram(helper, {QStringLiteral("--program"),
                                                          services.programFileName(), QStringLiteral("--pid"),
                                                          QString::number(services.currentProcessId())});
        // Ending before the helper runs would leave nobody to start a program again.
        const QDeadlineTimer deadline(kHelperStartWaitMs);
        while (running && !QFileInfo::exists(started) && !deadline.hasExpired() && !m_closing.load())
            QThread::msleep(50);
        if (!running || !QFileInfo::exists(started)) {
            QDir(staging).removeRecursively();
            return QStringLiteral("无法启动更新程序，程序未更新");
        }
        return QString();
    }
    }
    return QString();
}

void Updater::whileRunning(const std::function<void()> &fn)
{
    std::lock_guard lock(m_runMutex);
    if (!m_closing)
        fn();
}

void Updater::report(const QString &text)
{
    whileRunning([&] {
        if (m_reporter)
            m_reporter(text);
    });
}

QString Updater::downloadAddress() const
{
    std::lock_guard lock(m_paramMutex);
    return m_address;
}

bool Updater::sourceConfigured() const
{
    std::lock_guard lock(m_runMutex);
    return !settings::updateManifestUrl.in(m_config).trimmed().isEmpty();
}

dl::TaskParam Updater::taskParam() const
{
    std::lock_guard lock(m_paramMutex);
    return m_param;
}

void Updater::exitRoutine()
{
    {
        std::lock_guard lock(m_runMutex);
        m_closing = true;
    }
    {
        std::lock_guard lock(m_paramMutex);
        if (dl::Manager *download = m_download.load())
            download->destroy();
        m_param = dl::TaskParam();
    }
    std::unique_lock lock(m_runMutex);
    m_workersEnded.wait_for(lock, kWorkerExitWait, [this] { return m_workers == m_endingProgram; });
}

bool Updater::waitForWorkers(int timeoutMs)
{
    std::unique_lock lock(m_runMutex);
    return m_workersEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_workers == 0; });
}

} // namespace launcher
