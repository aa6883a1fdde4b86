#include "update/menuwindows.h"

#include "frame/app.h"
#include "toolkit/widgets.h"

using namespace Qt::StringLiterals;

namespace launcher {

namespace {

const QString &placeholder()
{
    static const QString text = u"描述你遇到的问题"_s;
    return text;
}

} // namespace

FeedbackWindowControls::FeedbackWindowControls(const Form &form)
    : close(form.get(feedbackWindowIds::close)), description(form.get(feedbackWindowIds::description)),
      submit(form.get(feedbackWindowIds::submit))
{}

FormDesign feedbackWindowDesign()
{
    using namespace feedbackWindowIds;
    FormDesign f;
    f.name = QStringLiteral("反馈窗口");
    f.size = QSize(500, 250);
    f.flags = Borderless | Centered;
    f.title = u"意见反馈"_s;
    f.controls = {
        ControlDesign::of(background, {}, QRect(0, 0, 500, 250)),
        ControlDesign::of(title, {}, QRect(8, 5, 180, 20), u"意见反馈"_s),
        ControlDesign::of(close, {}, QRect(476, 5, 20, 20), u"×"_s, HandCursor),
        ControlDesign::of(separator, {}, QRect(0, 28, 500, 1)),
        ControlDesign::of(panel, {}, QRect(1, 29, 498, 220)),
        ControlDesign::of(category, {}, QRect(27, 40, 81, 20), u"意见反馈分类"_s),
        ControlDesign::of(categoryExample, {}, QRect(107, 40, 100, 20), u"(举例反馈分类)"_s),
        ControlDesign::of(descriptionFrame, {}, QRect(25, 65, 450, 140)),
        ControlDesign::of(description, descriptionFrame.str(), QRect(5, 1, 444, 138), placeholder(),
                          MultiLine),
        ControlDesign::of(submitFrame, {}, QRect(394, 214, 80, 28)),
        ControlDesign::of(submit, submitFrame.str(), QRect(1, 1, 78, 26), u"提交反馈"_s, HandCursor),
    };
    return f;
}

FeedbackWindow::FeedbackWindow(App &app, QWidget *owner)
    : Form(feedbackWindowDesign(), owner), m_app(app), m_controls(*this)
{
    const FeedbackWindowControls &c = m_controls;
    connect(c.description, &EditBox::gotFocus, this, &FeedbackWindow::hidePlaceholder);
    connect(c.description, &EditBox::lostFocus, this, &FeedbackWindow::showPlaceholder);
    // "提交反馈" sends and keeps nothing: there is no feedback service.
    connect(c.close, &TransLabel::leftPressed, this, &Form::destroyWindow);
    c.close->setAccessibleName(u"关闭"_s);
    // Tab goes from the box to 提交反馈, then to the close mark.
    QWidget::setTabOrder(c.description, c.submit);
    QWidget::setTabOrder(c.submit, c.close);
    connect(this, &Form::willBeDestroyed, this, &FeedbackWindow::restoreMainWindow);
    // The window itself takes the focus when it opens: were it the box's, the
    // placeholder would be gone before the user saw it.
    setFocus(Qt::OtherFocusReason);
}

// The dialog hides itself as it is destroyed, which takes the focus from the box when
// it has it; by then this part of the window is gone and must not be called.
FeedbackWindow::~FeedbackWindow()
{
    disconnect(m_controls.description, nullptr, this, nullptr);
}

// Only the placeholder itself goes, and only a truly empty box gets it back:
// whatever the user typed stays, blanks included.
void FeedbackWindow::hidePlaceholder()
{
    if (m_controls.description->text() == placeholder())
        m_controls.description->setText(QString());
}

void FeedbackWindow::showPlaceholder()
{
    if (m_controls.description->text().isEmpty())
        m_controls.description->setText(placeholder());
}

void FeedbackWindow::restoreMainWindow()
{
    m_app.restoreMainWindow();
}

} // namespace launcher
