// The catalogue as a table and as built widgets: counts per page and per action,
// grid geometry, captions, cursors, accessible names, icons, and what a click on
// each of the 328 buttons does.

#include "catalogueenv.h"

#include "catalogue/filename.h"
#include "catalogue/navstrip.h"
#include "catalogue/pages.h"
#include "catalogue/tileicon.h"
#include "frame/toolids.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QSet>

using namespace launcher;
using namespace Qt::StringLiterals;

namespace {

// Pages as the catalogue is designed: icon buttons and entries with an action.
constexpr int buttonsPerPage[CataloguePageCount] = {18, 24, 26, 78, 13, 13, 13, 13, 13, 13, 13, 13, 78};
// These count the entries whose table action is not Placeholder. They add up to 73, which leaves
// 255 placeholders among the 328 buttons. The two arrays are indexed by page and have to change
// together when an entry gains an action.
constexpr int actionsPerPage[CataloguePageCount] = {18, 12, 16, 0, 0, 0, 0, 0, 0, 0, 0, 6, 21};

// What pressing an entry does with the given settings: an address entry's record
// decides between a download and a page.
Action effectiveAction(const Config &config, const CatalogueEntry &e)
{
    // Tools, placeholders and the copy-and-open entry have no record, so their table action stands
    // whatever the settings say. tableCounts checks that exactly the Download and WebPage entries
    // have one.
    if (!hasCatalogueRecord(e))
        return e.action;
    // The table action is ignored here: an entry designed as a Download turns into a WebPage when
    // its record is of another kind. With the default settings this leaves 23 downloads of the 51
    // designed.
    return catalogueRecord(config, e).kind == EntryKind::Download ? Action::Download : Action::WebPage;
}

// Finds the buttons by type among the page's direct children, so a SuperBtn nested inside another
// widget of the page is not counted. Asking for a page does not build it;
// pagesAreBuiltWhenFirstShown relies on that.
QList<SuperBtn *> pageButtons(Form *main, int page)
{
    QWidget *w = main->get(mainWindowIds::pages)->page(page);
    return w->findChildren<SuperBtn *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds each slot from the one of
// the same name ending in _data. The class has no fields: each case that needs widgets builds its
// own CatalogueEnv, so no clicks or settings carry over from one case to the next. The table cases
// need no window and pin down the functions that the widget cases then use as their expected
// values.
class TestCatalogueTable : public QObject
{
    Q_OBJECT
private slots:
    void pagesAreBuiltWhenFirstShown();
    void pagesAreBuiltWhileIdleAfterFirstPaint();
    void tableCounts();
    void tableNamesAndTargets();
    void tableGeometry_data();
    void tableGeometry();
    void toolTargets_data();
    void toolTargets();
    void fileNames_data();
    void fileNames();
    void listFigures();
    void builtWidgets();
    void builtGeometryAndCaptions();
    void icons();
    void tileTextFitsItsTile_data();
    void tileTextFitsItsTile();
    void everyButtonClicked();
};

// Tallies the table twice, by the action written in it and by effectiveAction under default
// settings, then compares both with fixed figures. Adding, moving or retargeting an entry means
// changing the figures here, the arrays at the top and the totals in everyButtonClicked.
void TestCatalogueTable::tableCounts()
{
    const auto entries = catalogueEntries();
    QCOMPARE(int(entries.size()), 328);
    int buttons[CataloguePageCount] = {};
    int actions[CataloguePageCount] = {};
    QHash<Action, int> designed;
    QHash<Action, int> effective;
    const Config defaults;
    for (const CatalogueEntry &e : entries) {
        // A failed QVERIFY returns from the test, so a bad page number never reaches the array
        // indexing below.
        QVERIFY(e.page >= 0 && e.page < CataloguePageCount);
        ++buttons[e.page];
        if (e.action != Action::Placeholder)
            ++actions[e.page];
        ++designed[e.action];
        ++effective[effectiveAction(defaults, e)];
        // effectiveAction depends on this equivalence: an entry with a record but some other
        // action would be reported as a download or a page by mistake.
        QCOMPARE(hasCatalogueRecord(e), e.action == Action::Download || e.action == Action::WebPage);
    }
    for (int p = 0; p < CataloguePageCount; ++p) {
        QCOMPARE(buttons[p], buttonsPerPage[p]);
        QCOMPARE(actions[p], actionsPerPage[p]);
    }
    // The five designed counts add up to the whole table: 51 + 1 + 20 + 1 + 255 = 328.
    QCOMPARE(designed.value(Action::Download), 51);
    QCOMPARE(designed.value(Action::WebPage), 1);
    QCOMPARE(designed.value(Action::Tool), 20);
    QCOMPARE(designed.value(Action::CopyAndOpen), 1);
    QCOMPARE(designed.value(Action::Placeholder), 255);
    // What ships: 23 entries download their vendor's installer (records imported from
    // the package manifests), the others open a page.
    QCOMPARE(effective.value(Action::Download), 23);
    // 23 + 29 = 52, the same entries as the 51 + 1 designed as Download and WebPage. Settings only
    // move entries between these two groups.
    QCOMPARE(effective.value(Action::WebPage), 29);
    QCOMPARE(notesButtons().size(), size_t(2));
}

// Checks the rules that other code and tests lean on: unique names, one entry per cell, the right
// caption, and only the target fields that suit the action. It ends with the checksum settings,
// first the defaults and then a configuration text.
void TestCatalogueTable::tableNamesAndTargets()
{
    // Names have to be unique because they serve as keys: findCatalogueEntry looks entries up by
    // name, the built buttons carry it as object name, and download jobs are found by it.
    QSet<QString> names;
    // A cell is page, row and column together, so the same row and column may occur again on
    // another page.
    QSet<QPair<int, QPair<int, int>>> cells;
    const Config defaults;
    for (const CatalogueEntry &e : catalogueEntries()) {
        const QString name = QString::fromUtf16(e.name);
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QVERIFY2(!cells.contains({e.page, {e.row, e.column}}), qPrintable(name));
        cells.insert({e.page, {e.row, e.column}});
        // Entries on the Adobe page must have a null caption, not merely an empty one;
        // builtGeometryAndCaptions then expects no label for them.
        if (e.page == AdobePage) {
            QVERIFY2(!e.caption, qPrintable(name));
        } else {
            QVERIFY2(e.caption, qPrintable(name));
            // Placeholders share one caption although their names differ, so a caption identifies
            // an entry only when it has an action.
            if (e.action == Action::Placeholder)
                QCOMPARE(QString::fromUtf16(e.caption), u"待添加"_s);
            else
                QCOMPARE(QString::fromUtf16(e.caption), name);
        }
        // Switches on what the entry does under the defaults, not on its table action, so an entry
        // that became a page is checked like any other address.
        switch (effectiveAction(defaults, e)) {
        case Action::Download:
        case Action::WebPage:
        case Action::CopyAndOpen: {
            // Every address is configured by default, and only https (or the vendor's
            // plain http page) is used.
            const QString address = catalogueAddress(defaults, e);
            QVERIFY2(address.startsWith(u"https://") || address.startsWith(u"http://"), qPrintable(name));
            // An entry has one target, either an address or a tool, never both.
            QVERIFY2(!e.toolId, qPrintable(name));
            break;
        }
        case Action::Tool:
            // Tools are opened by id and must not have a configuration key, so no address can be
            // set for them.
            QVERIFY2(e.toolId && !e.configKey, qPrintable(name));
            break;
        case Action::Placeholder:
            QVERIFY2(!e.configKey && !e.toolId, qPrintable(name));
            break;
        }
    }
    // Download entries save installers: their default addresses name one, and every
    // built-in download is checked by its SHA-256.
    for (const CatalogueEntry &e : catalogueEntries()) {
        // The same function that names saved files reads the name from the address, so an address
        // that ends in a query or a folder would show up here.
        if (effectiveAction(defaults, e) == Action::Download) {
            const QString file = fileNameFromAddress(catalogueAddress(defaults, e));
            QVERIFY2(file.endsWith(u".exe", Qt::CaseInsensitive) ||
                         file.endsWith(u".msi", Qt::CaseInsensitive),
                     qPrintable(file));
            QVERIFY2(!catalogueSha256(defaults, e).isEmpty(), qPrintable(file));
        }
    }
    QCOMPARE(catalogueClipboardText(defaults), u"测试"_s);
    // The loop above demands a checksum of each default download, so an empty one here means that
    // 迅雷 opens a page by default. That makes it a clean start for the configured value below.
    QVERIFY(catalogueSha256(defaults, *findCatalogueEntry(u"迅雷")).isEmpty());
    // A configured checksum is taken, a malformed one ignored.
    QStringList errors;
    // A SHA-256 has 32 bytes, hence 64 hexadecimal digits. Capitals are used to show that the
    // value comes back in lower case.
    const QByteArray hash(64, 'A');
    const Config withHash = Config::fromText(
        "[catalogue.sha256]\n\"迅雷\" = \"" + hash + "\"\n\"暴风影音\" = \"abc\"\n", u"test"_s, &errors);
    // The three-character value for 暴风影音 must not appear as an error when the text is read; it
    // only comes back as an empty checksum further down.
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(catalogueSha256(withHash, *findCatalogueEntry(u"迅雷")), QString::fromLatin1(hash).toLower());
    QVERIFY(catalogueSha256(withHash, *findCatalogueEntry(u"暴风影音")).isEmpty());
}

// Expected pixels as x, y, width and height. In the rows with a caption, its top lies four pixels
// above the button's lower edge: 37 + 128 - 4 = 161 for the large tiles and 91 + 64 - 4 = 151 for
// the small ones.
void TestCatalogueTable::tableGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("caption");
    QTest::newRow("page 0 first") << u"谷歌浏览器"_s << QRect(8, 37, 128, 128) << QRect(34, 161, 76, 24);
    QTest::newRow("page 0 short") << u"微信"_s << QRect(165, 37, 128, 128) << QRect(197, 161, 63, 24);
    QTest::newRow("page 0 last") << u"360极速浏览器"_s << QRect(788, 365, 128, 128)
                                 << QRect(808, 489, 88, 24);
    // The Adobe rows expect a null caption rectangle, in keeping with the missing captions. Their
    // rows are 129 pixels apart: 13, then 13 + 129 = 142, and 13 + 3 * 129 = 400.
    QTest::newRow("adobe first") << u"ps"_s << QRect(41, 13, 120, 120) << QRect();
    QTest::newRow("adobe me1") << u"me1"_s << QRect(780, 142, 120, 120) << QRect();
    QTest::newRow("adobe last") << u"me3"_s << QRect(780, 400, 120, 120) << QRect();
    // The small tiles stand 72 pixels apart across and 83 down, starting at (5, 8). Office2010 in
    // the third column and second row is at 5 + 2 * 72 = 149 and 8 + 83 = 91.
    QTest::newRow("office") << u"Office2010"_s << QRect(149, 91, 64, 64) << QRect(150, 151, 63, 24);
    QTest::newRow("crack entry") << u"破解工具"_s << QRect(869, 91, 64, 64) << QRect(870, 151, 63, 24);
    // The far corner of the small grid: 5 + 12 * 72 = 869 and 8 + 5 * 83 = 423, so 13 columns by 6
    // rows, which gives the 78 buttons of a full page.
    QTest::newRow("cad last") << u"待添加_3_6_13"_s << QRect(869, 423, 64, 64) << QRect(870, 483, 63, 24);
    QTest::newRow("system") << u"WIN11 ltsc"_s << QRect(365, 8, 64, 64) << QRect(366, 68, 63, 24);
    QTest::newRow("video parse") << u"解析视频"_s << QRect(5, 8, 64, 64) << QRect(6, 68, 63, 24);
    QTest::newRow("last viewer") << u"随机头像"_s << QRect(869, 8, 64, 64) << QRect(870, 68, 63, 24);
    QTest::newRow("video page") << u"未完成可下载"_s << QRect(509, 91, 64, 64) << QRect(510, 151, 63, 24);
}

// Works on the table functions alone, without a window. builtGeometryAndCaptions compares the
// widgets with these same functions, so the fixed pixels here are what ties the widgets to the
// design.
void TestCatalogueTable::tableGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, button);
    QFETCH(QRect, caption);
    const CatalogueEntry *e = findCatalogueEntry(name);
    QVERIFY(e);
    QCOMPARE(catalogueButtonRect(*e), button);
    QCOMPARE(catalogueCaptionRect(*e), caption);
}

