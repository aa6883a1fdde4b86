#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

class QWidget;

namespace launcher {

// One page shown by the web module inside an HtmlViewer.
class WebViewBackend
{
public:
    virtual ~WebViewBackend() = default;
    virtual void load(const QUrl &url) = 0;
    // The widget to place in the viewer, or nullptr for an invisible viewer.
    virtual QWidget *widget() = 0;
};

struct WebViewOptions
{
    bool silent = false;    // no page dialogs
    bool invisible = false; // nothing is shown; media plays without a user gesture
};

// Interface of the separately loaded web module.
class WebEngineFactory
{
public:
    virtual ~WebEngineFactory() = default;
    virtual WebViewBackend *create(QWidget *parent, const WebViewOptions &options) = 0;
};

// The module, loaded on first use; nullptr when it is missing or disabled
// (LAUNCHER_NO_WEB=1), in which case viewers show the address as a notice.
WebEngineFactory *webEngine();
// True once the module has been loaded into the process.
bool webEngineLoaded();
// False in a build that has no web module at all (the Windows build with MinGW-w64, which
// has no Qt WebEngine): windows that show web pages say so instead. Loads nothing.
bool webEngineBuilt();
// What a window says where a web page would be: "网页组件不可用".
QString webEngineUnavailableText();

} // namespace launcher

#define LAUNCHER_WEBENGINE_IID "launcher.WebEngineFactory/1"
Q_DECLARE_INTERFACE(launcher::WebEngineFactory, LAUNCHER_WEBENGINE_IID)
