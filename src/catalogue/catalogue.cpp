/*
 * Expands a fixed table of entries into a full grid for each page, then answers where an entry's
 * button and caption go, what they say and which download record applies. The expanded table is
 * built once on first use and stays unchanged, so pointers into it remain valid and an entry's
 * position can serve as its index. A record is settled in layers: built-in configuration, packaged
 * records, an optional feed, and last the user's own settings. CatalogueRecords does this for the
 * whole table at once, while the free functions work a record out again on each call.
 */
#include "catalogue/catalogue.h"

#include "catalogue/feed.h"
#include "core/config.h"
#include "core/settings.h"
#include "frame/toolids.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

namespace {

// The entries with an action, page by page and row by row; every other place of a
// page's grid is a placeholder (see gridShapes). Whether an address entry saves a
// file or opens a page is its record's matter: the records imported from the package
// manifests (config/catalogue-packages.json, with config/winget/map.toml naming each
// entry's package), else config/default.toml's; a comment above an entry says what
// default.toml's address is where that is a vendor's page.
const CatalogueEntry designed[] = {
    {0, 1, 1, u"谷歌浏览器", u"谷歌浏览器", Action::Download, u"谷歌浏览器", nullptr, u"谷歌"},
    {0, 1, 2, u"微信", u"微信", Action::Download, u"微信", nullptr, u"微信"},
    {0, 1, 3, u"腾讯QQ", u"腾讯QQ", Action::Download, u"腾讯QQ", nullptr, u"QQ"},
    {0, 1, 4, u"腾讯企点", u"腾讯企点", Action::Download, u"腾讯企点", nullptr, u"企点"},
    {0, 1, 5, u"Bandizip压缩", u"Bandizip压缩", Action::Download, u"Bandizip压缩", nullptr, u"Bz"},
    // no stable official installer address; the vendor's site
    {0, 1, 6, u"搜狗输入法", u"搜狗输入法", Action::Download, u"搜狗输入法", nullptr, u"搜狗"},
    // versioned installer only; the vendor's site
    {0, 2, 1, u"迅雷", u"迅雷", Action::Download, u"迅雷", nullptr, u"迅雷"},
    // the vendor's site
    {0, 2, 2, u"暴风影音", u"暴风影音", Action::Download, u"暴风影音", nullptr, u"暴风"},
    // the vendor's site
    {0, 2, 3, u"爱奇艺", u"爱奇艺", Action::Download, u"爱奇艺", nullptr, u"爱奇艺"},
    // the vendor's client download page
    {0, 2, 4, u"腾讯视频", u"腾讯视频", Action::Download, u"腾讯视频", nullptr, u"腾讯视频"},
    // the vendor's client download page
    {0, 2, 5, u"百度云盘", u"百度云盘", Action::Download, u"百度云盘", nullptr, u"百度"},
    // the vendor's site of a video editor (剪映)
    {0, 2, 6, u"剪辑软件", u"剪辑软件", Action::Download, u"剪辑软件", nullptr, u"剪辑"},
    // the vendor's site
    {0, 3, 1, u"酷我音乐", u"酷我音乐", Action::Download, u"酷我音乐", nullptr, u"酷我"},
    // the vendor's page of free DWG viewers
    {0, 3, 2, u"CAD看图", u"CAD看图", Action::Download, u"CAD看图", nullptr, u"CAD"},
    // the product has reached its end of life; the vendor's page says so
    {0, 3, 3, u"Flash", u"Flash", Action::Download, u"Flash", nullptr, u"Flash"},
    // the vendor's site
    {0, 3, 4, u"格式工厂", u"格式工厂", Action::Download, u"格式工厂", nullptr, u"格式"},
    // the vendor's download page of a screen recorder (OBS Studio)
    {0, 3, 5, u"电脑录屏软件", u"电脑录屏软件", Action::Download, u"电脑录屏软件", nullptr, u"录屏"},
    // the vendor's site
    {0, 3, 6, u"360极速浏览器", u"360极速浏览器", Action::Download, u"360极速浏览器", nullptr, u"360"},
    // Adobe offers no direct archive; its product page
    {1, 1, 1, u"ps", nullptr, Action::Download, u"ps", nullptr, nullptr},
    {1, 1, 2, u"ai", nullptr, Action::Download, u"ai", nullptr, nullptr},
    {1, 1, 3, u"pr", nullptr, Action::Download, u"pr", nullptr, nullptr},
    {1, 1, 4, u"ae", nullptr, Action::Download, u"ae", nullptr, nullptr},
    {1, 1, 5, u"au", nullptr, Action::Download, u"au", nullptr, nullptr},
    {1, 1, 6, u"me", nullptr, Action::Download, u"me", nullptr, nullptr},
    {1, 2, 1, u"LR", nullptr, Action::Download, u"LR", nullptr, nullptr},
    {1, 2, 2, u"ID", nullptr, Action::Download, u"ID", nullptr, nullptr},
    {1, 2, 3, u"CH", nullptr, Action::Download, u"CH", nullptr, nullptr},
    {1, 2, 4, u"IC", nullptr, Action::Download, u"IC", nullptr, nullptr},
    {1, 2, 5, u"AN", nullptr, Action::Download, u"AN", nullptr, nullptr},
    {1, 2, 6, u"me1", nullptr, Action::CopyAndOpen, u"me1", nullptr, nullptr},
    // the office suite's vendor site instead of a copy on a third-party file server
    {2, 1, 1, u"2019潮州市", u"2019潮州市", Action::Download, u"2019潮州市", nullptr, u"潮州"},
    {2, 1, 2, u"温州大学版", u"温州大学版", Action::Download, u"温州大学版", nullptr, u"温大"},
    {2, 1, 3, u"大庆市机关", u"大庆市机关", Action::Download, u"大庆市机关", nullptr, u"大庆"},
    {2, 1, 4, u"惠州直机关", u"惠州直机关", Action::Download, u"惠州直机关", nullptr, u"惠州"},
    {2, 1, 5, u"考试专用版", u"考试专用版", Action::Download, u"考试专用版", nullptr, u"考试"},
    {2, 1, 6, u"佛山市专版", u"佛山市专版", Action::Download, u"佛山市专版", nullptr, u"佛山"},
    {2, 1, 7, u"永久授权版", u"永久授权版", Action::Download, u"永久授权版", nullptr, u"授权"},
    {2, 1, 8, u"繁体中文版", u"繁体中文版", Action::Download, u"繁体中文版", nullptr, u"繁体"},
    {2, 1, 9, u"专业精简版", u"专业精简版", Action::Download, u"专业精简版", nullptr, u"精简"},
    // Microsoft's own download page for keyed Office editions
    {2, 2, 1, u"Office2003", u"Office2003", Action::Download, u"Office2003", nullptr, u"03"},
    {2, 2, 2, u"Office2007", u"Office2007", Action::Download, u"Office2007", nullptr, u"07"},
    {2, 2, 3, u"Office2010", u"Office2010", Action::Download, u"Office2010", nullptr, u"10"},
    {2, 2, 4, u"Office2013", u"Office2013", Action::Download, u"Office2013", nullptr, u"13"},
    {2, 2, 5, u"Office2016", u"Office2016", Action::Download, u"Office2016", nullptr, u"16"},
    {2, 2, 6, u"Office2019", u"Office2019", Action::Download, u"Office2019", nullptr, u"19"},
    // never a licence tool: Microsoft's Office page
    {2, 2, 13, u"破解工具", u"破解工具", Action::Download, u"破解工具", nullptr, u"Office"},
    // Microsoft's own image download pages; their file links expire
    {11, 1, 1, u"Windows7", u"Windows7", Action::Download, u"Windows7", nullptr, u"Win7"},
    {11, 1, 2, u"Windows8", u"Windows8", Action::Download, u"Windows8", nullptr, u"Win8"},
    {11, 1, 3, u"Windows10", u"Windows10", Action::Download, u"Windows10", nullptr, u"Win10"},
    {11, 1, 4, u"WIN10 ltsc", u"WIN10 ltsc", Action::Download, u"WIN10 ltsc", nullptr, u"LTSC"},
    {11, 1, 5, u"Windows11", u"Windows11", Action::Download, u"Windows11", nullptr, u"Win11"},
    {11, 1, 6, u"WIN11 ltsc", u"WIN11 ltsc", Action::Download, u"WIN11 ltsc", nullptr, u"LTSC"},
    {12, 1, 1, u"解析视频", u"解析视频", Action::Tool, nullptr, toolIds::videoParse, u"解析"},
    // never a patch: WeChat's own page
    {12, 1, 2, u"3.9.x防撤", u"3.9.x防撤", Action::WebPage, u"3_9_x防撤", nullptr, u"微信"},
    {12, 1, 3, u"澜茉汀图片", u"澜茉汀图片", Action::Tool, nullptr, toolIds::viewers[0], u"澜茉"},
    {12, 1, 4, u"原神图片", u"原神图片", Action::Tool, nullptr, toolIds::viewers[1], u"原神"},
    {12, 1, 5, u"JK图", u"JK图", Action::Tool, nullptr, toolIds::viewers[2], u"JK"},
    {12, 1, 6, u"HS图", u"HS图", Action::Tool, nullptr, toolIds::viewers[3], u"HS"},
    {12, 1, 7, u"PC二次元图", u"PC二次元图", Action::Tool, nullptr, toolIds::viewers[4], u"二次元"},
    {12, 1, 8, u"适应二次元", u"适应二次元", Action::Tool, nullptr, toolIds::viewers[5], u"适应"},
    {12, 1, 9, u"PE二次元图", u"PE二次元图", Action::Tool, nullptr, toolIds::viewers[6], u"PE"},
    {12, 1, 10, u"买家秀图片", u"买家秀图片", Action::Tool, nullptr, toolIds::viewers[7], u"买家秀"},
    {12, 1, 11, u"随机小姐姐", u"随机小姐姐", Action::Tool, nullptr, toolIds::viewers[8], u"小姐姐"},
    {12, 1, 12, u"mc酱动漫", u"mc酱动漫", Action::Tool, nullptr, toolIds::viewers[9], u"mc酱"},
    {12, 1, 13, u"随机头像", u"随机头像", Action::Tool, nullptr, toolIds::viewers[10], u"头像"},
    {12, 2, 1, u"美女图片PC", u"美女图片PC", Action::Tool, nullptr, toolIds::viewers[11], u"PC"},
    {12, 2, 2, u"美女图片APP", u"美女图片APP", Action::Tool, nullptr, toolIds::viewers[12], u"APP"},
    {12, 2, 3, u"美女图片PE", u"美女图片PE", Action::Tool, nullptr, toolIds::viewers[13], u"PE"},
    {12, 2, 4, u"随机妹子", u"随机妹子", Action::Tool, nullptr, toolIds::viewers[14], u"妹子"},
    {12, 2, 5, u"举表情包", u"举表情包", Action::Tool, nullptr, toolIds::memes, u"表情"},
    {12, 2, 6, u"QQ个性卡", u"QQ个性卡", Action::Tool, nullptr, toolIds::cards, u"卡片"},
    {12, 2, 7, u"早晚安图", u"早晚安图", Action::Tool, nullptr, toolIds::viewers[15], u"早安"},
    {12, 2, 8, u"未完成可下载", u"未完成可下载", Action::Tool, nullptr, toolIds::videoPage, u"视频"},
};

// Pixel positions of a page's square tiles: one x for each column and one y for each row. The
// arrays are sized for the largest grid, and a smaller grid leaves zeros at the end, so column 7
// of commonGrid would land at x = 0. The shapes in gridShapes have to stay within the positions
// filled in here.
struct PageGrid
{
    int buttonSize;
    std::array<int, 13> columns;
    std::array<int, 6> rows;
};

// Page 0 and the Adobe page have their own grids; every other page uses the small one.
constexpr PageGrid commonGrid{128, {8, 165, 321, 482, 633, 788}, {37, 199, 365}};
constexpr PageGrid adobeGrid{120, {41, 188, 337, 487, 635, 780}, {13, 142, 270, 400}};
// Columns are 72 apart, a tile of 64 and a gap of 8. Rows are about 83 apart, which leaves room
// for the caption under the tile.
constexpr PageGrid smallGrid{
    64, {5, 77, 149, 221, 293, 365, 437, 509, 581, 653, 725, 797, 869}, {8, 91, 174, 257, 339, 423}};

// Any page number without a grid of its own gets the small one, so a new page needs no change here
// unless its layout differs. The reference is to a constant that lives as long as the program.
const PageGrid &gridOf(int page)
{
    if (page == 0)
        return commonGrid;
    if (page == AdobePage)
        return adobeGrid;
    return smallGrid;
}

struct AdobeRow
{
    // In lower case, because adobeProduct lowers a control's name before comparing.
    const char16_t *prefix;
    AdobeProduct product;
};

// The order matters for the first rows: buildCatalogue takes the row at column - 1 to name a
// placeholder, so moving ps away from the front would rename ps2 and ps3. The look-up in
// adobeProduct goes by prefix and does not depend on the order.
const AdobeRow adobeProducts[] = {
    {u"ps", {u"Ps", u"Adobe Photoshop"}},
    {u"ai", {u"Ai", u"Adobe Illustrator"}},
    {u"pr", {u"Pr", u"Adobe Premiere Pro"}},
    {u"ae", {u"Ae", u"Adobe After Effects"}},
    {u"au", {u"Au", u"Adobe Audition"}},
    {u"me", {u"Me", u"Adobe Media Encoder"}},
    {u"lr", {u"Lr", u"Adobe Lightroom"}},
    {u"id", {u"Id", u"Adobe InDesign"}},
    {u"ch", {u"Ch", u"Adobe Character Animator"}},
    {u"ic", {u"Ic", u"Adobe InCopy"}},
    {u"an", {u"An", u"Adobe Animate"}},
};

const NotesButton notes[] = {
    {u"按钮2", u"首次说明", QRect(8, 57, 64, 16)},
    {u"按钮1", u"功效用法", QRect(75, 57, 64, 16)},
};

// A null pointer gives a null QString, so the optional texts of an entry can be passed without a
// test.
QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// Rows and columns of each page's grid.
struct GridShape
{
    int rows;
    int columns;
};
// Indexed by page number, with rows first. Keep within 6 rows and 13 columns, the array sizes of
// PageGrid; the Adobe page must also have no more columns than adobeProducts has rows. A designed
// entry outside its page's shape would never be reached by buildCatalogue.
constexpr GridShape gridShapes[CataloguePageCount] = {{3, 6},  {4, 6},  {2, 13}, {6, 13}, {1, 13},
                                                      {1, 13}, {1, 13}, {1, 13}, {1, 13}, {1, 13},
                                                      {1, 13}, {1, 13}, {6, 13}};

// Names of placeholders; they live as long as the program.
const char16_t *keptName(const QString &name)
{
    // A deque leaves its elements where they are when it grows at the end. In a vector, growth
    // could move the strings, and the pointers already handed out for short names, which may be
    // stored inside the string object, would dangle.
    static std::deque<std::u16string> names;
    names.emplace_back(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size()));
    return names.back().c_str();
}

