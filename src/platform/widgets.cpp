/*
 * Gives the plain Qt controls the defaults, colours and signals that window handlers work with.
 * The PicBox and HyperLinker setters store a value and schedule a repaint, so the new look appears
 * at the next paint. Mouse and focus overrides turn Qt events into signals. HtmlViewer creates its
 * web backend through webEngine() when it gets an address, and shows a text notice for as long as
 * it has none.
 */
#include "platform/widgets.h"

#include "platform/webengine.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTextOption>
#include <QVBoxLayout>

namespace launcher {

Label::Label(QWidget *parent) : QLabel(parent) {}

TransLabel::TransLabel(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TransLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // An accepted press ends here; an ignored one would travel on to the parent widget.
        event->accept();
        emit leftPressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

HyperLinker::HyperLinker(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    // A label does not paint its background by default, so the Window colour set in applyStyle()
    // would not show without this.
    setAutoFillBackground(true);
    applyStyle();
}

void HyperLinker::setBackgroundColor(int packedRgb)
{
    // Drops the top byte, so -1 is stored and read back as 0xffffff, white.
    m_background = packedRgb & 0xffffff;
    applyStyle();
}

void HyperLinker::setTextColors(const QColor &normal, const QColor &hover)
{
    m_normal = normal;
    m_hover = hover;
    applyStyle();
}

void HyperLinker::applyStyle()
{
    QPalette pal = palette();
    // Red sits in the lowest byte and blue in the highest: 0x3264c8 gives red 200, green 100, blue
    // 50.
    const QColor bg(m_background & 0xff, (m_background >> 8) & 0xff, (m_background >> 16) & 0xff);
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, m_hovered ? m_hover : m_normal);
    setPalette(pal);
    update();
}

void HyperLinker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit leftPressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

void HyperLinker::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    applyStyle();
    QLabel::enterEvent(event);
}

void HyperLinker::leaveEvent(QEvent *event)
{
    m_hovered = false;
    applyStyle();
    QLabel::leaveEvent(event);
}

ShapeBox::ShapeBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

PicBox::PicBox(QWidget *parent) : QWidget(parent) {}

void PicBox::setPicture(const QByteArray &bytes)
{
    m_bytes = bytes;
    // Bytes that cannot be decoded give a null image, and paintEvent() then falls back to the
    // hint.
    m_image = QImage::fromData(bytes);
    update();
}

void PicBox::setImage(const QImage &image)
{
    m_image = image;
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
    update();
}

void PicBox::setHint(const QString &hint)
{
    m_hint = hint;
    update();
}

void PicBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Painted first, so the fill shows through transparent parts and around a picture smaller than
    // the box. An invalid colour means no fill.
    if (m_fill.isValid())
        p.fillRect(rect(), m_fill);
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Mode 1 stretches the picture over the whole box without keeping its proportions; other
        // modes draw it unscaled from the top-left corner.
        if (m_mode == 1)
            p.drawImage(rect(), m_image);
        else
            p.drawImage(QPoint(0, 0), m_image);
    } else if (!m_hint.isEmpty()) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_hint);
    }
}

