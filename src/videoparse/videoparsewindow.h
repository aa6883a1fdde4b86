#pragma once

#include "toolkit/form.h"

#include <QPointer>
#include <QString>

#include <array>

class QWidget;

namespace launcher {

class App;

// The video-parse window: hands a video page's address to the parse service in the
// default browser, and opens the home pages of eight video sites.
FormDesign videoParseWindowDesign();

inline constexpr int ParseNodeCount = 5;
inline constexpr int VideoSiteCount = 8;

// The video-parse window's controls.
namespace videoParseIds {
inline constexpr ControlId<LabelEx> linkLabel{u"标签EX2"};
inline constexpr ControlId<EditboxEx> link{u"Edit_box_2"};
inline constexpr ControlId<LabelEx> nodeLabel{u"标签EX3"};
inline constexpr ControlId<ComboboxEx> nodes{u"组合框EX1"};
inline constexpr ControlId<SuperbuttonEx> parse{u"query"}; // "进入"
// The site buttons, top row first, left to right. A site's home page is the
// configuration value videoparse.sites.<the button's name>.
inline constexpr std::array<ControlId<SuperbuttonEx>, VideoSiteCount> sites{{
    {u"query1"},
    {u"query2"},
    {u"query3"},
    {u"query4"},
    {u"query5"},
    {u"query6"},
    {u"query7"},
    {u"query8"},
}};
inline constexpr ControlId<ImagebuttonEx> minimise{u"btn_close1"};
inline constexpr ControlId<ImagebuttonEx> close{u"btn_close"};
inline constexpr ControlId<WindowEx> frame{u"loadMiniInfoWin"}; // carries the window's title
} // namespace videoParseIds

struct VideoParseControls
{
    explicit VideoParseControls(const Form &form);
    EditboxEx *link;
    ComboboxEx *nodes;
    SuperbuttonEx *parse;
    std::array<SuperbuttonEx *, VideoSiteCount> sites; // as videoParseIds::sites
    ImagebuttonEx *minimise;
    ImagebuttonEx *close;
};

// The service's base address (ending in "?url=") followed by the link exactly as
// typed: the service expects the raw address, so nothing is percent-encoded.
QString parseAddress(const QString &base, const QString &link);

// The window, not yet loaded; the caller loads it (modal, owned by the main window
// when opened from the catalogue).
class VideoParseWindow : public Form
{
    Q_OBJECT
public:
    VideoParseWindow(App &app, QWidget *owner);
    const VideoParseControls &controls() const { return m_controls; }

private:
    // "进入": the typed link to the parse service, in the default browser.
    void parse();
    // A site button: the site's home page, in the default browser.
    void openSite(std::size_t site);
    void minimise();

    QPointer<App> m_app;
    const VideoParseControls m_controls;
};

} // namespace launcher