// The designed entries and a placeholder in every other grid place. A placeholder
// on the Adobe page is named after its column's product and its row (ps2, ps3, ...)
// and has no caption; elsewhere it is 待添加_<page>_<row>_<column>, captioned 待添加.
std::vector<CatalogueEntry> buildCatalogue()
{
    std::vector<CatalogueEntry> all;
    // A single cursor walks the designed entries while the loops walk the grid, so the table must
    // be sorted by page, row and column. An entry out of order would stop the cursor, and it and
    // all designed entries after it would come out as placeholders.
    const CatalogueEntry *next = std::begin(designed);
    for (int page = 0; page < CataloguePageCount; ++page) {
        for (int row = 1; row <= gridShapes[page].rows; ++row) {
            for (int column = 1; column <= gridShapes[page].columns; ++column) {
                if (next != std::end(designed) && next->page == page && next->row == row &&
                    next->column == column) {
                    all.push_back(*next++);
                    continue;
                }
                const bool adobe = page == AdobePage;
                // On the Adobe page, row 3 and column 1 give ps and 3 - 1, so ps2; row 4 gives
                // ps3. Elsewhere the three numbers keep names apart: page 3, row 1, column 2 is
                // 待添加_3_1_2.
                const QString name =
                    adobe ? QString::fromUtf16(adobeProducts[column - 1].prefix) + QString::number(row - 1)
                          : QStringLiteral("待添加_%1_%2_%3").arg(page).arg(row).arg(column);
                // The entry holds bare pointers, so the temporary name has to go through keptName
                // to outlive this loop. With no configuration key, a placeholder gets an empty
                // record later.
                all.push_back({page, row, column, keptName(name), adobe ? nullptr : u"待添加",
                               Action::Placeholder, nullptr, nullptr, nullptr});
            }
        }
    }
    // Every designed entry lies in its page's grid, in order.
    Q_ASSERT(next == std::end(designed));
    return all;
}

} // namespace