// Captions can be used for the lookup because tableNamesAndTargets requires caption and name to be
// equal for entries with an action outside the Adobe page. The 20 rows match the 20 entries
// counted with Action::Tool.
void TestCatalogueTable::toolTargets_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tool");
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"解析视频", toolIds::videoParse},    {u"澜茉汀图片", toolIds::viewers[0]},
        {u"原神图片", toolIds::viewers[1]},    {u"JK图", toolIds::viewers[2]},
        {u"HS图", toolIds::viewers[3]},        {u"PC二次元图", toolIds::viewers[4]},
        {u"适应二次元", toolIds::viewers[5]},  {u"PE二次元图", toolIds::viewers[6]},
        {u"买家秀图片", toolIds::viewers[7]},  {u"随机小姐姐", toolIds::viewers[8]},
        {u"mc酱动漫", toolIds::viewers[9]},    {u"随机头像", toolIds::viewers[10]},
        {u"美女图片PC", toolIds::viewers[11]}, {u"美女图片APP", toolIds::viewers[12]},
        {u"美女图片PE", toolIds::viewers[13]}, {u"随机妹子", toolIds::viewers[14]},
        {u"举表情包", toolIds::memes},         {u"QQ个性卡", toolIds::cards},
        {u"早晚安图", toolIds::viewers[15]},   {u"未完成可下载", toolIds::videoPage},
    };
    for (const auto &[caption, tool] : rows)
        QTest::newRow(QString::fromUtf16(caption).toUtf8().constData())
            << QString::fromUtf16(caption) << QString::fromUtf16(tool);
}

