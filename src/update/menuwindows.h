#pragma once

// The update, feedback and about windows. Each is built with its handlers connected
// and not yet loaded; the menu opens them without owner and not modal.

#include "toolkit/form.h"

#include <QPointer>

class QWidget;

namespace launcher {

class App;
struct TextSetting;

// The update window's controls; all but the first two, the title and the timer lie on
// the panel.
namespace updateWindowIds {
inline constexpr ControlId<Label> background{u"dt"};
inline constexpr ControlId<SuperBtn> close{u"关闭"};
inline constexpr ControlId<TransLabel> title{u"标签"};
inline constexpr ControlId<PicBox> panel{u"图片框1"};
inline constexpr ControlId<EditBox> notes{u"更新文本"}; // what the update brings
inline constexpr ControlId<TransLabel> status{u"标签_更新显示"};
inline constexpr ControlId<PicBox> picture{u"图片框2"};
inline constexpr ControlId<PicBox> fixesIcon{u"图片框5"};
inline constexpr ControlId<PicBox> stabilityIcon{u"图片框3"};
inline constexpr ControlId<PicBox> lookIcon{u"图片框4"};
inline constexpr ControlId<PicBox> featuresIcon{u"图片框6"};
inline constexpr ControlId<TransLabel> fixesCaption{u"标签2"};
inline constexpr ControlId<TransLabel> stabilityCaption{u"标签3"};
inline constexpr ControlId<TransLabel> lookCaption{u"标签1"};
inline constexpr ControlId<TransLabel> featuresCaption{u"标签4"};
inline constexpr ControlId<Label> separator{u"fg2"};
inline constexpr ControlId<ProcessBar> progressBar{u"进度条1"};
inline constexpr ControlId<TransLabel> progressLine{u"透明标签1"};
inline constexpr ControlId<PicBox> updateFrame{u"图片框7"};
inline constexpr ControlId<SuperBtn> update{u"更新5"};
inline constexpr ControlId<PicBox> cancelFrame{u"图片框8"};
inline constexpr ControlId<SuperBtn> cancel{u"确定"};              // in cancelFrame, captioned 取消
inline constexpr ControlId<TransLabel> downloadLink{u"透明标签2"}; // opens the download address
inline constexpr ControlId<Timer> refresh{u"时钟"};                // the progress refresh
} // namespace updateWindowIds

struct UpdateWindowControls
{
    explicit UpdateWindowControls(const Form &form);
    SuperBtn *close;
    EditBox *notes;
    TransLabel *status;
    ProcessBar *progressBar;
    TransLabel *progressLine;
    SuperBtn *update;
    SuperBtn *cancel;
    TransLabel *downloadLink;
    Timer *refresh;
};

// The feedback window's controls.
namespace feedbackWindowIds {
inline constexpr ControlId<Label> background{u"dt"};
inline constexpr ControlId<TransLabel> title{u"标签"};
inline constexpr ControlId<TransLabel> close{u"标签3"}; // ×
inline constexpr ControlId<Label> separator{u"fg2"};
inline constexpr ControlId<PicBox> panel{u"图片框1"};
inline constexpr ControlId<TransLabel> category{u"标签1"};
inline constexpr ControlId<TransLabel> categoryExample{u"标签2"};
inline constexpr ControlId<ShapeBox> descriptionFrame{u"外形框1"};
inline constexpr ControlId<EditBox> description{u"编辑框1"}; // in descriptionFrame
inline constexpr ControlId<PicBox> submitFrame{u"图片框6"};
inline constexpr ControlId<SuperBtn> submit{u"提交"}; // in submitFrame; sends nothing
} // namespace feedbackWindowIds

struct FeedbackWindowControls
{
    explicit FeedbackWindowControls(const Form &form);
    TransLabel *close;
    EditBox *description;
    SuperBtn *submit;
};

// The about window's controls.
namespace aboutWindowIds {
inline constexpr ControlId<Label> border{u"dt1"};
inline constexpr ControlId<Label> background{u"dt"};
inline constexpr ControlId<TransLabel> title{u"标签"};
inline constexpr ControlId<SuperBtn> close{u"关闭"};
inline constexpr ControlId<HtmlViewer> browser{u"超文本浏览框1"}; // shows the designers' site
inline constexpr ControlId<PicBox> logo{u"图片框_logo"};
inline constexpr ControlId<TransLabel> author{u"标签1"};
inline constexpr ControlId<TransLabel> version{u"标签2"};
inline constexpr ControlId<HyperLinker> softwareSite{u"超级链接框1"};
inline constexpr ControlId<Label> firstSeparator{u"fgl"};
inline constexpr ControlId<HyperLinker> designersSite{u"超级链接框3"};
inline constexpr ControlId<Label> secondSeparator{u"fgl1"};
inline constexpr ControlId<HyperLinker> authorChat{u"超级链接框2"};
inline constexpr ControlId<TransLabel> copyright{u"标签3"};
} // namespace aboutWindowIds

struct AboutWindowControls
{
    explicit AboutWindowControls(const Form &form);
    SuperBtn *close;
    HtmlViewer *browser;
    HyperLinker *softwareSite;
    HyperLinker *designersSite;
    HyperLinker *authorChat;
    TransLabel *copyright;
};

FormDesign updateWindowDesign();
FormDesign feedbackWindowDesign();
FormDesign aboutWindowDesign(const QString &authorName, const QString &copyrightLine);

// Fetches the signed update as soon as it is loaded, and shows how far it has come.
class UpdateWindow final : public Form
{
    Q_OBJECT
public:
    explicit UpdateWindow(App &app, QWidget *owner = nullptr);

    const UpdateWindowControls &controls() const { return m_controls; }

    // Says why nothing will be updated and takes the update button away, so that a
    // press cannot cover the reason with a progress text that never moves.
    void showNoUpdate(const QString &reason, const QString &why);

private:
    void withholdDownloadLink(const QString &why);

    void startFetching();
    void refreshProgress();
    void beginUpdate();
    void openDownloadPage();
    // The system's close command never merely closes this window: the program ends.
    bool endProgram();
    void restoreMainWindow();

    App &m_app;
    const UpdateWindowControls m_controls;
    // Why this copy is not replaced here (the package manager owns it, or its folder
    // cannot be written); empty when it may be.
    QString m_refusal;
    bool m_offersUpdate = false;
};

class FeedbackWindow final : public Form
{
    Q_OBJECT
public:
    explicit FeedbackWindow(App &app, QWidget *owner = nullptr);
    ~FeedbackWindow() override;

    const FeedbackWindowControls &controls() const { return m_controls; }

private:
    void hidePlaceholder();
    void showPlaceholder();
    void restoreMainWindow();

    App &m_app;
    const FeedbackWindowControls m_controls;
};

class AboutWindow final : public Form
{
    Q_OBJECT
public:
    explicit AboutWindow(App &app, QWidget *owner = nullptr);

    const AboutWindowControls &controls() const { return m_controls; }

private:
    // Connects link to handler where its setting holds an address; returns the address.
    QString offerLink(HyperLinker *link, const TextSetting &setting, void (AboutWindow::*handler)());

    void openSoftwareSite();
    void openAuthorChat();
    void showDesignersSite();
    void restoreMainWindow();

    App &m_app;
    const AboutWindowControls m_controls;
    QString m_softwareSite;
    QString m_authorChat;
    QString m_designersSite;
};

// Shows text in the status line of every open update window (any thread).
void reportToUpdateWindows(const QString &text);

} // namespace launcher