// The first call builds the table; C++ makes that initialisation happen once even when several
// threads arrive together. The vector is not changed afterwards, so entries may be referred to by
// address for the rest of the run.
std::span<const CatalogueEntry> catalogueEntries()
{
    static const std::vector<CatalogueEntry> all = buildCatalogue();
    return all;
}

// Walks the table and takes the first exact match. Case counts: LR is found, lr is not. An unknown
// name gives nullptr, which callers have to test.
const CatalogueEntry *findCatalogueEntry(QStringView name)
{
    for (const CatalogueEntry &e : catalogueEntries()) {
        if (name == QStringView(e.name))
            return &e;
    }
    return nullptr;
}

// Rows and columns of an entry start at 1, the arrays at 0. Page 2, row 2, column 13 gives x =
// 869, y = 91 and a side of 64. The array access is unchecked, so the entry must lie within its
// page's grid.
QRect catalogueButtonRect(const CatalogueEntry &entry)
{
    const PageGrid &grid = gridOf(entry.page);
    return QRect(grid.columns[size_t(entry.column - 1)], grid.rows[size_t(entry.row - 1)], grid.buttonSize,
                 grid.buttonSize);
}

// An entry without a caption, as on the Adobe page, gives an empty rectangle; the page offsets
// below therefore need no case for the Adobe tiles of 120 pixels.
QRect catalogueCaptionRect(const CatalogueEntry &entry)
{
    if (!entry.caption)
        return QRect();
    const QRect button = catalogueButtonRect(entry);
    if (entry.page == 0) {
        // Wide enough for the caption, within the 63 to 88 pixels of the design.
        const qsizetype length = QStringView(entry.caption).size();
        // Length is counted in UTF-16 units. 谷歌浏览器 has 5, so it gets 76 and is centred under its
        // tile of 128 at x = 8: 8 + (128 - 76) / 2 = 34. Longer captions stay at 88 and get no
        // more room.
        const int width = length <= 3 ? 63 : length <= 5 ? 76 : 88;
        return QRect(button.x() + (button.width() - width) / 2, button.y() + 124, width, 24);
    }
    // Starts 4 pixels above the lower edge of a 64 pixel tile, so caption and tile overlap
    // slightly.
    return QRect(button.x() + 1, button.y() + 60, 63, 24);
}

