// Errors end where Qt calls the program's code: in the handler, with the standard error
// box, never inside Qt's signal or event code.
#include "KitchenFixture.h"

#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/BoardTab.h"
#include "reports/ReportPrint.h"
#include "reports/ReportPrintForm.h"
#include "reports/engine/ReportError.h"
#include "ui/Handler.h"
#include "ui/LookupComboBox.h"

#include <QLabel>
#include <QPushButton>

using namespace galloran;
using namespace kitchentest;

// Each case throws a different kind of value. RunHandler must return false, skip the rest of the
// handler and show exactly one message with the case's opening and inner text. Database errors get
// a heading and a remedy around the server's text. Report and standard errors show their own text.
// Any other thrown value gets a generic text with a remedy.
TEST(Handlers, AnErrorEndsTheHandlerInTheErrorBoxWithItsText)
{
    // The box speaks Thai: a database error gets a heading and what to do around the
    // server's message; the program's own texts are shown as they are.
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString starts;
        QString has;
    } cases[] = {
        {"database", [] { throw DbError(QStringLiteral("Table 'hos.ipt' doesn't exist")); },
         QStringLiteral("คำสั่งฐานข้อมูลไม่สำเร็จ\n"),
         QStringLiteral("\nข้อความจากฐานข้อมูล: Table 'hos.ipt' doesn't exist\nวิธีแก้: ")},
        {"rights",
         [] {
             // A denied-rights message gets its own heading, unlike other database errors.
             throw DbError(QStringLiteral(
                 "SELECT command denied to user 'kitchen'@'localhost' for table 'ipt'"));
         },
         QStringLiteral("ผู้ใช้ฐานข้อมูลไม่มีสิทธิ์ทำคำสั่งนี้\n"),
         QStringLiteral("SELECT command denied to user 'kitchen'@'localhost' for table 'ipt'")},
        {"report", [] { throw ReportError(QStringLiteral("Layout \"x\": layout too large")); },
         QStringLiteral("Layout \"x\": layout too large"), QString()},
        {"standard", [] { throw std::runtime_error("bad_alloc"); }, QStringLiteral("bad_alloc"),
         QString()},
        {"anything else", [] { throw 42; }, QStringLiteral("เกิดข้อผิดพลาดที่ไม่ทราบสาเหตุ"),
         QStringLiteral("วิธีแก้: ")},
        {"empty text", [] { throw DbError(QString()); },
         QStringLiteral("การทำงานไม่สำเร็จ และไม่มีข้อความบอกสาเหตุ\n"),
         QStringLiteral("กด F1 แล้วกดปุ่ม \"ตั้งค่าเชื่อมต่อ\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so the size check counts only this case's message.
        testsupport::clearShownMessages();
        bool after = false;
        EXPECT_FALSE(RunHandler([&] {
            c.fail();
            after = true;
        }));
        EXPECT_FALSE(after);
        ASSERT_EQ(testsupport::shownMessages().size(), 1);
        const QString shown = testsupport::shownMessages().first();
        EXPECT_TRUE(shown.startsWith(c.starts)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.has)) << shown.toStdString();
    }
}

TEST(Handlers, AConnectedHandlersErrorDoesNotReachTheCaller)
{
    QPushButton button;
    int runs = 0;
    // Handler wraps the lambda so the throw is caught inside the slot. click() returns normally,
    // and the connection stays in place for a second click.
    QObject::connect(&button, &QPushButton::clicked, &button, Handler([&runs] {
        ++runs;
        throw DbError(QStringLiteral("Lost connection to server during query"));
    }));
    testsupport::clearShownMessages();
    EXPECT_NO_THROW(button.click());
    EXPECT_NO_THROW(button.click()); // the button keeps working
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(testsupport::shownMessages().size(), 2);
    for (const QString& shown : testsupport::shownMessages())
        EXPECT_TRUE(shown.contains(QStringLiteral("Lost connection to server during query")))
            << shown.toStdString();
}

TEST(Handlers, WithoutADataModuleEveryHelperSaysNoDatabaseConnection)
{
    // Precondition: no data module instance exists in this test.
    ASSERT_EQ(TDSDM::instance(), nullptr);
    const QString expected = QStringLiteral("No database connection");
    // Each helper must throw DbError with exactly the expected text. A helper that returns
    // normally fails the case.
    const std::pair<const char*, std::function<void()>> helpers[] = {
        {"a query",
         [] {
             MemoryTable t;
             GetSQLData(QStringLiteral("select 1"), t);
         }},
        {"a field lookup",
         [] {
             LookupFieldValue(QStringLiteral("ward"), QStringLiteral("1"), QStringLiteral("name"),
                              QStringLiteral("ward"));
         }},
        {"a report's declarations", [] { TReportPrintForm().PrepareReport(QStringLiteral("x")); }},
        {"a report's working files",
         [] { SaveTemplateToTempFiles(QStringLiteral("x"), GetTempDir()); }},
    };
    for (const auto& [name, run] : helpers) {
        SCOPED_TRACE(name);
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
}

class BoardHandlers : public KitchenFixture
{
};

TEST_F(BoardHandlers, AWardThatCannotLoadShowsTheServersTextAndKeepsTheShownWard)
{
    writeSettings();
    startWindow();
    BoardTab* board = m_window->board();
    const QString shownWard = board->ward_select->currentText();
    const QString shownTotal = board->value_all->text();
    const int shownRows = m_window->data().ipt_show_cds.rowCount();
    ASSERT_GT(shownRows, 0);

    // With ipt renamed, loading a ward fails on the server.
    sql(QStringLiteral("rename table ipt to ipt_gone"));
    testsupport::clearShownMessages();
    // The user picks another ward in the box: the handler runs inside the box's signal.
    const int other = board->ward_select->currentIndex() == 1 ? 2 : 1;
    EXPECT_NO_THROW(board->ward_select->setCurrentIndex(other));
    // The table is renamed back before the assertions, so a failed ASSERT cannot leave it missing
    // for later tests.
    sql(QStringLiteral("rename table ipt_gone to ipt"));

    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    // The server's text names the test database, hence dbName() in the expected message.
    EXPECT_TRUE(testsupport::shownMessages().first().contains(
        QStringLiteral("ข้อความจากฐานข้อมูล: Table '%1.ipt' doesn't exist\n").arg(dbName())))
        << testsupport::shownMessages().first().toStdString();
    // The screen still shows the ward the board lists, with its counts.
    EXPECT_EQ(board->ward_select->currentText(), shownWard);
    // The failed load left the shown total and the rows of ipt_show_cds as they were before.
    EXPECT_EQ(board->value_all->text(), shownTotal);
    EXPECT_EQ(m_window->data().ipt_show_cds.rowCount(), shownRows);
}