void TestCatalogueTable::toolTargets()
{
    QFETCH(QString, caption);
    QFETCH(QString, tool);
    const CatalogueEntry *e = findCatalogueEntry(caption);
    QVERIFY(e);
    QCOMPARE(e->page, NotesPage);
    QCOMPARE(e->action, Action::Tool);
    QCOMPARE(QString::fromUtf16(e->toolId), tool);
}

// Each row gives the Content-Disposition header, the address finally reached, the address asked
// for and the name expected. A name in the header beats both addresses, the final address beats
// the original one, and "download" is the last resort. Names from the header are then reduced to
// what a Windows file system accepts.
void TestCatalogueTable::fileNames_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("finalAddress");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    const QString plain = u"https://example.org/dl/setup.exe"_s;
    QTest::newRow("quoted name") << QByteArray("attachment; filename=\"Tool Setup.exe\"") << plain << plain
                                 << u"Tool Setup.exe"_s;
    QTest::newRow("token name") << QByteArray("attachment; filename=tool.zip") << plain << plain
                                << u"tool.zip"_s;
    // The extended form is percent-encoded UTF-8 and is taken even though the plain name comes
    // first in the header.
    QTest::newRow("extended wins")
        << QByteArray("attachment; filename=\"x.exe\"; filename*=UTF-8''%E5%BE%AE%E4%BF%A1.exe") << plain
        << plain << u"微信.exe"_s;
    // The bytes are not valid UTF-8, since d0 opens a two-byte sequence and c5 cannot continue it.
    // The name therefore has to be read as GBK.
    QTest::newRow("gbk bytes") << QByteArray("attachment; filename=\"\xce\xa2\xd0\xc5.exe\"") << plain
                               << plain << u"微信.exe"_s;
    // The header holds a\"b.txt, so the escaped quote must not end the value. Once unescaped, the
    // quote is a forbidden character and turns into an underscore.
    QTest::newRow("escaped quote") << QByteArray("attachment; filename=\"a\\\"b.txt\"") << plain << plain
                                   << u"a_b.txt"_s;
    QTest::newRow("path climbing") << QByteArray("attachment; filename=\"../../etc/passwd\"") << plain
                                   << plain << u"passwd"_s;
    // After the C++ escapes the header still holds doubled backslashes. Unescaping the quoted
    // string gives C:\Windows\win.ini, of which only the last part is kept.
    QTest::newRow("windows path") << QByteArray("attachment; filename=\"C:\\\\Windows\\\\win.ini\"") << plain
                                  << plain << u"win.ini"_s;
    QTest::newRow("inline, no name") << QByteArray("inline") << plain << plain << u"setup.exe"_s;
    QTest::newRow("final address") << QByteArray() << u"https://cdn.example.org/files/real-1.2.msi"_s << plain
                                   << u"real-1.2.msi"_s;
    // The last path segment is only "x"; the filename key in the query is preferred to it, and its
    // value ends at the "&".
    QTest::newRow("filename key")
        << QByteArray()
        << u"https://files.example.org/202411291230/0123456789abcdef0123456789abcdef/x?filename=Pure_Windows11_X64_2024.11.esd&e=1"_s
        << plain << u"Pure_Windows11_X64_2024.11.esd"_s;
    QTest::newRow("encoded segment") << QByteArray() << u"https://example.org/a/%E6%B5%8B%E8%AF%95.zip"_s
                                     << plain << u"测试.zip"_s;
    // Neither address has anything after its last slash, so no name can be taken from them.
    QTest::newRow("folder address") << QByteArray() << u"https://example.org/a/"_s
                                    << u"https://example.org/"_s << u"download"_s;
    // All three sources offer only dots, which must not survive as a name because they stand for
    // folders.
    QTest::newRow("dots only") << QByteArray("attachment; filename=\"..\"") << u"https://example.org/.."_s
                               << u"https://example.org/."_s << u"download"_s;
    // Windows reserves CON even when an extension follows, so the underscore goes in front of the
    // whole name.
    QTest::newRow("reserved device") << QByteArray("attachment; filename=\"CON.txt\"") << plain << plain
                                     << u"_CON.txt"_s;
    QTest::newRow("reserved port") << QByteArray("attachment; filename=com1") << plain << plain << u"_com1"_s;
    // COM0 must stay as it is: the check is for particular device names and not for COM followed
    // by any digit.
    QTest::newRow("not reserved") << QByteArray("attachment; filename=COM0.txt") << plain << plain
                                  << u"COM0.txt"_s;
    // Each forbidden character becomes one underscore, while the control characters in the next
    // row are dropped without a replacement.
    QTest::newRow("forbidden characters")
        << QByteArray("attachment; filename=\"a<b>c:d|e?f*.exe\"") << plain << plain << u"a_b_c_d_e_f_.exe"_s;
    // The "n" after \x1f is not a hexadecimal digit and so ends the escape. A name starting with a
    // to f at this place would be swallowed into it.
    QTest::newRow("control characters")
        << QByteArray("attachment; filename=\"bad\x01\x1fname.exe\"") << plain << plain << u"badname.exe"_s;
    QTest::newRow("trailing dots and blanks")
        << QByteArray("attachment; filename=\"notes. . \"") << plain << plain << u"notes"_s;
    QTest::newRow("leading dot") << QByteArray("attachment; filename=\".bashrc\"") << plain << plain
                                 << u"bashrc"_s;
    // %C2%B9 is the superscript one, which Windows accepts as a port number in device names, so
    // COM¹ is reserved just like COM1.
    QTest::newRow("superscript port one")
        << QByteArray("attachment; filename*=UTF-8''COM%C2%B9.txt") << plain << plain << u"_COM\u00b9.txt"_s;
    QTest::newRow("superscript port three")
        << QByteArray("attachment; filename*=UTF-8''lpt%C2%B3") << plain << plain << u"_lpt\u00b3"_s;
    // Cut to 200 characters: the cut leaves no trailing blank or dot and no half character.
    const QByteArray a199(199, 'a');
    // 199 letters, a blank and four more letters make 204 characters. Cutting at 200 leaves the
    // blank at the end, and removing it gives 199.
    QTest::newRow("cut at a blank") << QByteArray("attachment; filename=\"" + a199 + " bbbb\"") << plain
                                    << plain << QString::fromLatin1(a199);
    // The twenty letters after the dot are not kept as an extension. The cut at 200 ends on the
    // dot, which is removed.
    QTest::newRow("cut at a dot") << QByteArray("attachment; filename=\"" + a199 + ".bbbbbbbbbbbbbbbbbbbb\"")
                                  << plain << plain << QString::fromLatin1(a199);
    // A short extension survives the cut: .exe takes four characters and leaves 196 for the stem.
    // These are 195 letters and a blank, and the blank goes, so the result has 199 characters.
    QTest::newRow("cut before an extension at a blank")
        << QByteArray("attachment; filename=\"" + QByteArray(195, 'a') + " bbbbbbbbbb.exe\"") << plain
        << plain << QString::fromLatin1(QByteArray(195, 'a') + ".exe");
    // The name is exactly 200 characters long before the underscore is added. The limit holds for
    // the result too, so one letter drops off the end: 5 + 195 = 200.
    QTest::newRow("reserved device at full length")
        << QByteArray("attachment; filename=\"CON." + QByteArray(196, 'a') + "\"") << plain << plain
        << QString::fromLatin1("_CON." + QByteArray(195, 'a'));
    // Shows that the device check has to follow the cut. With .txt kept, the stem is CON and 193
    // blanks; only when the blanks are removed does the reserved name CON.txt appear.
    QTest::newRow("reserved device made by the cut")
        << QByteArray("attachment; filename=\"CON" + QByteArray(200, ' ') + "x.txt\"") << plain << plain
        << u"_CON.txt"_s;
    // The emoji takes two UTF-16 units, the 200th and the 201st. The cut would keep only the first
    // of them, so that half is removed as well.
    QTest::newRow("cut through a surrogate pair")
        << QByteArray("attachment; filename*=UTF-8''" + a199 + "%F0%9F%98%80tail") << plain << plain
        << QString::fromLatin1(a199);
}

