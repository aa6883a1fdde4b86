/*
 * Gives QProgressBar's value the name position, for reading and for setting.
 */
#pragma once

#include <QProgressBar>

namespace launcher {

class ProcessBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProcessBar(QWidget *parent = nullptr);
    int position() const { return value(); }
    void setPosition(int position) { setValue(position); }
};

} // namespace launcher
