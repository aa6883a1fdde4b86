#include "update/windows.h"

#include "app/app.h"
#include "platform/widgets.h"

namespace launcher {

namespace {

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

const char16_t kPlaceholder[] = u"描述你遇到的问题";

} // namespace

FormDesign feedbackWindowDesign()
{
    FormDesign f;
    f.name = QStringLiteral("反馈窗口");
    f.size = QSize(500, 250);
    f.flags = Borderless | Centered;
    f.title = s(u"意见反馈");
    auto &c = f.controls;
    c.push_back({s(u"dt"), Kind::Label, {}, QRect(0, 0, 500, 250), {}, 0, {}});
    c.push_back({s(u"标签"), Kind::TransLabel, {}, QRect(8, 5, 180, 20), s(u"意见反馈"), 0, {}});
    c.push_back({s(u"标签3"), Kind::TransLabel, {}, QRect(476, 5, 20, 20), s(u"×"), HandCursor, {}});
    c.push_back({s(u"fg2"), Kind::Label, {}, QRect(0, 28, 500, 1), {}, 0, {}});
    c.push_back({s(u"图片框1"), Kind::PicBox, {}, QRect(1, 29, 498, 220), {}, 0, {}});
    c.push_back({s(u"标签1"), Kind::TransLabel, {}, QRect(27, 40, 81, 20), s(u"意见反馈分类"), 0, {}});
    c.push_back({s(u"标签2"), Kind::TransLabel, {}, QRect(107, 40, 100, 20), s(u"(举例反馈分类)"), 0, {}});
    c.push_back({s(u"外形框1"), Kind::ShapeBox, {}, QRect(25, 65, 450, 140), {}, 0, {}});
    c.push_back(
        {s(u"编辑框1"), Kind::EditBox, s(u"外形框1"), QRect(5, 1, 444, 138), s(kPlaceholder), MultiLine, {}});
    c.push_back({s(u"图片框6"), Kind::PicBox, {}, QRect(394, 214, 80, 28), {}, 0, {}});
    c.push_back(
        {s(u"提交"), Kind::SuperBtn, s(u"图片框6"), QRect(1, 1, 78, 26), s(u"提交反馈"), HandCursor, {}});
    return f;
}

Form *createFeedbackWindow(App &app, QWidget *owner)
{
    auto *form = new Form(feedbackWindowDesign(), owner);
    auto *edit = form->control<EditBox>(s(u"编辑框1"));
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
    QObject::connect(form->control<TransLabel>(s(u"标签3")), &TransLabel::leftPressed, form,
                     &Form::destroyWindow);
    QObject::connect(form, &Form::willBeDestroyed, form, [&app] { app.restoreMainWindow(); });
    // The window itself takes the focus when it opens: were it the box's, the
    // placeholder would be gone before the user saw it.
    form->setFocus(Qt::OtherFocusReason);
    return form;
}

} // namespace launcher