void TestCatalogueTable::fileNames()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, finalAddress);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(downloadFileName(disposition, finalAddress, address), expected);
}

void TestCatalogueTable::listFigures()
{
    // A negative size or duration means that the figure is not known, which is kept apart from a
    // real zero.
    QCOMPARE(formatBytes(-1), u"未知"_s);
    QCOMPARE(formatBytes(0), u"0 B"_s);
    QCOMPARE(formatBytes(1023), u"1023 B"_s);
    QCOMPARE(formatBytes(1024), u"1.00 KB"_s);
    QCOMPARE(formatBytes(1536 * 1024), u"1.50 MB"_s);
    // The cast makes the product 64-bit, as 25 GB does not fit into a 32-bit int. Three
    // significant digits are shown, hence 25.0 here and 1.50 above.
    QCOMPARE(formatBytes(qint64(25) * 1024 * 1024 * 1024), u"25.0 GB"_s);
    QCOMPARE(formatDuration(-1), u"--:--"_s);
    QCOMPARE(formatDuration(0), u"00:00"_s);
    QCOMPARE(formatDuration(83), u"01:23"_s);
    // 3662 seconds are one hour, one minute and two seconds. The hours appear only when there are
    // any, and without a leading zero.
    QCOMPARE(formatDuration(3600 + 62), u"1:01:02"_s);
}

