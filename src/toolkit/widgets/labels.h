#pragma once

// Plain labels and the label that reports presses. Each is read by a screen reader as it
// shows its text (see Captioned).

#include "toolkit/widgets/caption.h"
#include "toolkit/widgets/focusmark.h"

#include <QLabel>

namespace launcher {

class Label : public Captioned<QLabel>
{
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
};

// A label that reports left-button presses. One that something listens to is
// operated like a button: Tab reaches it, and Space or Enter press it.
class PressableLabel : public Captioned<QLabel>
{
    Q_OBJECT
public:
    explicit PressableLabel(QWidget *parent = nullptr);
    bool showsFocusMark() const { return m_focusMark.shown(this); }
signals:
    void leftPressed();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusMark m_focusMark;
};

// A pressable label drawn without a background of its own.
class TransLabel : public PressableLabel
{
    Q_OBJECT
public:
    explicit TransLabel(QWidget *parent = nullptr);
};

class LabelEx : public Captioned<QLabel>
{
    Q_OBJECT
public:
    explicit LabelEx(QWidget *parent = nullptr);
};

// Whether a key press operates a control that is pressed like a button (Space, Enter).
bool isPressKey(const QKeyEvent *event);

} // namespace launcher
