#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace launcher {

class WebViewBackend;

// Embedded browser. Writing the url navigates; the engine itself comes from the web
// module, loaded the first time any viewer navigates.
class HtmlViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HtmlViewer(QWidget *parent = nullptr);
    ~HtmlViewer() override;
    QString url() const { return m_url; }
    void setUrl(const QString &url);
    // No dialogs of the page's own (alerts, prompts).
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }
    // True once a web engine renders this viewer's pages.
    bool hasEngine() const { return m_backend != nullptr; }
signals:
    void navigated(const QString &url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_url;
    bool m_silent = false;
    WebViewBackend *m_backend = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace launcher
