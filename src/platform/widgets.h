#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace launcher {

class WebViewBackend;

// The control kinds every window is built from. Each keeps the properties the
// handlers read and write; everything else is plain Qt.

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

// A link-like label with a background colour (packed RGB) that switches on press.
class HyperLinker : public QLabel
{
    Q_OBJECT
public:
    explicit HyperLinker(QWidget *parent = nullptr);
    int backgroundColor() const { return m_background; }
    void setBackgroundColor(int packedRgb);
    void setTextColors(const QColor &normal, const QColor &hover);
signals:
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyStyle();
    int m_background = 0xffffff;
    QColor m_normal{50, 200, 100};
    QColor m_hover{111, 223, 139};
    bool m_hovered = false;
};

class ShapeBox : public QFrame
{
    Q_OBJECT
public:
    explicit ShapeBox(QWidget *parent = nullptr);
};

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
    // A short text drawn when the box has no picture to show.
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    bool hasImage() const { return !m_image.isNull(); }
    void setImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_bytes;
    QImage m_image;
    int m_mode = 0;
    QColor m_fill;
    QString m_hint;
};

class SuperBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit SuperBtn(QWidget *parent = nullptr);
    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }
};

class Button : public QPushButton
{
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr);
};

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

// Embedded browser. Writing the url navigates; the engine itself comes from the web
// module, loaded the first time any viewer navigates.
class HtmlViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HtmlViewer(QWidget *parent = nullptr);
    ~HtmlViewer() override;
    QString url() const { return m_url; }
    void setUrl(const QString &url);
    // No dialogs of the page's own (alerts, prompts).
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }
    // True once a web engine renders this viewer's pages.
    bool hasEngine() const { return m_backend != nullptr; }
signals:
    void navigated(const QString &url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_url;
    bool m_silent = false;
    WebViewBackend *m_backend = nullptr;
    QLabel *m_notice = nullptr;
};

class Tab : public QTabWidget
{
    Q_OBJECT
public:
    explicit Tab(QWidget *parent = nullptr);
    int currentPage() const { return currentIndex(); }
    void setCurrentPage(int page) { setCurrentIndex(page); }
    // The page widget that holds the page's controls.
    QWidget *page(int index) const { return widget(index); }
};

class ProcessBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProcessBar(QWidget *parent = nullptr);
    int position() const { return value(); }
    void setPosition(int position) { setValue(position); }
};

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

class LabelEx : public QLabel
{
    Q_OBJECT
public:
    explicit LabelEx(QWidget *parent = nullptr);
};

class ButtonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit ButtonEx(QWidget *parent = nullptr);
};

class SuperbuttonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit SuperbuttonEx(QWidget *parent = nullptr);
};

class ImagebuttonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit ImagebuttonEx(QWidget *parent = nullptr);
};

class SlideButtonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit SlideButtonEx(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class ComboboxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboboxEx(QWidget *parent = nullptr);
    int selectedIndex() const { return currentIndex(); }
};

class EditboxEx : public QLineEdit
{
    Q_OBJECT
public:
    explicit EditboxEx(QWidget *parent = nullptr);
};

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
