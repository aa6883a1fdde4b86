#include "toolkit/widgets/caption.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace launcher {

namespace {

// The accessible name followCaption last gave a control; a name other than this one was
// given by something else.
constexpr char GivenName[] = "launcher_captionName";

} // namespace

QString accessibleCaption(const QString &text, const QString &tooltip)
{
    const QString caption = text.trimmed();
    const bool words =
        std::any_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    return words || tooltip.isEmpty() ? caption : tooltip;
}

void followCaption(QWidget *control, const QString &caption, CaptionReading reading)
{
    const QString current = control->accessibleName();
    if (!current.isEmpty() && current != control->property(GivenName).toString())
        return;
    const QString name = accessibleCaption(caption, control->toolTip());
    const QString own = reading == CaptionReading::ByQt && name == caption ? QString() : name;
    control->setProperty(GivenName, own.isEmpty() ? QVariant() : QVariant(own));
    // Tells a screen reader of the new name when it differs from the old one; a control
    // that keeps no name of its own has told it already (QLabel and QAbstractButton raise
    // the change of name with their text).
    control->setAccessibleName(own);
}

} // namespace launcher