AdobeProduct adobeProduct(QStringView controlName)
{
    // ps, ps2 and ps3 are the same product; LR, ID, ... are written in capitals.
    QString prefix = controlName.toString().toLower();
    // Takes off all digits at the end: me1 becomes me and ps2 becomes ps. The test for empty keeps
    // back() from being called on a name made of digits alone, which then matches no product.
    while (!prefix.isEmpty() && prefix.back().isDigit())
        prefix.chop(1);
    for (const AdobeRow &row : adobeProducts) {
        if (prefix == QStringView(row.prefix))
            return row.product;
    }
    // Both names are null for a control that is no Adobe product, and callers test the one they
    // use before falling back.
    return {nullptr, nullptr};
}

QString catalogueAccessibleName(const CatalogueEntry &entry)
{
    if (entry.caption)
        return text(entry.caption);
    // Must come before the product look-up: me1 would be shortened to me there and announced as
    // Adobe Media Encoder.
    if (entry.action == Action::CopyAndOpen)
        return QStringLiteral("复制密码并打开网页");
    const AdobeProduct product = adobeProduct(entry.name);
    const QString name = product.fullName ? text(product.fullName) : text(entry.name);
    // A placeholder reaches this line only without a caption, as on the Adobe page: ps2 reads
    // Adobe Photoshop（待添加）. Placeholders elsewhere have already returned their caption 待添加.
    return entry.action == Action::Placeholder ? name + QStringLiteral("（待添加）") : name;
}

