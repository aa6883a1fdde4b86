#include "modules/web/webplugin.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace launcher {

namespace {

// A page that never opens dialogs of its own: alerts, confirms and prompts are
// answered silently, as the music and hidden viewers need.
class SilentPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }
};

class Backend : public WebViewBackend
{
public:
    Backend(QWidget *parent, const WebViewOptions &options)
    {
        QWebEnginePage *page = nullptr;
        if (options.invisible) {
            // Nothing is shown: a page without a view still loads and plays.
            page = options.silent ? new SilentPage(parent) : new QWebEnginePage(parent);
            m_page = page;
        } else {
            m_view = new QWebEngineView(parent);
            page = options.silent ? new SilentPage(m_view) : new QWebEnginePage(m_view);
            m_view->setPage(page);
            m_page = page;
        }
        page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    }
    ~Backend() override
    {
        delete m_view;
        if (!m_view)
            delete m_page;
    }
    void load(const QUrl &url) override { m_page->load(url); }
    QWidget *widget() override { return m_view; }

private:
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
};

} // namespace

WebViewBackend *WebPlugin::create(QWidget *parent, const WebViewOptions &options)
{
    return new Backend(parent, options);
}

} // namespace launcher
