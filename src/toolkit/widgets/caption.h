#pragma once

// What a screen reader is told a control is called, kept on what the control shows: a
// status line, a progress line or a button whose caption changes while its window is
// open is read as it is shown, and a screen reader is told of each change.

#include <QEvent>
#include <QString>

class QWidget;

namespace launcher {

// What a screen reader calls a control that shows `text`: the text without the blanks
// that only place it; a text that is a mere sign (×, ─, □), or no text, is said in the
// words of its tooltip.
QString accessibleCaption(const QString &text, const QString &tooltip);

// Where a kind's accessible name comes from when it has none of its own.
enum class CaptionReading {
    ByQt,   // Qt names it by its text and tells a screen reader of each change (labels, buttons)
    ByName, // Qt names it by its accessible name only (a picture box's drawn hint)
};

// Names `control`, which now shows `caption`, after it, and tells a screen reader of the
// change. Where Qt itself reads the caption as it stands, the control keeps no name of its
// own: the name is then the shown text whoever changes it. Otherwise (blanks that only
// place the caption, a sign said in its tooltip's words, a kind Qt does not read) the
// control is given its name. A name that something else gave the control (a picture
// button named for its entry, a × named 关闭) stays as it is.
void followCaption(QWidget *control, const QString &caption, CaptionReading reading = CaptionReading::ByQt);

// A kind whose caption is its text (built on QLabel or QAbstractButton). Its accessible
// name follows the text set through it and its tooltip. Set the text through the kind,
// not through its Qt base: the base's setText does not bring a name given for blanks or
// a sign up to date.
template <class Base> class Captioned : public Base
{
public:
    using Base::Base;

    void setText(const QString &text)
    {
        Base::setText(text);
        followCaption(this, text);
    }

protected:
    bool event(QEvent *event) override
    {
        const bool handled = Base::event(event);
        if (event->type() == QEvent::ToolTipChange)
            followCaption(this, Base::text());
        return handled;
    }
};

} // namespace launcher