// The tests run from the most particular to the most general. Placeholders show nothing, a text
// from the table wins over derived ones, and CopyAndOpen is settled before the Adobe look-up,
// which would give me1 the tile text Me. The last resort is the first two UTF-16 units of the
// caption, or nothing when there is none.
QString catalogueTileText(const CatalogueEntry &entry)
{
    if (entry.action == Action::Placeholder)
        return QString();
    if (entry.tileText)
        return text(entry.tileText);
    if (entry.action == Action::CopyAndOpen)
        return QStringLiteral("搜");
    if (entry.page == AdobePage) {
        const AdobeProduct product = adobeProduct(entry.name);
        return product.shortName ? text(product.shortName) : QString();
    }
    return text(entry.caption).left(2);
}

// Tells entries with a full record from those that have just an address or nothing. The key alone
// is not enough: me1 has one, but its action is CopyAndOpen, so catalogueRecord reads no more than
// its address.
bool hasCatalogueRecord(const CatalogueEntry &entry)
{
    return entry.configKey && (entry.action == Action::Download || entry.action == Action::WebPage);
}

// Blanks around the value and capital letters are accepted; the result is 64 lower-case hex
// digits. Anything else gives an empty string, so a caller cannot tell a mistyped hash from an
// absent one.
QString normalisedSha256(const QString &text)
{
    const QString value = text.trimmed().toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(value).hasMatch() ? value : QString();
}

