#include "catalogue/tileicon.h"

#include "catalogue/catalogue.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace launcher {

namespace {

class TileIconEngine : public QIconEngine
{
public:
    explicit TileIconEngine(TileLook look) : m_look(std::move(look)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        draw(painter, QRectF(rect), mode);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Qt asks with the size in device pixels and the ratio they are for.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        draw(&painter, QRectF(QPointF(0, 0), QSizeF(size) / scale), mode);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new TileIconEngine(m_look); }
    QString key() const override { return QStringLiteral("launcher-tile"); }

private:
    void draw(QPainter *painter, QRectF rect, QIcon::Mode mode) const
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        rect = QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        const qreal radius = side * 0.18;
        if (m_look.text.isEmpty()) {
            // An empty slot: a faint dashed outline.
            QPen pen(QColor(190, 200, 195), qMax(1.0, side / 48));
            pen.setStyle(Qt::DashLine);
            painter->setPen(pen);
            painter->setBrush(QColor(246, 248, 247));
            const qreal inset = side * 0.06;
            painter->drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
            painter->restore();
            return;
        }
        QColor background = m_look.background;
        if (mode == QIcon::Disabled)
            background = QColor(200, 200, 200);
        else if (mode == QIcon::Active || mode == QIcon::Selected)
            background = background.lighter(112);
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, background.lighter(115));
        gradient.setColorAt(1, background);
        painter->setPen(Qt::NoPen);
        painter->setBrush(gradient);
        const qreal inset = side * 0.04;
        painter->drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);

        // The text takes three quarters of the tile at most. Every tile draws at one
        // pixel size for its side, so all tiles share one font engine (each further size
        // would look the face up and load its glyphs once more); a text too wide for it
        // is scaled down as a whole. Regular weight: the face is already loaded for the
        // window's captions.
        QFont font(QStringLiteral("微软雅黑"));
        font.setPixelSize(qMax(6, qFloor(side * 0.42)));
        const qreal width = QFontMetricsF(font).horizontalAdvance(m_look.text);
        const qreal room = side * 0.74;
        painter->setFont(font);
        painter->setPen(m_look.foreground);
        if (width > room) {
            const qreal scale = room / width;
            painter->translate(rect.center());
            painter->scale(scale, scale);
            painter->translate(-rect.center());
            rect = QRectF(rect.center() - QPointF(side, side) / (2 * scale), QSizeF(side, side) / scale);
        }
        painter->drawText(rect, Qt::AlignCenter, m_look.text);
        painter->restore();
    }

    TileLook m_look;
};

// One colour per category page; the Adobe page uses the products' own.
QColor pageColour(int page)
{
    static const QColor colours[CataloguePageCount] = {
        QColor(38, 170, 71),   QColor(0, 30, 54),    QColor(46, 117, 182), QColor(200, 80, 60),
        QColor(155, 89, 182),  QColor(52, 152, 219), QColor(230, 126, 34), QColor(22, 160, 133),
        QColor(127, 140, 141), QColor(41, 128, 185), QColor(142, 68, 173), QColor(0, 120, 215),
        QColor(231, 76, 120),
    };
    return colours[qBound(0, page, CataloguePageCount - 1)];
}

QColor adobeAccent(const QString &shortName)
{
    if (shortName == u"Ps" || shortName == u"Lr")
        return QColor(49, 168, 255);
    if (shortName == u"Ai")
        return QColor(255, 154, 0);
    if (shortName == u"Pr" || shortName == u"Ae" || shortName == u"Me" || shortName == u"Ch")
        return QColor(153, 153, 255);
    if (shortName == u"Au")
        return QColor(0, 228, 187);
    if (shortName == u"Id" || shortName == u"Ic")
        return QColor(255, 51, 102);
    if (shortName == u"An")
        return QColor(255, 97, 246);
    return QColor(255, 255, 255);
}

} // namespace

TileLook catalogueTileLook(const CatalogueEntry &entry)
{
    TileLook look;
    look.text = catalogueTileText(entry);
    look.background = pageColour(entry.page);
    look.foreground = Qt::white;
    if (entry.page == AdobePage) {
        look.background = QColor(0, 20, 40);
        look.foreground = adobeAccent(look.text);
    }
    return look;
}

QIcon tileIcon(const TileLook &look)
{
    return QIcon(new TileIconEngine(look));
}

} // namespace launcher
