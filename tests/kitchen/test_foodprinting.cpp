// The three print buttons: values handed to the print, captured through the print seam.
#include "KitchenFixture.h"

#include "kitchen/core/KitchenError.h"
#include "data/QueryHelpers.h"
#include "kitchen/BoardTab.h"
#include "kitchen/FoodPrinting.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/LookupComboBox.h"
#include "ui/ModalSeam.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>

using namespace galloran;

namespace
{

// Answers the next pick list: a text typed into its box and OK, or Cancel (nullopt).
void answerPick(std::optional<QString> answer, QStringList* offered = nullptr)
{
    // The responder is queued and answers the next modal dialog that opens. Several answerPick
    // calls made before one click line up with that click's pick lists in order: the first queued
    // answers the first list.
    PushModalResponder([answer, offered](QDialog* d) {
        auto* box = d->findChild<QComboBox*>(QStringLiteral("dxPickEdit1"));
        EXPECT_NE(box, nullptr);
        // Copies every item the list offers before answering, so a test can check the choices, as
        // WholeWardStickers does with the three meals.
        if (offered && box) {
            for (int i = 0; i < box->count(); ++i)
                offered->append(box->itemText(i));
        }
        // A nullopt answer cancels the list and leaves its text untouched.
        if (!answer)
            return int(QDialog::Rejected);
        // The answer is typed as edit text rather than picked by index, so a text that is not
        // among the items reaches the code as typed.
        box->setEditText(*answer);
        return int(QDialog::Accepted);
    });
}

// What the print interceptor last received. prints only grows, so a test can tell a button that
// stopped before printing (prints unchanged) from one that printed.
struct Captured {
    QString name;
    QStringList values;
    int prints = 0;
};

} // namespace

class FoodPrinting : public kitchentest::KitchenFixture
{
protected:
    // Order matters: the report dialogs and settings are in place before the window starts, the
    // interceptor needs the board to exist, and the date is set last so every test starts on
    // weekday "3".
    void SetUp() override
    {
        KitchenFixture::SetUp();
        InstallReportDialogs();
        writeSettings();
        window = startWindow();
        board = window->board();
        // The interceptor records the call and returns true. The one it replaces is kept in
        // previous so TearDown can put it back.
        previous = SetPrintInterceptor([this](const QString& name, const QStringList& values) {
            captured.name = name;
            captured.values = values;
            ++captured.prints;
            return true;
        });
        board->date_select->setDate(QDate(2024, 6, 12)); // a Wednesday: "3"
    }
    void TearDown() override
    {
        SetPrintInterceptor(previous);
        KitchenFixture::TearDown();
    }
    // Builds the expected ten-slot value list: the given leading values, blanks up to ten slots,
    // and slot 5 always set to the board's date. For example, values({"2","3","01","2"}) gives 2,
    // 3, 01, 2, "", 2024-06-12, then four blanks.
    static QStringList values(std::initializer_list<QString> first)
    {
        QStringList v(first);
        while (v.size() < 10)
            v << QString();
        v[5] = QStringLiteral("2024-06-12"); // the date chosen on the board
        return v;
    }
    Tstart_f* window = nullptr;
    BoardTab* board = nullptr;
    Captured captured;
    PrintInterceptor previous;
};