namespace {

const QStringView installerTypeNames[] = {u"nullsoft", u"inno", u"msi", u"wix",
                                          u"burn",     u"exe",  u"zip", u"portable"};
// Every name here needs its branch in installField, because catalogueRecord uses the pointer it
// gets for these keys without testing it for null.
const QStringView installKeyNames[] = {u"installer_type", u"silent",       u"scope",
                                       u"architecture",   u"product_code", u"display_name"};

// The member of `install` that a record key names; nullptr for any other key.
QString *installField(QStringView key, CatalogueRecord::Install *install)
{
    // The result points into the caller's object, for reading or writing, and is valid as long as
    // that object is. This is the one place that ties key names to members.
    if (key == u"installer_type")
        return &install->installerType;
    if (key == u"silent")
        return &install->silent;
    if (key == u"scope")
        return &install->scope;
    if (key == u"architecture")
        return &install->architecture;
    if (key == u"product_code")
        return &install->productCode;
    if (key == u"display_name")
        return &install->displayName;
    return nullptr;
}

// Compares exactly, so installValue lowers the value first.
bool oneOf(const QString &value, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), QStringView(value)) != names.end();
}

} // namespace

std::span<const QStringView> installerTypes()
{
    return installerTypeNames;
}

std::span<const QStringView> installKeys()
{
    return installKeyNames;
}

// The result says whether the key is an install key, not whether the value was accepted. A scope
// of everyone returns true and stores an empty string, which catalogueRecord then treats as no
// value. An unknown key returns false and leaves the install data as it was.
bool installValue(QStringView key, const QString &text, CatalogueRecord::Install *install)
{
    QString *field = installField(key, install);
    if (!field)
        return false;
    QString value = text.trimmed();
    // These three keys take values from closed lists and are compared in lower case, so MSI is
    // stored as msi. The other keys hold free text, whose case is kept because it can matter, as
    // in silent switches.
    if (key == u"installer_type" || key == u"scope" || key == u"architecture") {
        value = value.toLower();
        const bool known = key == u"installer_type"
                               ? std::find(std::begin(installerTypeNames), std::end(installerTypeNames),
                                           QStringView(value)) != std::end(installerTypeNames)
                           : key == u"scope" ? oneOf(value, {u"user", u"machine"})
                                             : oneOf(value, {u"x64", u"x86", u"neutral"});
        if (!known)
            value.clear();
    }
    *field = value;
    return true;
}

QString installText(const CatalogueRecord::Install &install, QStringView key)
{
    // The const_cast lets reading share installField with writing; the member is only read here,
    // so a const object is not changed.
    const QString *field = installField(key, const_cast<CatalogueRecord::Install *>(&install));
    return field ? *field : QString();
}

// The scheme is tested on a lowered copy, but the value is returned as written, since the path of
// an address may depend on case. Any other scheme, or none, gives an empty string.
QString vendorPage(const QString &text)
{
    const QString value = text.trimmed();
    const QString lower = value.toLower();
    return lower.startsWith(u"https://") || lower.startsWith(u"http://") ? value : QString();
}

// Read once from the program's resources and kept. If the resource cannot be opened or is not a
// JSON object, the map is empty and the values of the built-in configuration stand. One malformed
// record is left out with a warning and does not affect the others.
const CatalogueFeedRecords &builtInPackageRecords()
{
    static const CatalogueFeedRecords records = [] {
        CatalogueFeedRecords read;
        QFile file(QStringLiteral(":/config/catalogue-packages.json"));
        if (!file.open(QIODevice::ReadOnly))
            return read;
        const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            CatalogueRecord record;
            if (readCatalogueRecord(it.value(), &record)) {
                // Packaged records count as built-in, so their source is set to Default for all
                // fields, whatever the reader put there.
                record.from = CatalogueRecord::Sources::all(RecordSource::Default);
                read.insert(it.key(), record);
            } else {
                qWarning("catalogue-packages.json: the record of %s is not in the feed's form",
                         qPrintable(it.key()));
            }
        }
        return read;
    }();
    return records;
}

namespace {

const Config &builtInDefaults()
{
    static const Config defaults;
    return defaults;
}

// Whether the user's file sets the key, also to its built-in value (a user who pins
// an entry to its built-in address keeps it over a feed).
bool setByUser(const Config &config, const QString &key)
{
    return config.isUserSetting(key);
}

// Accepts download and page in any case. No value means the text is empty or misspelt, which lets
// callers keep the kind they already have.
std::optional<EntryKind> kindFrom(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"download")
        return EntryKind::Download;
    if (t == u"page")
        return EntryKind::Page;
    return std::nullopt;
}

