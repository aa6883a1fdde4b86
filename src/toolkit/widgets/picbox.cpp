/*
 * Draws a box in layers: a plain or gradient fill, then the picture or, without one, the hint
 * text. Setters store their value and ask for a repaint; those that change the image or hint also
 * renew the caption.
 */
#include "toolkit/widgets/picbox.h"

#include "toolkit/widgets/caption.h"

#include <QLinearGradient>
#include <QPainter>

namespace launcher {

PicBox::PicBox(QWidget *parent) : QWidget(parent) {}

void PicBox::setPicture(const QByteArray &bytes)
{
    m_bytes = bytes;
    // Bytes that cannot be decoded give a null image, so the hint shows, while m_bytes still keeps
    // them for picture().
    m_image = QImage::fromData(bytes);
    nameAfterHint();
    update();
}

void PicBox::setImage(const QImage &image)
{
    m_image = image;
    nameAfterHint();
    update();
}

void PicBox::setDisplayMode(int mode)
{
    m_mode = mode;
    update();
}

void PicBox::setFillColor(const QColor &color)
{
    m_fill = color;
    // An invalid bottom colour is what makes paintEvent() choose the plain fill over the gradient.
    m_fillBottom = QColor();
    update();
}

void PicBox::setFillGradient(const QColor &top, const QColor &bottom)
{
    m_fill = top;
    m_fillBottom = bottom;
    update();
}

void PicBox::setHint(const QString &hint)
{
    m_hint = hint;
    nameAfterHint();
    update();
}

void PicBox::nameAfterHint()
{
    followCaption(this, m_image.isNull() ? m_hint : QString(), CaptionReading::ByName);
}

void PicBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_fill.isValid() && m_fillBottom.isValid()) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_fill);
        gradient.setColorAt(1, m_fillBottom);
        p.fillRect(rect(), gradient);
    } else if (m_fill.isValid()) {
        p.fillRect(rect(), m_fill);
    }
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Mode 1 stretches the picture to the box without keeping its proportions; other modes
        // draw it unscaled from the top left corner.
        if (m_mode == 1)
            p.drawImage(rect(), m_image);
        else
            p.drawImage(QPoint(0, 0), m_image);
    } else if (!m_hint.isEmpty()) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_hint);
    }
}

} // namespace launcher
