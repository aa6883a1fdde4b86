#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace launcher {

// Edit box; single-line when it is too low for two lines of text.
class EditBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit EditBox(QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    void setSingleLine(bool single);
signals:
    void gotFocus();
    void lostFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_singleLine = false;
};

} // namespace launcher
