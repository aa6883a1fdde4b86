#pragma once

// Plain labels and the label that reports presses.

#include <QLabel>

namespace launcher {

class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
};

// A label without background that reports left-button presses.
class TransLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TransLabel(QWidget *parent = nullptr);
signals:
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class LabelEx : public QLabel
{
    Q_OBJECT
public:
    explicit LabelEx(QWidget *parent = nullptr);
};

} // namespace launcher
