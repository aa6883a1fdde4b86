#pragma once

#include <QTimer>
#include <QWidget>

namespace launcher {

// A periodic timer that lives in the window like a control; period 0 stops it.
class Timer : public QWidget
{
    Q_OBJECT
public:
    explicit Timer(QWidget *parent = nullptr);
    int period() const { return m_period; }
    void setPeriod(int ms);
signals:
    void tick();

private:
    QTimer m_timer;
    int m_period = 0;
};

} // namespace launcher
