/*
 * Checks that setUpProgram sets up the application before any test slot runs: message-box standard
 * buttons carry the expected localized texts, the application name is set, and closing the last
 * window does not end the program.
 */
#include "app/gui/programsetup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestProgramSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpProgram(*qApp); }

    void standardButtonsAreChinese_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << int(QMessageBox::Ok) << u"确定"_s;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << u"取消"_s;
        // Yes and No keep their &Y and &N mnemonics after the localized text, so the expected
        // strings include them.
        QTest::newRow("Yes") << int(QMessageBox::Yes) << u"是(&Y)"_s;
        QTest::newRow("No") << int(QMessageBox::No) << u"否(&N)"_s;
    }
    void standardButtonsAreChinese() {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Information, u"Velmora"_s, u"服务器正忙，连接失败，请重新启动软件。"_s,
                        QMessageBox::StandardButton(button));
        QAbstractButton* shown = box.button(QMessageBox::StandardButton(button));
        QVERIFY(shown);
        QCOMPARE(shown->text(), text);
    }

    void programSettings() {
        QCOMPARE(QApplication::applicationName(), u"Velmora"_s);
        // Closing the last window must not quit, so the program decides for itself when to exit.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
    }
};

QTEST_MAIN(TestProgramSetup)
#include "tst_programsetup.moc"
