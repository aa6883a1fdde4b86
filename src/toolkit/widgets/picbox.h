#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace launcher {

// Holds picture bytes exactly as given (saving writes them back unchanged) and
// shows them decoded, scaled to the box in display mode 1.
class PicBox : public QWidget
{
    Q_OBJECT
public:
    explicit PicBox(QWidget *parent = nullptr);
    QByteArray picture() const { return m_bytes; }
    void setPicture(const QByteArray &bytes);
    int displayMode() const { return m_mode; }
    void setDisplayMode(int mode);
    void setFillColor(const QColor &color);
    // A vertical gradient from top to bottom drawn under the picture, instead of the
    // fill colour; painted on each paint rather than held as a picture of the box's size.
    void setFillGradient(const QColor &top, const QColor &bottom);
    // A short text drawn when the box has no picture to show; while it is drawn, a
    // screen reader reads it as the box's name.
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    bool hasImage() const { return !m_image.isNull(); }
    void setImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nameAfterHint();

    QByteArray m_bytes;
    QImage m_image;
    int m_mode = 0;
    QColor m_fill;
    QColor m_fillBottom;
    QString m_hint;
};

} // namespace launcher
