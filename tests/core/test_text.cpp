/*
 * Checks blank trimming and GBK conversion against tables, and the exit routines by counting their
 * runs. The list of routines is shared by the whole process, so each test that registers some also
 * runs them and leaves the list empty; the exact counts rely on that.
 */
#include "core/exitroutines.h"
#include "core/text.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace launcher;
using namespace Qt::StringLiterals;

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void trimBlanks_data();
    void trimBlanks();
    void gbk_data();
    void gbk();
    void exitRoutinesRunOnce();
    void exitRoutinesFromTwoThreads();
};

void TestText::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only half-width") << u"   "_s << QString();
    QTest::newRow("only full-width") << u"\u3000\u3000"_s << QString();
    QTest::newRow("half-width both ends") << u"  QQ号  "_s << u"QQ号"_s;
    QTest::newRow("full-width both ends") << u"\u3000昵称\u3000"_s << u"昵称"_s;
    // Half-width and full-width (U+3000) blanks are taken off in any mix, while the one between a
    // and b stays.
    QTest::newRow("mixed") << u" \u3000 a b \u3000 "_s << u"a b"_s;
    QTest::newRow("inner blanks kept") << u"a\u3000 b"_s << u"a\u3000 b"_s;
    QTest::newRow("tab and line end are not blanks") << u"\t10001\r\n"_s << u"\t10001\r\n"_s;
    QTest::newRow("no-break space is not a blank") << u"\u00a0x\u00a0"_s << u"\u00a0x\u00a0"_s;
    QTest::newRow("nothing to trim") << u"12345"_s << u"12345"_s;
}

void TestText::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    // The qualified name is needed because the slot of the same name hides the function inside
    // this class.
    QCOMPARE(launcher::trimBlanks(text), trimmed);
}

void TestText::gbk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII") << u"abc 123"_s << QByteArray("abc 123");
    QTest::newRow("Chinese") << u"中文"_s << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("full-width blank") << u"\u3000"_s << QByteArray("\xA1\xA1");
    // Each Chinese character takes two bytes and the ASCII mark one, so 5 characters give 9 bytes.
    QTest::newRow("mixed") << u"友情提醒!"_s << QByteArray("\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1!");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestText::gbk()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toGbk(text), bytes);
    QCOMPARE(fromGbk(bytes), text);
}

void TestText::exitRoutinesRunOnce()
{
    int first = 0;
    int second = 0;
    QList<int> order;
    // The routines refer to local variables, so they have to run before this function returns.
    registerExitRoutine([&] {
        ++first;
        order.append(1);
    });
    registerExitRoutine([&] {
        ++second;
        order.append(2);
    });
    registerExitRoutine({}); // an empty routine is not kept
    // The result is the number of routines run. The second call gives 0 because the first one
    // emptied the list.
    QCOMPARE(runExitRoutines(), 2);
    QCOMPARE(runExitRoutines(), 0);
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
    QCOMPARE(order, QList<int>({1, 2}));
}

void TestText::exitRoutinesFromTwoThreads()
{
    std::atomic<int> runs{0};
    for (int i = 0; i < 50; ++i)
        registerExitRoutine([&runs] { ++runs; });
    // How the 50 routines are split between the threads is open, 50 and 0 or 30 and 20. The sum
    // must be 50, so none is run twice or dropped.
    std::atomic<int> counted{0};
    std::thread a([&] { counted += runExitRoutines(); });
    std::thread b([&] { counted += runExitRoutines(); });
    a.join();
    b.join();
    QCOMPARE(runs.load(), 50);
    QCOMPARE(counted.load(), 50);
}

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
