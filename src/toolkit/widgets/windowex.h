#pragma once

#include <QString>
#include <QWidget>

namespace launcher {

// The tool windows' frame control: gives the window its title and carries one flag
// that the close action clears just before the window goes.
class WindowEx : public QWidget
{
    Q_OBJECT
public:
    explicit WindowEx(QWidget *parent = nullptr);
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);

private:
    bool m_flag = true;
    QString m_title;
};

} // namespace launcher
