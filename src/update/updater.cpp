#include "update/updater.h"

#include "platform/exitroutines.h"
#include "platform/http.h"
#include "platform/netmodule.h"
#include "platform/services.h"
#include "platform/signeddata.h"
#include "update/replacescript.h"
#include "update/selfreplace.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace launcher {

namespace {

// A manifest is a few hundred bytes; nothing larger is read.
constexpr qint64 kManifestMaxBytes = 64 * 1024;
// How long the program's end waits for a worker still reading the manifest.
constexpr auto kWorkerExitWait = std::chrono::milliseconds(1000);

QString tempFileName()
{
    return QString::fromUtf8(kUpdateTempFileName.data(), qsizetype(kUpdateTempFileName.size()));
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
    QString manifestUrl, publicKey, directory;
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
        manifestUrl = m_config.string(u"update.manifest_url");
        publicKey = m_config.string(u"update.public_key");
        directory = m_services->currentDirectory();
        ++m_workers;
    }
    try {
        // Not kept: the worker ends by itself; the exit routine only waits for it briefly.
        std::thread([this, sink = std::move(sink), manifestUrl, publicKey, directory] {
            runSetUp(sink, manifestUrl, publicKey, directory);
            {
                std::lock_guard lock(m_runMutex);
                --m_workers;
            }
            m_workersEnded.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        std::lock_guard lock(m_runMutex);
        --m_workers;
    }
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
                       const QString &directory)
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
    const QByteArray manifest = http.get(manifestUrl);
    if (manifest.isEmpty()) {
        refuse(QStringLiteral("无法获取更新信息"));
        return;
    }
    const QByteArray signature = http.get(manifestUrl + QLatin1String(kSignatureSuffix));
    const ManifestCheck check = checkManifest(manifest, signature, decodeEd25519PublicKey(publicKey));
    if (check.error != ManifestError::None) {
        refuse(manifestErrorText(check.error));
        return;
    }

    const QString localFile = directory + u'/' + tempFileName();
    dl::Manager *download = nullptr;
    {
        // Two workers overlap when the window is closed and opened again quickly.
        std::lock_guard lock(m_paramMutex);
        if (m_closing)
            return;
        writeUpdateValues(m_param, check.manifest.url, localFile);
        // The routine carries what this task's file must be, so a later manifest
        // cannot change what an earlier download is checked against.
        m_param.eventRoutine = [this, expected = check.manifest, localFile](int32_t kind, int32_t,
                                                                            int32_t value, int32_t, int32_t) {
            return onEvent(kind, value, expected, localFile);
        };
        m_address = check.manifest.url;
        // While a task runs this adds nothing.
        download = m_download.load();
        if (download && download->add(m_param))
            ++m_addsAccepted;
    }
    if (!download) {
        refuse(QStringLiteral("无法开始下载"));
        return;
    }
    whileRunning([&] { sink.setText(check.manifest.text); });
}

int Updater::onEvent(int32_t kind, int32_t value, const UpdateManifest &expected, const QString &localFile)
{
    if (kind == dl::EventTotalSize)
        m_total.store(static_cast<double>(value));
    else if (kind == dl::EventEnded)
        complete(value, expected, localFile);
    return 0;
}

void Updater::complete(int32_t outcome, const UpdateManifest &expected, const QString &localFile)
{
    using Outcome = dl::Manager::Outcome;
    dl::Manager *download = m_download.load();
    if (m_closing || outcome == static_cast<int32_t>(Outcome::Stopped))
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
        checkDownloadedFile(localFile, expected.size, download->totalSize(), expected.sha256);
    if (check != FileCheck::Ok) {
        report(fileCheckText(check));
        return;
    }
    Services *services = nullptr;
    {
        std::lock_guard lock(m_runMutex);
        if (m_closing)
            return;
        services = m_services;
    }
    if (!services)
        return;
    const ReplaceScript script = replaceScriptFor(services->programFileName(), services->runDirectory(),
                                                  QFileInfo(localFile).absoluteFilePath());
    // A failed write or start is not reported: the program ends all the same and
    // the download stays beside it.
    services->writeFile(services->currentDirectory() + u'/' + script.fileName, script.bytes);
    services->runProgram(script.program, script.arguments);
    if (m_closing)
        return;
    services->endProgram(0);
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
    return !m_config.string(u"update.manifest_url").trimmed().isEmpty();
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
    m_workersEnded.wait_for(lock, kWorkerExitWait, [this] { return m_workers == 0; });
}

bool Updater::waitForWorkers(int timeoutMs)
{
    std::unique_lock lock(m_runMutex);
    return m_workersEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_workers == 0; });
}

} // namespace launcher
