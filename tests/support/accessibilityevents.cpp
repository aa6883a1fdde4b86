#include "accessibilityevents.h"

#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QAccessibleValueInterface>
#include <QtPlugin>

namespace launcher::test {

namespace {

QList<ToldEvent> &recorded()
{
    static QList<ToldEvent> events;
    return events;
}

class RecordingBridge final : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface *) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override
    {
        ToldEvent told;
        told.object = event->object();
        told.type = event->type();
        if (QAccessibleInterface *iface = event->accessibleInterface(); iface && iface->isValid()) {
            told.name = iface->text(QAccessible::Name);
            told.value = iface->text(QAccessible::Value);
            if (told.value.isEmpty() && iface->valueInterface())
                told.value = iface->valueInterface()->currentValue().toString();
        }
        recorded().append(told);
    }
};

} // namespace

void clearToldEvents()
{
    recorded().clear();
}

QList<ToldEvent> toldEvents(const QObject *object)
{
    QList<ToldEvent> out;
    for (const ToldEvent &e : std::as_const(recorded())) {
        if (e.object == object)
            out.append(e);
    }
    return out;
}

QList<ToldEvent> toldEvents(const QObject *object, QAccessible::Event type)
{
    QList<ToldEvent> out = toldEvents(object);
    out.removeIf([type](const ToldEvent &e) { return e.type != type; });
    return out;
}

} // namespace launcher::test

// Qt loads accessibility bridges as plugins; this one is built into the test program.
class RecordingBridgePlugin : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QAccessibleBridgeFactoryInterface" FILE
                          "accessibilitybridge.json")
public:
    // Qt keeps the bridge it is given to the end and never deletes it: the one bridge lives
    // as long as the program.
    QAccessibleBridge *create(const QString &) override
    {
        static launcher::test::RecordingBridge bridge;
        return &bridge;
    }
};

Q_IMPORT_PLUGIN(RecordingBridgePlugin)

#include "accessibilityevents.moc"