// The record of the configuration's values alone; the kind from `kindTable`.
CatalogueRecord configuredRecord(const Config &config, const CatalogueEntry &entry, const QString &key,
                                 const QString &kindTable)
{
    CatalogueRecord record;
    // The action supplies the kind first, Download or Page, and the configuration replaces it only
    // with a word that kindFrom knows.
    record.kind = entry.action == Action::Download ? EntryKind::Download : EntryKind::Page;
    if (const auto kind = kindFrom(config.string(kindTable + key)))
        record.kind = *kind;
    record.address = config.string(QStringLiteral("catalogue.") + key).trimmed();
    record.sha256 = normalisedSha256(config.string(QStringLiteral("catalogue.sha256.") + key));
    const qint64 size = config.integer(QStringLiteral("catalogue.size.") + key, -1);
    // -1 stands for an unknown size, and any negative number is brought to it. Zero is kept as a
    // size.
    record.size = size >= 0 ? size : -1;
    record.version = config.string(QStringLiteral("catalogue.version.") + key).trimmed();
    for (const QStringView installKey : installKeys())
        installValue(installKey, config.string(u"catalogue." + installKey + u'.' + key), &record.install);
    record.page = vendorPage(config.string(QStringLiteral("catalogue.page.") + key));
    return record;
}

} // namespace

// Starts from the lowest layer and lets each higher one replace what it sets, noting the source of
// the fields as it goes. Packaged and feed records replace the whole record, while the user's
// settings go in field by field. Pass a null feed to leave that layer out.
CatalogueRecord catalogueRecord(const Config &config, const CatalogueEntry &entry,
                                const CatalogueFeedRecords *feed)
{
    // Tools and placeholders have no key and get an empty record.
    if (!entry.configKey)
        return {};
    const QString key = text(entry.configKey);
    // An entry such as me1 has an address and nothing more: no kind, hash or size is read, and
    // neither packaged records nor the feed are asked.
    if (!hasCatalogueRecord(entry)) {
        CatalogueRecord record;
        record.address = config.string(QStringLiteral("catalogue.") + key).trimmed();
        if (setByUser(config, QStringLiteral("catalogue.") + key))
            record.from.address = RecordSource::UserFile;
        return record;
    }
    const QString kindKey = QStringLiteral("catalogue.kind.") + key;
    // Read from the effective configuration, which also answers for keys the user left alone. Take
    // a field from it only after setByUser has confirmed the key; otherwise a built-in value would
    // override the feed.
    const CatalogueRecord own = configuredRecord(config, entry, key, QStringLiteral("catalogue.kind."));
    // The built-in kinds have a table of their own, so that any kind the user sets
    // counts as set, even the built-in one.
    CatalogueRecord record =
        configuredRecord(builtInDefaults(), entry, key, QStringLiteral("catalogue.default_kind."));
    // The whole record is replaced, not merged, so a hash or size from the built-in configuration
    // cannot end up beside the address of a package.
    if (const auto it = builtInPackageRecords().constFind(key); it != builtInPackageRecords().cend())
        record = *it;
    if (feed) {
        if (const auto it = feed->constFind(key); it != feed->cend()) {
            record = *it;
            record.from = CatalogueRecord::Sources::all(RecordSource::Feed);
        }
    }
    // Hash, size, version and install data describe the file at the lower layer's address, so a
    // new address drops them; a kept hash would be compared with a different file. Kind and page
    // stay. This block must run before the ones below, which put back what the user gave for the
    // new file: in the other order, a user's own hash would be erased.
    if (setByUser(config, QStringLiteral("catalogue.") + key)) {
        record.address = own.address;
        record.sha256.clear();
        record.size = -1;
        record.version.clear();
        record.install = {};
        record.from.address = record.from.sha256 = record.from.size = record.from.version =
            record.from.install = RecordSource::UserFile;
    }
    // The second test is needed because own.kind falls back to the action's kind when the user's
    // word is misspelt. Without it, a typing mistake would override the kind from the feed.
    if (setByUser(config, kindKey) && kindFrom(config.string(kindKey))) {
        record.kind = own.kind;
        record.from.kind = RecordSource::UserFile;
    }
    // An invalid hash from the user is empty in own and is passed over, so the one from below
    // stays, or none if the address was replaced above.
    if (setByUser(config, QStringLiteral("catalogue.sha256.") + key) && !own.sha256.isEmpty()) {
        record.sha256 = own.sha256;
        record.from.sha256 = RecordSource::UserFile;
    }
    if (setByUser(config, QStringLiteral("catalogue.size.") + key) && own.size >= 0) {
        record.size = own.size;
        record.from.size = RecordSource::UserFile;
    }
    // Taken even when empty, unlike hash and size: a user can blank out the version that comes
    // from below.
    if (setByUser(config, QStringLiteral("catalogue.version.") + key)) {
        record.version = own.version;
        record.from.version = RecordSource::UserFile;
    }
    // Each install key on its own; a value the program does not know leaves the lower one.
    CatalogueRecord::Install ownInstall = own.install;
    for (const QStringView installKey : installKeys()) {
        const QString *value = installField(installKey, &ownInstall);
        if (setByUser(config, u"catalogue." + installKey + u'.' + key) && !value->isEmpty()) {
            *installField(installKey, &record.install) = *value;
            // One source covers all the install data, so a single key set by the user marks the
            // whole group, even if the other keys still come from below.
            record.from.install = RecordSource::UserFile;
        }
    }
    if (setByUser(config, QStringLiteral("catalogue.page.") + key) && !own.page.isEmpty()) {
        record.page = own.page;
        record.from.page = RecordSource::UserFile;
    }
    return record;
}

