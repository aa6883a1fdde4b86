#pragma once

// The push buttons that differ from Qt's only in their defaults.

#include "toolkit/widgets/caption.h"
#include "toolkit/widgets/focusmark.h"

#include <QPushButton>
#include <QString>

namespace launcher {

// What every push button of the kit shares: it takes the focus from Tab and from a
// click, Space presses it (Enter too: the window passes it on), it shows where the
// keyboard focus is, and a screen reader reads it by the caption it shows.
class KitButton : public Captioned<QPushButton>
{
    Q_OBJECT
public:
    explicit KitButton(QWidget *parent = nullptr);
    bool showsFocusMark() const { return m_focusMark.shown(this); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // For kinds that paint themselves: draws the mark over what they painted.
    void paintFocusMark() { m_focusMark.paint(this); }

private:
    FocusMark m_focusMark;
};

class SuperBtn : public KitButton
{
    Q_OBJECT
public:
    explicit SuperBtn(QWidget *parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }
};

class Button : public KitButton
{
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr);
};

class ButtonEx : public KitButton
{
    Q_OBJECT
public:
    explicit ButtonEx(QWidget *parent = nullptr);
};

class SuperbuttonEx : public KitButton
{
    Q_OBJECT
public:
    explicit SuperbuttonEx(QWidget *parent = nullptr);
};

class ImagebuttonEx : public KitButton
{
    Q_OBJECT
public:
    explicit ImagebuttonEx(QWidget *parent = nullptr);
};

} // namespace launcher