SuperBtn::SuperBtn(QWidget *parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

Button::Button(QWidget *parent) : QPushButton(parent) {}

EditBox::EditBox(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves on to the next control instead of typing a tab character.
    setTabChangesFocus(true);
}

void EditBox::setSingleLine(bool single)
{
    m_singleLine = single;
    // The line wrap mode says whether lines wrap at the widget's width, the word wrap mode where
    // they may break; single-line use turns off both.
    setLineWrapMode(single ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setWordWrapMode(single ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void EditBox::focusInEvent(QFocusEvent *event)
{
    // The base class goes first, so a handler of the signal finds the editor's own focus handling
    // done.
    QPlainTextEdit::focusInEvent(event);
    emit gotFocus();
}

void EditBox::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit lostFocus();
}

void EditBox::keyPressEvent(QKeyEvent *event)
{
    if (m_singleLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Left unaccepted, the key goes on to the parent widget, where a dialog can act on it.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

HtmlViewer::HtmlViewer(QWidget *parent) : QWidget(parent) {}

HtmlViewer::~HtmlViewer()
{
    // Runs before QWidget deletes its children, so the backend goes while this widget still
    // exists.
    delete m_backend;
}

void HtmlViewer::setUrl(const QString &url)
{
    m_url = url;
    // While there is no backend, each new address asks again; webEngine() remembers its first
    // answer, so a failed load is not repeated.
    if (!m_backend) {
        if (WebEngineFactory *factory = webEngine()) {
            WebViewOptions options;
            options.silent = m_silent;
            options.invisible = isHidden();
            m_backend = factory->create(this, options);
            if (QWidget *view = m_backend ? m_backend->widget() : nullptr) {
                view->setGeometry(rect());
                // A child made after its parent is on screen stays hidden until it is shown.
                view->show();
            }
            delete m_notice;
            m_notice = nullptr;
        }
    }
    if (m_backend) {
        m_backend->load(QUrl(url));
    } else {
        // Without the web module the address is still recorded and shown, so the
        // user can see what would have loaded.
        if (!m_notice) {
            m_notice = new QLabel(this);
            m_notice->setWordWrap(true);
            m_notice->setAlignment(Qt::AlignCenter);
            m_notice->setGeometry(rect());
        }
        m_notice->setText(tr("网页组件不可用：%1").arg(url));
        m_notice->setVisible(!isHidden());
    }
    // Also sent when just the notice is shown, so it reports the address asked for, not a finished
    // load.
    emit navigated(url);
}

void HtmlViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_backend && m_backend->widget())
        m_backend->widget()->setGeometry(rect());
    if (m_notice)
        m_notice->setGeometry(rect());
}

Tab::Tab(QWidget *parent) : QTabWidget(parent)
{
    // With the bar hidden there are no tabs to click; pages are switched through setCurrentPage().
    tabBar()->hide();
    setDocumentMode(true);
}

ProcessBar::ProcessBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

Timer::Timer(QWidget *parent) : QWidget(parent)
{
    // An explicit hide keeps the widget from appearing when its parent is shown.
    hide();
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setPeriod(int ms)
{
    m_period = ms;
    // Starting a running timer begins the wait anew: a call with 500 puts the next tick 500 ms
    // from now. Zero or less stops it.
    if (ms > 0)
        m_timer.start(ms);
    else
        m_timer.stop();
}

LabelEx::LabelEx(QWidget *parent) : QLabel(parent) {}

ButtonEx::ButtonEx(QWidget *parent) : QPushButton(parent) {}

SuperbuttonEx::SuperbuttonEx(QWidget *parent) : QPushButton(parent) {}

ImagebuttonEx::ImagebuttonEx(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
}

SlideButtonEx::SlideButtonEx(QWidget *parent) : QPushButton(parent)
{
    setCheckable(true);
}

void SlideButtonEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track takes the middle half of the height. A 60 by 32 button has a track from x 4 to 56,
    // 16 high, with corner radius 8 and a knob 12 wide; the knob starts at x 6 when off and at 42
    // when on.
    const QRectF track = QRectF(rect()).adjusted(4, height() / 4.0, -4, -height() / 4.0);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(38, 170, 71) : QColor(200, 200, 200));
    p.drawRoundedRect(track, r, r);
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - d - 2 : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

ComboboxEx::ComboboxEx(QWidget *parent) : QComboBox(parent) {}

EditboxEx::EditboxEx(QWidget *parent) : QLineEdit(parent) {}

WindowEx::WindowEx(QWidget *parent) : QWidget(parent) {}

void WindowEx::setTitle(const QString &title)
{
    m_title = title;
    // Passes the title to the enclosing window. If this widget is itself the top-level window,
    // just m_title changes.
    if (QWidget *w = window(); w && w != this)
        w->setWindowTitle(title);
}

} // namespace launcher
