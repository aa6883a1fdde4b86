#pragma once

// What a screen reader is told: every accessibility event Qt raises in this test program
// (a change of name, of value, of text), recorded with the name and value the object
// has at that moment, as a screen reader reads them on being told. Works on the
// offscreen platform, where Qt has no screen reader to tell: the recorder is an
// accessibility bridge (a plugin built into the program), which Qt hands every event.

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>

namespace launcher::test {

struct ToldEvent
{
    QPointer<QObject> object;
    QAccessible::Event type = QAccessible::InvalidEvent;
    QString name;  // the object's accessible name when the event was raised
    QString value; // its accessible value then (a text box's text, a progress bar's figure)
};

// Forgets the events recorded so far.
void clearToldEvents();
// The events recorded for `object` since the last clear, oldest first.
QList<ToldEvent> toldEvents(const QObject *object);
// Of those, the ones of the given type.
QList<ToldEvent> toldEvents(const QObject *object, QAccessible::Event type);

} // namespace launcher::test
