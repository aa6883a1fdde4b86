// A screen reader reads every control as it is shown: a label or button whose text
// changes after its window was built (a status line, a progress line, a caption that
// says what just happened) is named by its new text, and the screen reader is told of
// the change; a text box and a progress bar give their new value. A name given on
// purpose (a × called 关闭, a picture button called by its entry) stays.
#include "accessibilityevents.h"

#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace launcher;
using namespace launcher::test;

namespace {

const QString Control = QStringLiteral("控件");

// Sets a control's text as the program does: through its kind.
void setShownText(QWidget *w, Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::Label:
        static_cast<Label *>(w)->setText(text);
        return;
    case Kind::TransLabel:
        static_cast<TransLabel *>(w)->setText(text);
        return;
    case Kind::HyperLinker:
        static_cast<HyperLinker *>(w)->setText(text);
        return;
    case Kind::LabelEx:
        static_cast<LabelEx *>(w)->setText(text);
        return;
    case Kind::SuperBtn:
        static_cast<SuperBtn *>(w)->setCaption(text);
        return;
    case Kind::Button:
        static_cast<Button *>(w)->setText(text);
        return;
    case Kind::ButtonEx:
        static_cast<ButtonEx *>(w)->setText(text);
        return;
    case Kind::SuperbuttonEx:
        static_cast<SuperbuttonEx *>(w)->setText(text);
        return;
    case Kind::ImagebuttonEx:
        static_cast<ImagebuttonEx *>(w)->setText(text);
        return;
    case Kind::SlideButtonEx:
        static_cast<SlideButtonEx *>(w)->setText(text);
        return;
    default:
        QFAIL("not a kind with a caption");
    }
}

// A window with one control of the kind, built from its layout table.
std::unique_ptr<Form> windowWith(Kind kind, const QString &text, const QString &tooltip = {})
{
    FormDesign design;
    design.name = QStringLiteral("窗口");
    design.size = QSize(400, 100);
    design.controls = {{Control, kind, {}, QRect(10, 10, 300, 24), text, 0, tooltip}};
    return std::make_unique<Form>(design);
}

QString accessibleName(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

// The names a screen reader was told of for `object`, in order.
QStringList toldNames(const QObject *object)
{
    QStringList names;
    for (const ToldEvent &e : toldEvents(object, QAccessible::NameChanged))
        names << e.name;
    return names;
}

struct KindRow
{
    const char *id;
    Kind kind;
};

constexpr KindRow CaptionKinds[] = {
    {"Label", Kind::Label},
    {"TransLabel", Kind::TransLabel},
    {"HyperLinker", Kind::HyperLinker},
    {"LabelEx", Kind::LabelEx},
    {"SuperBtn", Kind::SuperBtn},
    {"Button", Kind::Button},
    {"ButtonEx", Kind::ButtonEx},
    {"SuperbuttonEx", Kind::SuperbuttonEx},
    {"ImagebuttonEx", Kind::ImagebuttonEx},
    {"SlideButtonEx", Kind::SlideButtonEx},
};

} // namespace

class AccessibleTextTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearToldEvents(); }

    void nameFollowsTheText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("name");
        for (const KindRow &k : CaptionKinds)
            QTest::addRow("%s", k.id)
                << int(k.kind) << QStringLiteral("在线更新") << QString()
                << QStringLiteral("更新信息签名无效，已拒绝") << QStringLiteral("更新信息签名无效，已拒绝");
        QTest::newRow("TransLabel, placing blanks")
            << int(Kind::TransLabel) << QStringLiteral(" 意见反馈") << QString()
            << QStringLiteral("  已提交 ") << QStringLiteral("已提交");
        QTest::newRow("SuperBtn, placing blanks")
            << int(Kind::SuperBtn) << QStringLiteral("设置          ") << QString()
            << QStringLiteral("更多设置    ") << QStringLiteral("更多设置");
        QTest::newRow("SuperBtn, a sign said by its tooltip, then words")
            << int(Kind::SuperBtn) << QStringLiteral("×") << QStringLiteral("关闭") << QStringLiteral("完成")
            << QStringLiteral("完成");
        QTest::newRow("TransLabel, words, then a sign said by its tooltip")
            << int(Kind::TransLabel) << QStringLiteral("在线") << QStringLiteral("关闭窗口")
            << QStringLiteral("×") << QStringLiteral("关闭窗口");
        QTest::newRow("Label, emptied")
            << int(Kind::Label) << QStringLiteral("正在下载") << QString() << QString() << QString();
        QTest::newRow("ButtonEx, a caption that says what happened")
            << int(Kind::ButtonEx) << QStringLiteral("复制音乐") << QString() << QStringLiteral("复制完成")
            << QStringLiteral("复制完成");
    }

    // The name is the text shown, and a screen reader is told of it with that name.
    void nameFollowsTheText()
    {
        QFETCH(int, kind);
        QFETCH(QString, design);
        QFETCH(QString, tooltip);
        QFETCH(QString, shown);
        QFETCH(QString, name);
        const auto form = windowWith(Kind(kind), design, tooltip);
        QWidget *w = form->findChild<QWidget *>(Control);
        QVERIFY(w);
        clearToldEvents();
        setShownText(w, Kind(kind), shown);
        QCOMPARE(accessibleName(w), name);
        const QStringList told = toldNames(w);
        QVERIFY2(!told.isEmpty(), "a screen reader is not told of the new name");
        QCOMPARE(told.last(), name);
    }

    // A control named by its text follows it also when the text is set through Qt's own
    // class (as a window of plain Qt controls does).
    void textSetThroughTheQtClassFollowsToo()
    {
        const auto labelWindow = windowWith(Kind::TransLabel, QStringLiteral("在线更新"));
        auto *label = labelWindow->findChild<QLabel *>(Control);
        clearToldEvents();
        label->setText(QStringLiteral("已是最新版本"));
        QCOMPARE(accessibleName(label), QStringLiteral("已是最新版本"));
        QCOMPARE(toldNames(label), QStringList{QStringLiteral("已是最新版本")});

        const auto buttonWindow = windowWith(Kind::SuperBtn, QStringLiteral("复制音乐"));
        auto *button = buttonWindow->findChild<QAbstractButton *>(Control);
        clearToldEvents();
        button->setText(QStringLiteral("复制完成"));
        QCOMPARE(accessibleName(button), QStringLiteral("复制完成"));
        QCOMPARE(toldNames(button), QStringList{QStringLiteral("复制完成")});
    }

    void fixedNameStays_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("× named 关闭") << int(Kind::TransLabel) << QStringLiteral("×")
                                      << QStringLiteral("关闭") << QStringLiteral("完成");
        QTest::newRow("picture button named by its entry")
            << int(Kind::SuperBtn) << QString() << QStringLiteral("Adobe Photoshop") << QStringLiteral("PS");
        QTest::newRow("label named apart from its text")
            << int(Kind::Label) << QStringLiteral("状态") << QStringLiteral("下载状态")
            << QStringLiteral("正在下载");
    }

    // A name given on purpose is kept through changes of text and of tooltip.
    void fixedNameStays()
    {
        QFETCH(int, kind);
        QFETCH(QString, design);
        QFETCH(QString, fixed);
        QFETCH(QString, shown);
        const auto form = windowWith(Kind(kind), design);
        QWidget *w = form->findChild<QWidget *>(Control);
        w->setAccessibleName(fixed);
        w->setToolTip(fixed);
        clearToldEvents();
        setShownText(w, Kind(kind), shown);
        w->setToolTip(QStringLiteral("别的提示"));
        QCOMPARE(w->accessibleName(), fixed);
        QCOMPARE(accessibleName(w), fixed);
        for (const QString &told : toldNames(w))
            QCOMPARE(told, fixed);
    }

    // A caption that is a sign is said in its tooltip's words, also when the tooltip
    // changes.
    void tooltipNamesASign()
    {
        const auto form = windowWith(Kind::SuperBtn, QStringLiteral("×"), QStringLiteral("关闭"));
        QWidget *w = form->findChild<QWidget *>(Control);
        QCOMPARE(accessibleName(w), QStringLiteral("关闭"));
        clearToldEvents();
        w->setToolTip(QStringLiteral("关闭窗口"));
        QCOMPARE(accessibleName(w), QStringLiteral("关闭窗口"));
        QCOMPARE(toldNames(w), QStringList{QStringLiteral("关闭窗口")});
    }

    void valueFollowsTheText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::newRow("EditBox") << int(Kind::EditBox) << QStringLiteral("修复已知问题\n提升稳定性");
        QTest::newRow("EditboxEx") << int(Kind::EditboxEx) << QStringLiteral("10001");
        QTest::newRow("ProcessBar") << int(Kind::ProcessBar) << QStringLiteral("40");
    }

    // A text box is named by its role, not its text: its value is the text. A progress
    // bar's value is its position, and a screen reader is told of each step.
    void valueFollowsTheText()
    {
        QFETCH(int, kind);
        QFETCH(QString, value);
        const auto form = windowWith(Kind(kind), QString());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget *w = form->findChild<QWidget *>(Control);
        clearToldEvents();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        switch (Kind(kind)) {
        case Kind::EditBox:
            static_cast<EditBox *>(w)->setText(value);
            QCOMPARE(iface->text(QAccessible::Value), value);
            break;
        case Kind::EditboxEx:
            static_cast<EditboxEx *>(w)->setText(value);
            QCOMPARE(iface->text(QAccessible::Value), value);
            break;
        case Kind::ProcessBar: {
            static_cast<ProcessBar *>(w)->setPosition(value.toInt());
            QVERIFY(iface->valueInterface());
            QCOMPARE(iface->valueInterface()->currentValue().toInt(), value.toInt());
            const QList<ToldEvent> told = toldEvents(w, QAccessible::ValueChanged);
            QVERIFY2(!told.isEmpty(), "a screen reader is not told of the new position");
            QCOMPARE(told.last().value.toInt(), value.toInt());
            break;
        }
        default:
            QFAIL("not a kind with a value");
        }
    }

    // A picture box that draws a hint instead of a picture is named by the hint while it
    // is drawn.
    void pictureHintIsRead()
    {
        FormDesign design;
        design.name = QStringLiteral("窗口");
        design.size = QSize(200, 200);
        design.controls = {ControlDesign::of(ControlId<PicBox>{u"图片"}, {}, QRect(0, 0, 200, 200))};
        Form form(design);
        auto *box = form.get(ControlId<PicBox>{u"图片"});
        QCOMPARE(accessibleName(box), QString());
        box->setHint(QStringLiteral("图片服务未配置"));
        QCOMPARE(accessibleName(box), QStringLiteral("图片服务未配置"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        box->setImage(picture);
        QCOMPARE(accessibleName(box), QString());
        box->setPicture(QByteArray());
        QCOMPARE(accessibleName(box), QStringLiteral("图片服务未配置"));
        QCOMPARE(toldNames(box), (QStringList{QStringLiteral("图片服务未配置"), QString(),
                                              QStringLiteral("图片服务未配置")}));
    }

    // A window is read by its title; a new title is told.
    void windowTitleIsRead()
    {
        FormDesign design;
        design.name = QStringLiteral("窗口");
        design.size = QSize(200, 100);
        design.controls = {
            ControlDesign::of(ControlId<WindowEx>{u"框"}, {}, QRect(), QStringLiteral("美女图片"))};
        Form form(design);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(accessibleName(&form), QStringLiteral("美女图片"));
        clearToldEvents();
        form.get(ControlId<WindowEx>{u"框"})->setTitle(QStringLiteral("美女图片（已保存）"));
        QCOMPARE(accessibleName(&form), QStringLiteral("美女图片（已保存）"));
        QCOMPARE(toldNames(&form), QStringList{QStringLiteral("美女图片（已保存）")});
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AccessibleTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_accessible_text.moc"