// Fills the records in table order, so the record at index i belongs to entry i; of() depends on
// this. They are worked out here and not again, so a changed configuration or a new feed needs a
// new object.
CatalogueRecords::CatalogueRecords(const Config &config, const CatalogueFeedRecords *feed)
{
    const std::span<const CatalogueEntry> entries = catalogueEntries();
    m_records.reserve(entries.size());
    for (const CatalogueEntry &entry : entries)
        m_records.push_back(catalogueRecord(config, entry, feed));
}

const CatalogueRecord &CatalogueRecords::of(const CatalogueEntry &entry) const
{
    // An entry of the table has its record at its own place; a copy is found by name.
    const std::span<const CatalogueEntry> entries = catalogueEntries();
    // std::less orders any two pointers, also those into different arrays, for which the plain <
    // operator gives no dependable answer. The entry passed in may be a copy that lies outside the
    // table.
    const std::less<const CatalogueEntry *> before;
    const CatalogueEntry *at = &entry;
    if (before(at, entries.data()) || !before(at, entries.data() + entries.size()))
        at = findCatalogueEntry(entry.name);
    // A reference is returned, so an unknown entry needs an object that outlives the call; all
    // such entries share this empty record.
    static const CatalogueRecord none;
    return at && size_t(at - entries.data()) < m_records.size() ? m_records[size_t(at - entries.data())]
                                                                : none;
}

// No feed is passed, so the answer comes from the built-in layers and the user's settings alone.
// For an address that takes a feed into account, use catalogueRecord with one or CatalogueRecords.
QString catalogueAddress(const Config &config, const CatalogueEntry &entry)
{
    return catalogueRecord(config, entry).address;
}

// Leaves the feed out as well. Empty when no layer gives a valid hash, or when the user replaced
// the address without giving a hash for it.
QString catalogueSha256(const Config &config, const CatalogueEntry &entry)
{
    return catalogueRecord(config, entry).sha256;
}

QString catalogueClipboardText(const Config &config)
{
    return settings::catalogueClipboardText.in(config);
}

std::span<const NotesButton> notesButtons()
{
    return notes;
}

NotesNotice notesNotice(const Config &config, QStringView buttonName)
{
    const QString table = QStringLiteral("catalogue.notes.") + buttonName;
    // One line per item; a multi-line item (a TOML """ string) counts as its lines.
    QStringList lines;
    for (const QString &item : config.stringList(table + QStringLiteral(".body"))) {
        // Splitting at line feeds and dropping a carriage return at the end brings both kinds of
        // line ending to the same form before the lines are joined again. An item of two lines
        // with an ending after the second gives three, the last one empty, and empty lines are
        // kept.
        for (QString line : item.split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            lines << line;
        }
    }
    // A timeout outside 1 to 3600000 ms, one hour, is replaced by the default, not moved to the
    // nearest limit: 0 gives NotesTimeoutMs, not 1. The range is tested on the 64-bit value, so
    // the conversion to int cannot overflow.
    const qint64 timeout = config.integer(table + QStringLiteral(".timeout_ms"), NotesTimeoutMs);
    return {config.string(table + QStringLiteral(".title")), lines.join(QStringLiteral("\r\n")),
            timeout >= 1 && timeout <= 3600000 ? int(timeout) : NotesTimeoutMs};
}

} // namespace launcher
