/*
 * A Qt plugin that hands out its own instance as the module's root object.
 */
#include "testmodule.h"

#include <QObject>

class TestModulePlugin : public QObject, public TestModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LAUNCHER_TEST_MODULE_IID)
    Q_INTERFACES(TestModule)
public:
    QObject *object() override { return this; }
};

#include "testmodule.moc"