// Walks from the widgets back to the table, so a button without an entry or on the wrong page is
// noticed. builtGeometryAndCaptions goes the other way, from the table to the widgets.
void TestCatalogueTable::builtWidgets()
{
    CatalogueEnv env;
    Form *main = env.main();
    QVERIFY(main->isVisible());
    int total = 0;
    for (int p = 0; p < CataloguePageCount; ++p) {
        // The loop never turns a page, so the buttons of all pages must exist already at this
        // point.
        const QList<SuperBtn *> buttons = pageButtons(main, p);
        QCOMPARE(int(buttons.size()), buttonsPerPage[p]);
        total += int(buttons.size());
        for (SuperBtn *b : buttons) {
            // The button's own caption has to stay blank because the visible text is a separate
            // TransLabel. The accessible name therefore has to be set on its own, as the next
            // checks require.
            QVERIFY2(b->caption().trimmed().isEmpty(), qPrintable(b->objectName()));
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
            const CatalogueEntry *e = findCatalogueEntry(b->objectName());
            QVERIFY2(e && e->page == p, qPrintable(b->objectName()));
            QCOMPARE(b->accessibleName(), catalogueAccessibleName(*e));
        }
    }
    QCOMPARE(total, 328);
    QCOMPARE(env.entryButton(u"ps"_s)->accessibleName(), u"Adobe Photoshop"_s);
    // Without a caption on this page, the accessible name is what tells that the entry is still to
    // be added.
    QCOMPARE(env.entryButton(u"ps2"_s)->accessibleName(), u"Adobe Photoshop（待添加）"_s);
    QCOMPARE(env.entryButton(u"谷歌浏览器"_s)->accessibleName(), u"谷歌浏览器"_s);
    // The numbers in a placeholder's name only make it unique and must not be read out.
    QCOMPARE(env.entryButton(u"待添加_4_1_1"_s)->accessibleName(), u"待添加"_s);

    // The notes buttons, on top of the first two icons of the last page.
    env.pages()->setCurrentPage(NotesPage);
    QWidget *last = env.pages()->page(NotesPage);
    // Checked before the two elements are indexed below.
    QCOMPARE(int(notesButtons().size()), 2);
    for (const auto &[notes, name, caption, rect] :
         {std::tuple{&notesButtons()[0], u"按钮2"_s, u"首次说明"_s, QRect(8, 57, 64, 16)},
          std::tuple{&notesButtons()[1], u"按钮1"_s, u"功效用法"_s, QRect(75, 57, 64, 16)}}) {
        auto *b = main->get(notesButtonId(*notes));
        QCOMPARE(b->objectName(), name);
        QCOMPARE(b->parentWidget(), last);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->geometry(), rect);
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        // childAt returns the topmost child at a point. The first centre is at y = 64, inside the
        // first icon, which spans 8 to 71, so this fails if the icon lies above the notes button.
        QCOMPARE(last->childAt(rect.center()), b);
    }

    // The page backgrounds lie behind the buttons; the hidden download browser stays
    // in the layout, beyond the page's edge.
    const Tab *tab = env.pages();
    auto *back3 = main->get(cataloguePageIds::adobeBackground);
    auto *back5 = main->get(cataloguePageIds::officeBackground);
    QCOMPARE(back3->objectName(), u"图片框3"_s);
    QCOMPARE(back5->objectName(), u"图片框5"_s);
    QCOMPARE(back3->parentWidget(), tab->page(1));
    QCOMPARE(back3->geometry(), QRect(1, 4, 936, 536));
    QCOMPARE(back5->parentWidget(), tab->page(2));
    QCOMPARE(back5->geometry(), QRect(-3, 5, 936, 544));
    // Each draws a soft gradient, light at the top and darker towards the bottom.
    for (PicBox *back : {back3, back5}) {
        // grab draws only this widget and its children, so the sibling buttons lying above it do
        // not disturb the sampled colours.
        const QImage drawn = back->grab().toImage();
        const QColor top = drawn.pixelColor(back->width() / 2, 0);
        const QColor bottom = drawn.pixelColor(back->width() / 2, back->height() - 1);
        QVERIFY2(top.lightness() >= 245, qPrintable(top.name()));
        QVERIFY2(bottom.lightness() < top.lightness() - 8, qPrintable(top.name() + bottom.name()));
        // Equal colours at the left and right edge of the middle row show that the gradient runs
        // only from top to bottom.
        QCOMPARE(drawn.pixelColor(0, back->height() / 2),
                 drawn.pixelColor(back->width() - 1, back->height() / 2));
    }
    // Among sibling widgets the first child is the lowest in the stack. A background created or
    // raised later would cover the buttons and take their clicks.
    QCOMPARE(tab->page(1)->children().indexOf(back3), 0);
    env.pages()->setCurrentPage(AdobePage);
    QCOMPARE(tab->page(1)->childAt(catalogueButtonRect(*findCatalogueEntry(u"ps")).center()),
             env.entryButton(u"ps"_s));
    auto *browser = main->get(cataloguePageIds::downloadBrowser);
    QCOMPARE(browser->objectName(), u"超文本浏览框1"_s);
    QCOMPARE(browser->parentWidget(), tab->page(1));
    QCOMPARE(browser->geometry(), QRect(963, 300, 80, 72));
    QVERIFY(!browser->isSilent());
}

