/*
 * Shows a page through a backend made on the first navigation that finds an engine, or a text
 * notice while there is none. Backend view and notice both fill the viewer and follow its size.
 */
#include "toolkit/widgets/htmlviewer.h"

#include "toolkit/webengine.h"

#include <QUrl>

namespace launcher {

HtmlViewer::HtmlViewer(QWidget *parent) : QWidget(parent) {}

HtmlViewer::~HtmlViewer()
{
    // Runs before QWidget's destructor deletes the child widgets.
    delete m_backend;
}

void HtmlViewer::setUrl(const QString &url)
{
    m_url = url;
    // While there is no backend, every navigation asks for the engine again, so a notice can still
    // give way to a page.
    if (!m_backend) {
        if (WebEngineFactory *factory = webEngine()) {
            WebViewOptions options;
            // Read only here: calling setSilent after the backend exists does not reach it.
            options.silent = m_silent;
            options.invisible = isHidden();
            m_backend = factory->create(this, options);
            if (QWidget *view = m_backend ? m_backend->widget() : nullptr) {
                view->setGeometry(rect());
                view->show();
            }
            delete m_notice;
            m_notice = nullptr;
        }
    }
    if (m_backend) {
        m_backend->load(QUrl(url));
    } else {
        // Without the web module the address is still recorded and shown, so the
        // user can see what would have loaded.
        if (!m_notice) {
            m_notice = new QLabel(this);
            m_notice->setWordWrap(true);
            m_notice->setAlignment(Qt::AlignCenter);
            m_notice->setGeometry(rect());
        }
        m_notice->setText(webEngineUnavailableText() + u'：' + url);
        m_notice->setVisible(!isHidden());
    }
    // Raised on both paths, so it reports the address set, not a page loaded.
    emit navigated(url);
}

void HtmlViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_backend && m_backend->widget())
        m_backend->widget()->setGeometry(rect());
    if (m_notice)
        m_notice->setGeometry(rect());
}

} // namespace launcher
