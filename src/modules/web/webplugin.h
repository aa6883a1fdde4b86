/*
 * Declares the Qt plugin that creates web view backends, which qobject_cast reaches through the
 * WebEngineFactory interface.
 */
#pragma once

#include "toolkit/webengine.h"

#include <QObject>

namespace launcher {

class WebPlugin : public QObject, public WebEngineFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LAUNCHER_WEBENGINE_IID)
    Q_INTERFACES(launcher::WebEngineFactory)
public:
    WebViewBackend *create(QWidget *parent, const WebViewOptions &options) override;
};

} // namespace launcher