// Looks up each entry's button and label by the ids derived from the entry and compares parent,
// text and geometry with the table.
void TestCatalogueTable::builtGeometryAndCaptions()
{
    CatalogueEnv env;
    Form *main = env.main();
    const Tab *tab = env.pages();
    for (const CatalogueEntry &e : catalogueEntries()) {
        const QString name = QString::fromUtf16(e.name);
        auto *b = main->get(catalogueButtonId(e));
        QCOMPARE(b->objectName(), name);
        QCOMPARE(b->parentWidget(), tab->page(e.page));
        QCOMPARE(b->geometry(), catalogueButtonRect(e));
        // Only entries with a caption have a label: a probe.
        auto *label = main->control<TransLabel>(catalogueCaptionLabelName(e));
        // A null caption must leave no label at all, so a label with empty text would fail too.
        if (!e.caption) {
            QVERIFY2(!label, qPrintable(name));
            continue;
        }
        QVERIFY2(label, qPrintable(name));
        QCOMPARE(label->parentWidget(), tab->page(e.page));
        QCOMPARE(label->text(), QString::fromUtf16(e.caption));
        QCOMPARE(label->geometry(), catalogueCaptionRect(e));
    }
    // The Adobe page carries no captions at all, the empty pages only "待添加".
    QVERIFY(tab->page(AdobePage)->findChildren<TransLabel *>().isEmpty());
    // Pages 3 to 10 are the ones with no actions in actionsPerPage. One label is expected for each
    // button.
    for (int p = 3; p <= 10; ++p) {
        const auto labels = tab->page(p)->findChildren<TransLabel *>();
        QCOMPARE(int(labels.size()), buttonsPerPage[p]);
        for (const TransLabel *l : labels)
            QCOMPARE(l->text(), u"待添加"_s);
    }
}

// First checks the letters chosen for a tile, then samples pixels of drawn icons, comparing a tile
// that has text with an empty slot.
void TestCatalogueTable::icons()
{
    const CatalogueEntry *chrome = findCatalogueEntry(u"谷歌浏览器");
    const CatalogueEntry *empty = findCatalogueEntry(u"待添加_5_1_3");
    const CatalogueEntry *ps = findCatalogueEntry(u"ps");
    const CatalogueEntry *an = findCatalogueEntry(u"AN");
    const CatalogueEntry *ps3 = findCatalogueEntry(u"ps3");
    // The letters do not simply copy the name: both "ps" and "AN" come out as a capital followed
    // by a small letter.
    QCOMPARE(catalogueTileText(*ps), u"Ps"_s);
    QCOMPARE(catalogueTileText(*an), u"An"_s);
    QCOMPARE(catalogueTileText(*findCatalogueEntry(u"LR")), u"Lr"_s);
    QCOMPARE(catalogueTileText(*chrome), u"谷歌"_s);
    QCOMPARE(catalogueTileText(*findCatalogueEntry(u"me")), u"Me"_s);
    QCOMPARE(catalogueTileText(*findCatalogueEntry(u"me1")), u"搜"_s);
    QVERIFY(catalogueTileText(*empty).isEmpty());
    // ps3 is an unfilled slot on the Adobe page and gets no letters, like the numbered
    // placeholders.
    QVERIFY(catalogueTileText(*ps3).isEmpty());

    // Drawn for the pixel ratio asked for, not scaled up from a small picture.
    for (qreal ratio : {1.0, 2.0, 3.0}) {
        const QPixmap pixmap = tileIcon(catalogueTileLook(*chrome)).pixmap(QSize(56, 56), ratio);
        // The size asked for is in logical units, so the pixmap grows with the ratio: 56 * 3 = 168
        // pixels a side at 3.0.
        QCOMPARE(pixmap.size(), QSize(56, 56) * ratio);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
    }
    // 100 logical units at ratio 2 give a picture of 200 by 200 pixels. The sample at (20, 100) is
    // therefore a tenth of the width in from the left, half-way down.
    const QImage filled = tileIcon(catalogueTileLook(*chrome)).pixmap(QSize(100, 100), 2.0).toImage();
    const QImage slot = tileIcon(catalogueTileLook(*empty)).pixmap(QSize(100, 100), 2.0).toImage();
    // Near the left edge, inside the tile: the category's colour, or the slot's pale fill.
    const QColor tile = filled.pixelColor(20, 100);
    QCOMPARE(tile.alpha(), 255);
    QVERIFY2(tile.green() > tile.red() && tile.red() < 120, qPrintable(tile.name()));
    const QColor pale = slot.pixelColor(20, 100);
    QVERIFY2(pale.red() > 230 && pale.green() > 230 && pale.blue() > 230, qPrintable(pale.name()));
    // The tile has text in it; the slot is plain.
    QSet<QRgb> tileColours;
    QSet<QRgb> slotColours;
    // Scans the middle 80 pixels of the centre row, where the letters are drawn.
    for (int x = 60; x < 140; ++x) {
        tileColours.insert(filled.pixel(x, 100));
        slotColours.insert(slot.pixel(x, 100));
    }
    // More than two colours means background, letter colour and the blended edges between them; a
    // plain tile would give one.
    QVERIFY(tileColours.size() > 2);
    QCOMPARE(slotColours.size(), 1);
}

