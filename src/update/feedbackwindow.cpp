#include "update/windows.h"

#include "frame/app.h"
#include "toolkit/widgets.h"

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

const char16_t kPlaceholder[] = u"描述你遇到的问题";

} // namespace

FeedbackWindowControls::FeedbackWindowControls(const Form &form)
    : close(form.get(feedbackWindowIds::close)), description(form.get(feedbackWindowIds::description))
{}

FormDesign feedbackWindowDesign()
{
    using namespace feedbackWindowIds;
    FormDesign f;
    f.name = QStringLiteral("反馈窗口");
    f.size = QSize(500, 250);
    f.flags = Borderless | Centered;
    f.title = s(u"意见反馈");
    f.controls = {
        ControlDesign::of(background, {}, QRect(0, 0, 500, 250)),
        ControlDesign::of(title, {}, QRect(8, 5, 180, 20), s(u"意见反馈")),
        ControlDesign::of(close, {}, QRect(476, 5, 20, 20), s(u"×"), HandCursor),
        ControlDesign::of(separator, {}, QRect(0, 28, 500, 1)),
        ControlDesign::of(panel, {}, QRect(1, 29, 498, 220)),
        ControlDesign::of(category, {}, QRect(27, 40, 81, 20), s(u"意见反馈分类")),
        ControlDesign::of(categoryExample, {}, QRect(107, 40, 100, 20), s(u"(举例反馈分类)")),
        ControlDesign::of(descriptionFrame, {}, QRect(25, 65, 450, 140)),
        ControlDesign::of(description, descriptionFrame.str(), QRect(5, 1, 444, 138), s(kPlaceholder),
                          MultiLine),
        ControlDesign::of(submitFrame, {}, QRect(394, 214, 80, 28)),
        ControlDesign::of(submit, submitFrame.str(), QRect(1, 1, 78, 26), s(u"提交反馈"), HandCursor),
    };
    return f;
}

Form *createFeedbackWindow(App &app, QWidget *owner)
{
    auto *form = new Form(feedbackWindowDesign(), owner);
    const FeedbackWindowControls c(*form);
    auto *edit = c.description;
    // Only the placeholder itself goes, and only a truly empty box gets it back:
    // whatever the user typed stays, blanks included.
    QObject::connect(edit, &EditBox::gotFocus, form, [edit] {
        if (edit->text() == s(kPlaceholder))
            edit->setText(QString());
    });
    QObject::connect(edit, &EditBox::lostFocus, form, [edit] {
        if (edit->text().isEmpty())
            edit->setText(s(kPlaceholder));
    });
    // "提交反馈" sends and keeps nothing: there is no feedback service.
    QObject::connect(c.close, &TransLabel::leftPressed, form, &Form::destroyWindow);
    c.close->setAccessibleName(s(u"关闭"));
    // Tab goes from the box to 提交反馈, then to the close mark.
    auto *submit = form->get(feedbackWindowIds::submit);
    QWidget::setTabOrder(edit, submit);
    QWidget::setTabOrder(submit, c.close);
    QObject::connect(form, &Form::willBeDestroyed, form, [&app] { app.restoreMainWindow(); });
    // The window itself takes the focus when it opens: were it the box's, the
    // placeholder would be gone before the user saw it.
    form->setFocus(Qt::OtherFocusReason);
    return form;
}

} // namespace launcher
