// Qt's own texts in the program's language: the standard buttons of a message box, as
// the boxes of the catalogue feed and the settings show them, read in Chinese once the
// program's Qt translations are installed.

#include "app/qttranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestQtTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtons_data();
    void standardButtons();
};

void TestQtTranslations::initTestCase()
{
    QVERIFY(launcher::installQtTranslations());
}

void TestQtTranslations::standardButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("OK") << int(QMessageBox::Ok) << u"确定"_s;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << u"取消"_s;
    QTest::newRow("Yes") << int(QMessageBox::Yes) << u"是"_s;
    QTest::newRow("No") << int(QMessageBox::No) << u"否"_s;
    QTest::newRow("Close") << int(QMessageBox::Close) << u"关闭"_s;
}

void TestQtTranslations::standardButtons()
{
    QFETCH(int, button);
    QFETCH(QString, caption);
    const auto standard = QMessageBox::StandardButton(button);
    QMessageBox box(QMessageBox::Warning, u"目录"_s, u"目录源无效"_s, standard | QMessageBox::Help);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QAbstractButton *shown = box.button(standard);
    QVERIFY(shown);
    // Mnemonic marks such as "(&O)" are not part of the caption a user reads.
    QString text = shown->text();
    text.remove(u'&');
    text.remove(QRegularExpression(u"\\([A-Za-z]\\)"_s));
    QCOMPARE(text, caption);
}

QTEST_MAIN(TestQtTranslations)
#include "test_qttranslations.moc"