// scaledDown marks the texts that are too wide at the normal font size. Only these must also reach
// a minimum width.
void TestCatalogueTable::tileTextFitsItsTile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scaledDown");
    QTest::newRow("two letters") << u"Ps"_s << false;
    QTest::newRow("two characters") << u"谷歌"_s << true;
    QTest::newRow("four characters") << u"腾讯视频"_s << true;
    QTest::newRow("long latin") << u"Bandizip Pro"_s << true;
}

// Text too wide for the tile's font is scaled down to three quarters of the tile, centred,
// instead of running over its edges.
void TestCatalogueTable::tileTextFitsItsTile()
{
    QFETCH(QString, text);
    QFETCH(bool, scaledDown);
    TileLook look;
    look.text = text;
    // The background has no red and the letters are white, so a red value above 128 marks a pixel
    // as text.
    look.background = QColor(0, 90, 40);
    look.foreground = Qt::white;
    const int side = 200;
    const QImage image = tileIcon(look).pixmap(QSize(side, side), 1.0).toImage();
    // Starting values for an empty range: if no pixel counts as text, right stays below left and
    // the check after the loops fails.
    int left = side;
    int right = -1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (qRed(image.pixel(x, y)) > 128) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    QVERIFY2(right > left, "no text drawn");
    const int width = right - left + 1;
    // Three quarters of 200 are 150 pixels; the factor 0.76 allows 152, which leaves room for
    // blended edges.
    QVERIFY2(width <= side * 0.76, qPrintable(QString::number(width)));
    // The middle of the text may be off by side / 40, that is 5 pixels.
    QVERIFY2(qAbs((left + right) / 2 - side / 2) <= side / 40,
             qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
    // The lower bound of 120 pixels catches text that is shrunk far more than needed. "Ps" is
    // exempt, being narrower by nature.
    if (scaledDown)
        QVERIFY2(width >= side * 0.6, qPrintable(QString::number(width)));
}

// Sends every default download to a local server, puts recorders in place of the tools, then
// clicks each entry and works out from the side effects what it did. That result is compared with
// effectiveAction, and finally the files are read back.
void TestCatalogueTable::everyButtonClicked()
{
    LocalServer server;
    const QByteArray body(4096, 'x');
    server.server().Get("/small.bin", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(body.constData(), size_t(body.size()), "application/octet-stream");
    });
    server.start();
    QByteArray toml = "[catalogue]\n";
    const Config defaults;
    for (const CatalogueEntry &e : catalogueEntries()) {
        // Only the default downloads get a local address. The page entries keep theirs, since
        // opening one is merely recorded in env.services.
        if (effectiveAction(defaults, e) == Action::Download)
            toml += "\"" + QString::fromUtf16(e.configKey).toUtf8() + "\" = \"" + server.url("/small.bin") +
                    "\"\n";
    }
    CatalogueEnv env(toml);
    QStringList toolsOpened;
    QList<QWidget *> owners;
    for (const CatalogueEntry &e : catalogueEntries()) {
        if (e.action == Action::Tool) {
            // The handler captures e by reference and runs long after this loop, so e has to go on
            // naming the table's own entry. Making it a copy would leave the reference dangling.
            env.app->registerTool(QString::fromUtf16(e.toolId), [&](App &, QWidget *owner) {
                toolsOpened << QString::fromUtf16(e.toolId);
                owners << owner;
            });
        }
    }

    QHash<Action, int> seen;
    for (const CatalogueEntry &e : catalogueEntries()) {
        const QString name = QString::fromUtf16(e.name);
        auto *button = env.main()->get(catalogueButtonId(e));
        env.pages()->setCurrentPage(e.page);
        // The counts are taken just before the click, so each effect is judged by its growth and
        // nothing left over from earlier entries is credited to this one.
        const qsizetype opened = env.services->opened.size();
        const qsizetype notices = env.services->notices.size();
        const qsizetype tools = toolsOpened.size();
        // Jobs are looked up by entry name. One that existed before the click would not prove that
        // this click started it.
        const bool hadJob = env.downloads()->job(name) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        const bool openedOne = env.services->opened.size() == opened + 1;
        const bool noticed = env.services->notices.size() == notices + 1;
        const bool tooled = toolsOpened.size() == tools + 1;
        const bool downloaded = !hadJob && env.downloads()->job(name) != nullptr;
        // An action counts only when its own effects occur and the others do not. CopyAndOpen is
        // the one that shows two, an opened address and a notice; Placeholder is what remains when
        // nothing happened.
        Action did = Action::Placeholder;
        if (downloaded && !openedOne && !noticed && !tooled)
            did = Action::Download;
        else if (openedOne && !noticed && !tooled && !downloaded)
            did = Action::WebPage;
        else if (tooled && !openedOne && !noticed && !downloaded)
            did = Action::Tool;
        else if (openedOne && noticed && !tooled && !downloaded)
            did = Action::CopyAndOpen;
        else
            QVERIFY2(!openedOne && !noticed && !tooled && !downloaded, qPrintable(name));
        // Compared under env.config and not the defaults, as the download addresses were replaced.
        QVERIFY2(did == effectiveAction(env.config, e), qPrintable(name));
        if (did == Action::WebPage || did == Action::CopyAndOpen)
            QCOMPARE(env.services->opened.last(), catalogueAddress(env.config, e));
        if (did == Action::Tool)
            QCOMPARE(toolsOpened.last(), QString::fromUtf16(e.toolId));
        ++seen[did];
    }
    QCOMPARE(seen.value(Action::Download), 23);
    QCOMPARE(seen.value(Action::WebPage), 29);
    QCOMPARE(seen.value(Action::Tool), 20);
    QCOMPARE(seen.value(Action::CopyAndOpen), 1);
    QCOMPARE(seen.value(Action::Placeholder), 255);
    // Together with the count of 20 above, this shows that each tool was opened exactly once.
    QCOMPARE(QSet<QString>(toolsOpened.cbegin(), toolsOpened.cend()).size(), 20);
    for (QWidget *owner : std::as_const(owners))
        QCOMPARE(owner, static_cast<QWidget *>(env.main()));

    // The downloads run side by side and all arrive.
    for (const CatalogueEntry &e : catalogueEntries()) {
        if (effectiveAction(env.config, e) != Action::Download)
            continue;
        // Not null here: the click loop accepted the entry as a Download only after finding its
        // job.
        DownloadJob *job = env.downloads()->job(QString::fromUtf16(e.name));
        // QTRY keeps the event loop running while it waits, which the transfers need. The 60
        // seconds apply to each job in turn.
        QTRY_VERIFY_WITH_TIMEOUT(job->state() == DownloadJob::State::Complete, 60000);
        QFile file(job->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }
    // One row per started download, so neither a missing nor a doubled row gets through.
    QCOMPARE(int(env.downloads()->window()->rows().size()), seen.value(Action::Download));
}

// Checks that a page stays empty until it is first shown, and that showing it again does not build
// it twice.
void TestCatalogueTable::pagesAreBuiltWhenFirstShown()
{
    CatalogueEnv env(QByteArray(), true, false);
    Form *main = env.app->mainWindow();
    auto *tab = env.pages();
    const NavigationStripControls strip(*main);
    const auto buttonsOn = [&](int page) { return tab->page(page)->findChildren<SuperBtn *>().size(); };
    // Made with the last page: a probe.
    const QString notesName = notesButtonId(notesButtons()[0]).str();
    // Counted before any waiting, because the idle building tested in the next case would fill
    // page 5 as well.
    QCOMPARE(buttonsOn(0), 18);
    QCOMPARE(buttonsOn(5), 0);
    QVERIFY(!main->control<Button>(notesName));
    // Pressing the entry shows the page, which builds it with its handlers.
    QTest::mousePress(strip.entries[12], Qt::LeftButton);
    QCOMPARE(tab->currentPage(), 12);
    QCOMPARE(buttonsOn(12), 78);
    QVERIFY(main->control<Button>(notesName));
    // Leaves the page and comes back. A second build would double the count to 156.
    QTest::mousePress(strip.entries[0], Qt::LeftButton);
    QTest::mousePress(strip.entries[12], Qt::LeftButton);
    QCOMPARE(buttonsOn(12), 78); // built once
}

void TestCatalogueTable::pagesAreBuiltWhileIdleAfterFirstPaint()
{
    CatalogueEnv env(QByteArray(), true, false);
    Form *main = env.app->mainWindow();
    auto *tab = env.pages();
    // Idle building starts only once the window has been painted, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // Without a press, every page gets its buttons and handlers soon after the window
    // is on screen, and the page shown stays the first.
    QTRY_COMPARE(tab->page(12)->findChildren<SuperBtn *>().size(), 78);
    // Only page 12 is waited for. The others are checked at once, so they must be built no later
    // than the last page.
    for (int page = 0; page < tab->count(); ++page)
        QVERIFY2(!tab->page(page)->findChildren<SuperBtn *>().isEmpty(), qPrintable(QString::number(page)));
    QVERIFY(main->control<Button>(notesButtonId(notesButtons()[0]).str()));
    QCOMPARE(tab->currentPage(), 0);
    // Built once: a press adds nothing.
    QTest::mousePress(main->get(navigationEntryId(12)), Qt::LeftButton);
    QCOMPARE(tab->page(12)->findChildren<SuperBtn *>().size(), 78);
}

int main(int argc, char **argv)
{
    // Set before the application and the test object exist, so that whatever reads the variable
    // later finds it.
    qputenv("LAUNCHER_NO_WEB", "1");
    QApplication app(argc, argv);
    TestCatalogueTable test;
    // qExec returns the number of failed tests, which makes the exit code non-zero on failure.
    return QTest::qExec(&test, argc, argv);
}

#include "test_catalogue_table.moc"