// The meal list is answered with its second item and its offered items are recorded, then the
// bed-type list is answered. Expected slots: meal "2", weekday "3", ward "01", bed type "2".
TEST_F(FoodPrinting, WholeWardStickers)
{
    QStringList meals;
    answerPick(QStringLiteral("กลางวัน"), &meals);
    answerPick(QStringLiteral("เตียงพิเศษ"));
    cxButton1Click(*board);
    EXPECT_EQ(meals, (QStringList{"เช้า", "กลางวัน", "เย็น"}));
    EXPECT_EQ(captured.name, QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan"));
    EXPECT_EQ(captured.values, values({"2", "3", "01", "2"}));
}

// Cancelling both lists gives an empty meal and "%" for the bed type. Typing ALL keeps ALL as the
// meal but still turns the bed type into "%". Each click prints, so there are two prints.
TEST_F(FoodPrinting, CancelledPickListsAndTypedAll)
{
    answerPick(std::nullopt);
    answerPick(std::nullopt);
    cxButton1Click(*board);
    EXPECT_EQ(captured.values, values({"", "3", "01", "%"}));

    answerPick(QStringLiteral("ALL"));
    answerPick(QStringLiteral("ALL"));
    cxButton1Click(*board);
    EXPECT_EQ(captured.values, values({"ALL", "3", "01", "%"}));
    EXPECT_EQ(captured.prints, 2);
}

// A ward whose own name is ALL must not be taken as the all-wards answer, so slot 2 stays empty.
// The ward table is read again into ward_cds and the board reloads its list before row 1 is
// selected.
TEST_F(FoodPrinting, WardNamedAllOnTheBoardPassesEmptyWard)
{
    sql("update ward set name = 'ALL' where ward = '02';");
    GetSQLData(QStringLiteral("select * from ward"), window->data().ward_cds);
    board->wardListReloaded();
    board->ward_select->selectRow(1);
    answerPick(QStringLiteral("เช้า"));
    answerPick(std::nullopt);
    cxButton1Click(*board);
    EXPECT_EQ(captured.values.at(2), QString());
}

// With check_id set to Y on every row, slot 3 is "\"1\"" and the grid's current row ends on the
// last row.
TEST_F(FoodPrinting, SelectedStickersListTheTickedAdmissions)
{
    MemoryTable& rows = window->data().ipt_show_cds;
    const int tick = rows.columnIndex(QStringLiteral("check_id"));
    for (int r = 0; r < rows.rowCount(); ++r)
        rows.setValue(r, tick, QStringLiteral("Y"));
    answerPick(QStringLiteral("เช้า"));
    cxButton4Click(*board);
    EXPECT_EQ(captured.name, QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan-รายคน"));
    EXPECT_EQ(captured.values, values({"1", "3", "01", "\"1\""}));
    EXPECT_EQ(board->cxGrid1->currentRow(), rows.rowCount() - 1);

    // After check_id is set to N on rows 1 and 4, slot 3 holds "1" followed by exactly those two
    // rows' AN values, each in double quotes and joined by commas.
    rows.setValue(1, tick, QStringLiteral("N"));
    rows.setValue(4, tick, QStringLiteral("N"));
    answerPick(QStringLiteral("เช้า"));
    cxButton4Click(*board);
    const QString an2 = rows.text(1, QStringLiteral("an"));
    const QString an5 = rows.text(4, QStringLiteral("an"));
    EXPECT_EQ(captured.values.at(3), QStringLiteral("\"1\",\"%1\",\"%2\"").arg(an2, an5));
}

// The food list asks three questions: ward, meal, then bed type. The chosen ward "03" fills both
// slot 0 and slot 3, the meal slot is "3", the weekday "3" and the bed type "1".
TEST_F(FoodPrinting, FoodListAndUnknownNames)
{
    answerPick(QStringLiteral("หอผู้ป่วยศัลยกรรม"));
    answerPick(QStringLiteral("เย็น"));
    answerPick(QStringLiteral("เตียงสามัญ"));
    cxButton2Click(*board);
    EXPECT_EQ(captured.name, QStringLiteral("IPD-Nutrition-List-Summary-1-korvan"));
    EXPECT_EQ(captured.values, values({"03", "3", "3", "03", "1"}));

    // A typed ward name that matches no ward stops the button: nothing is printed.
    answerPick(QStringLiteral("หอที่ไม่มี\" or \"1\"=\"1"));
    // Quotes and an or-clause in the typed text still match no ward. The click throws KitchenError
    // and prints stays 1, so nothing reached the interceptor.
    EXPECT_THROW(cxButton2Click(*board), KitchenError);
    EXPECT_EQ(captured.prints, 1);
    // The same for an unknown meal and bed type.
    answerPick(QStringLiteral("มื้อพิเศษ"));
    EXPECT_THROW(cxButton1Click(*board), KitchenError);
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("เตียง'ทอง"));
    EXPECT_THROW(cxButton1Click(*board), KitchenError);
    EXPECT_EQ(captured.prints, 1);
    // Clears any answers still queued so they cannot answer dialogs in a later test.
    ClearModalResponders();
}

TEST_F(FoodPrinting, ChangedDateChangesWeekday)
{
    // Weekdays run from Monday "1" to Sunday "7": 2024-06-10 gives "1", 2024-06-15 gives "6" and
    // 2024-06-16 gives "7".
    const struct {
        QDate date;
        const char* wd;
    } cases[] = {{QDate(2024, 6, 16), "7"}, {QDate(2024, 6, 10), "1"}, {QDate(2024, 6, 15), "6"}};
    for (const auto& c : cases) {
        board->date_select->setDate(c.date);
        answerPick(QStringLiteral("ALL"));
        answerPick(QStringLiteral("ALL"));
        cxButton1Click(*board);
        EXPECT_EQ(captured.values.at(1), QString::fromLatin1(c.wd));
    }
    // The print's weekday is not stored in the board's time_week.
    EXPECT_NE(window->data().time_week, QStringLiteral("6"));
}

TEST_F(FoodPrinting, PickListsSayWhatTheyAskAndEnterTakesTheCompletedEntry)
{
    // The person types the start of each answer and presses Enter once.
    QStringList headers;
    // The responder shows the dialog, types only a prefix and presses Enter, then returns the
    // dialog's own result. The list is accepted only if Enter takes the completed entry.
    const auto typeAndEnter = [&headers](const QString& prefix) {
        PushModalResponder([&headers, prefix](QDialog* d) {
            headers << d->findChild<QLabel*>(QStringLiteral("JvNavPanelHeader1"))->text();
            d->show();
            auto* box = d->findChild<QComboBox*>(QStringLiteral("dxPickEdit1"));
            box->setFocus();
            kitchentest::typeText(box->lineEdit(), prefix);
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            return d->result();
        });
    };
    typeAndEnter(QStringLiteral("หอผู้ป่วยศัลย"));
    typeAndEnter(QStringLiteral("กลาง"));
    typeAndEnter(QStringLiteral("เตียงพิ"));
    // The button is clicked with the mouse, not through cxButton2Click, so the click goes through
    // its signal like a real one. The prefixes must complete to ward "03", meal "2" and bed type
    // "2", and no message may appear.
    QTest::mouseClick(board->cxButton2, Qt::LeftButton);
    EXPECT_EQ(headers,
              (QStringList{" เลือกรายการ หอผู้ป่วย", " เลือกรายการ มื้ออาหาร", " เลือกรายการ ประเภทเตียง"}));
    EXPECT_EQ(captured.values, values({"03", "2", "3", "03", "2"}));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
}

// The zero-delay timer fires inside the load that selecting ward 03 starts. That click must be
// dropped: the cursor then is WaitCursor, nothing prints, and both queued answers stay unused.
TEST_F(FoodPrinting, APrintClickedWhileAWardLoadsIsDroppedNotRunInsideTheLoad)
{
    // Answers for a print that must not happen.
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("ALL"));
    bool clicked = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // The click arrives through the message pump of the load's first statement.
    QTimer::singleShot(0, [&] {
        clicked = true;
        cursor = window->cursor().shape();
        QTest::mouseClick(board->cxButton1, Qt::LeftButton);
    });
    board->ward_select->selectRow(board->ward_select->findData(QStringLiteral("03")));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(captured.prints, 0);
    // The queued answers are still there, so the dropped click never opened a pick list.
    EXPECT_TRUE(HasQueuedModalResponders());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

    // Once the load has ended the same click prints the ward that is shown.
    QTest::mouseClick(board->cxButton1, Qt::LeftButton);
    EXPECT_EQ(captured.prints, 1);
    EXPECT_EQ(captured.values.at(2), QStringLiteral("03"));
}
