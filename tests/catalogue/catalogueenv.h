#pragma once

// A real App with the catalogue installed, on the offscreen platform, with services
// that record what would leave the machine (the browser) and the answers of the
// timed message box; and a small HTTP server on 127.0.0.1 for the downloads.

#include "catalogue/catalogue.h"
#include "catalogue/downloads.h"
#include "catalogue/pages.h"
#include "core/config.h"
#include "frame/app.h"
#include "frame/layouts.h"
#include "frame/modules.h"
#include "platform/qtservices.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "testserver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CatalogueServices : public launcher::QtServices
{
public:
    using QtServices::QtServices;

    struct Notice
    {
        launcher::WindowHandle owner;
        QString text;
        QString title;
        int style;
        int timeoutMs;
    };

    bool openAddress(const QString &url) override
    {
        events << QStringLiteral("open:") + url;
        opened << url;
        return true;
    }

    // Answers the box at once (as the user pressing OK) unless the real box is wanted.
    int timedMessageBox(launcher::WindowHandle owner, const QString &text, const QString &title, int style,
                        int timeoutMs) override
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        events << QStringLiteral("notice:") + text + QStringLiteral("|clipboard=") +
                      (clipboard ? clipboard->text() : QString());
        notices.append({owner, text, title, style, timeoutMs});
        if (realBoxes)
            return QtServices::timedMessageBox(owner, text, title, style, timeoutMs);
        return launcher::AnswerOk;
    }

    void setClipboardText(const QString &text) override
    {
        events << QStringLiteral("clipboard:") + text;
        QtServices::setClipboardText(text);
    }

    void endProgram(int code) override { ended << code; }

    QStringList events;
    QStringList opened;
    QList<Notice> notices;
    QList<int> ended;
    bool realBoxes = false;
};

// Everything a catalogue test needs: configuration, services, the app with its main
// window built and shown, and a download folder of its own.
struct CatalogueEnv
{
    explicit CatalogueEnv(const QByteArray &extraToml = QByteArray(), bool show = true, bool allPages = true)
    {
        QStringList errors;
        QByteArray toml =
            "[general]\ndownload_folder = \"" + QFile::encodeName(folder.path()) + "\"\n" + extraToml;
        config = launcher::Config::fromText(toml, QStringLiteral("test"), &errors);
        if (!errors.isEmpty())
            qWarning("%s", qPrintable(errors.join(u'\n')));
        services = std::make_unique<CatalogueServices>(config);
        app = std::make_unique<launcher::App>(*services, config);
        launcher::installCatalogue(*app);
        app->start(show);
        // Pages are built when first shown; most tests look at all of them at once.
        if (allPages)
            app->mainWindow()->findChild<launcher::CataloguePages *>()->ensureAll();
    }

    ~CatalogueEnv()
    {
        app.reset();
        services.reset();
    }

    launcher::Form *main() const { return app->mainWindow(); }

    // The main window's catalogue pages.
    launcher::Tab *pages() const { return main()->get(launcher::mainWindowIds::pages); }

    // The button of the entry of that name in the catalogue table.
    launcher::SuperBtn *entryButton(QStringView entryName) const
    {
        const launcher::CatalogueEntry *entry = launcher::findCatalogueEntry(entryName);
        if (!entry)
            qFatal("no catalogue entry %s", qPrintable(entryName.toString()));
        return main()->get(launcher::catalogueButtonId(*entry));
    }

    launcher::CatalogueDownloads *downloads() const { return launcher::CatalogueDownloads::of(*app); }

    QTemporaryDir folder;
    launcher::Config config;
    std::unique_ptr<CatalogueServices> services;
    std::unique_ptr<launcher::App> app;
};

// The tests' HTTP server with a gate: an answer can hold in the middle until the test
// opens it.
class LocalServer
{
public:
    LocalServer() = default;
    ~LocalServer()
    {
        openGate();
        m_server.stop();
    }

    httplib::Server &server() { return m_server.server(); }

    void start() { m_server.start(); }

    QByteArray url(const char *path) const { return QByteArray::fromStdString(m_server.url(path)); }

    // A gated answer sends its first part, then waits here until the test opens the
    // gate (or a minute has passed, so a failing test cannot hang the server).
    void waitAtGate()
    {
        std::unique_lock lock(m_mutex);
        m_gateCv.wait_for(lock, std::chrono::seconds(60), [this] { return m_gateOpen; });
    }
    void openGate()
    {
        {
            std::lock_guard lock(m_mutex);
            m_gateOpen = true;
        }
        m_gateCv.notify_all();
    }

    std::atomic<int> gets{0};

private:
    TestServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_gateCv;
    bool m_gateOpen = false;
};
