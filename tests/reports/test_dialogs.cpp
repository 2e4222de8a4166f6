// The input dialogs, answered through the modal seam as a user would answer them.
#include "TestSupport.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/ModalSeam.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

// Looks a child widget up by object name. When none is found, the failure message names it and the
// null pointer goes back to the caller.
template <typename T> T* child(QDialog* d, const char* name)
{
    T* w = d->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Shows the dialog as exec() would, so that keys and the default button work.
void showForUser(QDialog* d)
{
    d->show();
    d->activateWindow();
    // qWaitForWindowExposed returns false if the window is not exposed in time, which fails the
    // test before any keys are sent.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
}

class Dialogs : public ::testing::Test
{
protected:
    // Each test installs the report dialogs and fixes the clock at 2024-03-15 09:30. The date
    // dialogs below are given Today() minus 30 days, which lands on 2024-02-14 because 2024 has a
    // 29 February.
    void SetUp() override
    {
        InstallReportDialogs();
        SetClockOverride(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    }
    void TearDown() override
    {
        SetClockOverride({});
        // A queued answer that was never taken means the expected dialog did not open, so TearDown
        // fails the test.
        EXPECT_FALSE(HasQueuedModalResponders()) << "a queued dialog answer was not used";
        ClearModalResponders();
    }
};

} // namespace

// With OK pressed on an empty list, PickOne gives an engaged optional holding an empty text. An
// answer with nothing picked therefore stays distinct from a cancel, which gives nullopt.
TEST_F(Dialogs, PickOneWithEmptyListAnswersTheEmptyText)
{
    PushModalResponder([](QDialog* d) {
        EXPECT_STREQ(d->metaObject()->className(), "galloran::TPickupDialog");
        EXPECT_EQ(d->windowTitle(), QStringLiteral("กรุณาเลือกรายการ"));
        EXPECT_EQ(child<QComboBox>(d, "dxPickEdit1")->count(), 0);
        showForUser(d);
        child<QPushButton>(d, "Button1")->click();
        // The responder returns the result the button click set, as exec() would have returned it.
        return d->result();
    });
    const auto answer = PickOne({});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, QString());
}

TEST_F(Dialogs, PickOneEnterAnswersWithTheDefaultOkButton)
{
    const QStringList meals{QStringLiteral("เช้า"), QStringLiteral("กลางวัน"), QStringLiteral("เย็น")};
    PushModalResponder([&](QDialog* d) {
        auto* combo = child<QComboBox>(d, "dxPickEdit1");
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentText(), QString()) << "nothing is picked before the user picks";
        EXPECT_TRUE(child<QPushButton>(d, "Button1")->isDefault());
        showForUser(d);
        combo->setCurrentIndex(1);
        // Return pressed on the dialog triggers the default button Button1, which accepts with the
        // combo's current text, the item at index 1.
        QTest::keyClick(d, Qt::Key_Return);
        return d->result();
    });
    EXPECT_EQ(PickOne(meals), std::optional<QString>(QStringLiteral("กลางวัน")));
}

TEST_F(Dialogs, PickOneAcceptsTypedTextOutsideTheListAndEnterInTheBoxConfirms)
{
    // "ALL" is never offered; the user types it, and Enter typed into the box confirms.
    PushModalResponder([](QDialog* d) {
        auto* combo = child<QComboBox>(d, "dxPickEdit1");
        showForUser(d);
        combo->setFocus();
        // The combo is editable (it has a line edit), and the typed text becomes the answer
        // although no item holds it.
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("ALL"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(combo->count(), 2) << "typed text must not be added to the list";
        return d->result();
    });
    EXPECT_EQ(PickOne({QStringLiteral("สามัญ"), QStringLiteral("พิเศษ")}),
              std::optional<QString>(QStringLiteral("ALL")));
}

TEST_F(Dialogs, PickOneCancelOrEscapeGivesNothing)
{
    PushModalResponder([](QDialog* d) {
        showForUser(d);
        child<QComboBox>(d, "dxPickEdit1")->setCurrentIndex(0);
        // Cancel is pressed while an item is picked, and the answer is still nullopt.
        child<QPushButton>(d, "Button2")->click();
        return d->result();
    });
    EXPECT_EQ(PickOne({QStringLiteral("a")}), std::nullopt);

    PushModalResponder([](QDialog* d) {
        showForUser(d);
        // Escape rejects the dialog, as it does for any QDialog.
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    EXPECT_EQ(PickOne({QStringLiteral("a")}), std::nullopt);
}

// GetPickupList fills the combo with the first column of each row, in the query's order. It
// returns a plain text: the picked item on OK, an empty text on cancel.
TEST_F(Dialogs, GetPickupListShowsThePickOneDialogWithTheFirstColumn)
{
    // The query needs a live connection even though the SELECT reads no table.
    testsupport::TestDb::freshAndConnect();
    const QString sql =
        QStringLiteral("select \"ข้าวต้ม\" as name, 1 as x union all select \"ข้าวสวย\", 2");

    PushModalResponder([](QDialog* d) {
        auto* combo = child<QComboBox>(d, "dxPickEdit1");
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("ข้าวต้ม"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("ข้าวสวย"));
        combo->setCurrentIndex(1);
        child<QPushButton>(d, "Button1")->click();
        return d->result();
    });
    EXPECT_EQ(GetPickupList(sql), QStringLiteral("ข้าวสวย"));

    PushModalResponder([](QDialog* d) {
        child<QComboBox>(d, "dxPickEdit1")->setCurrentIndex(0);
        child<QPushButton>(d, "Button2")->click();
        return d->result();
    });
    EXPECT_EQ(GetPickupList(sql), QString());
}

TEST_F(Dialogs, DateRangeReturnsBothDatesOnOkAndNothingOnCancel)
{
    PushModalResponder([](QDialog* d) {
        // The date-range dialog opens on the two dates it is given: Today() minus 30 days and
        // Today().
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Choose Date"));
        // No border icons: the user can only end it with its buttons.
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(d->windowFlags() & Qt::WindowSystemMenuHint);
        EXPECT_TRUE(d->windowFlags() & Qt::CustomizeWindowHint);
        EXPECT_EQ(d->palette().color(QPalette::Window), QColor(234, 233, 215));
        auto* first = child<QDateEdit>(d, "dxDateEdit1");
        auto* second = child<QDateEdit>(d, "dxDateEdit2");
        EXPECT_EQ(first->date(), QDate(2024, 2, 14));
        EXPECT_EQ(second->date(), QDate(2024, 3, 15));
        showForUser(d);
        first->setDate(QDate(2024, 1, 1));
        second->setDate(QDate(2024, 1, 31));
        // SeSkinButton1 accepts, and the pair holds the edited dates. SeSkinButton2 further down
        // rejects and gives nullopt.
        child<QPushButton>(d, "SeSkinButton1")->click();
        return d->result();
    });
    const auto range = AskDateRange(Today().addDays(-30), Today());
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, QDate(2024, 1, 1));
    EXPECT_EQ(range->second, QDate(2024, 1, 31));

    PushModalResponder([](QDialog* d) {
        child<QPushButton>(d, "SeSkinButton2")->click();
        return d->result();
    });
    EXPECT_EQ(AskDateRange(Today().addDays(-30), Today()), std::nullopt);
}

TEST_F(Dialogs, DateTimeRangeJoinsEachDayWithItsTime)
{
    PushModalResponder([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Choose datetime range"));
        // Both time editors start at midnight. The result joins each date editor with the time
        // editor beside it, for example 2024-02-14 with 06:00.
        EXPECT_EQ(child<QTimeEdit>(d, "cxTimeEdit1")->time(), QTime(0, 0, 0));
        EXPECT_EQ(child<QTimeEdit>(d, "cxTimeEdit2")->time(), QTime(0, 0, 0));
        EXPECT_EQ(child<QDateEdit>(d, "cxDateEdit1")->date(), QDate(2024, 2, 14));
        showForUser(d);
        child<QTimeEdit>(d, "cxTimeEdit1")->setTime(QTime(6, 0, 0));
        child<QDateEdit>(d, "cxDateEdit2")->setDate(QDate(2024, 3, 16));
        child<QTimeEdit>(d, "cxTimeEdit2")->setTime(QTime(23, 59, 59));
        child<QPushButton>(d, "cxButton1")->click();
        return d->result();
    });
    const auto range = AskDateTimeRange(Today().addDays(-30), Today());
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, QDateTime(QDate(2024, 2, 14), QTime(6, 0, 0)));
    EXPECT_EQ(range->second, QDateTime(QDate(2024, 3, 16), QTime(23, 59, 59)));

    PushModalResponder([](QDialog* d) {
        child<QPushButton>(d, "cxButton2")->click();
        return d->result();
    });
    EXPECT_EQ(AskDateTimeRange(Today().addDays(-30), Today()), std::nullopt);
}

TEST_F(Dialogs, MultipleListReportsCheckedItemsHoweverItIsClosed)
{
    const QStringList wards{QStringLiteral("อายุรกรรมชาย"), QStringLiteral("ศัลยกรรมหญิง"),
                            QStringLiteral("กุมารเวช"), QStringLiteral("ICU")};
    // Every opening must start with no row ticked, so the second dialog does not keep the first
    // one's ticks.
    auto tick = [](QDialog* d, std::initializer_list<int> rows) {
        auto* list = child<QListWidget>(d, "ListBox");
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
        for (int r : rows)
            list->item(r)->setCheckState(Qt::Checked);
    };

    // Closed with the window's close box.
    PushModalResponder([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Multiple list"));
        showForUser(d);
        tick(d, {3, 0});
        // close() returns true here. The result is not Accepted, yet AskMultiple still gives the
        // ticked rows in list order: rows 3 and 0 come back as wards[0] then wards[3].
        EXPECT_TRUE(d->close());
        EXPECT_NE(d->result(), QDialog::Accepted);
        return d->result();
    });
    EXPECT_EQ(AskMultiple(wards), (QStringList{wards[0], wards[3]}));

    // Its OK button only closes: the result is not OK, the ticks still count.
    PushModalResponder([&](QDialog* d) {
        showForUser(d);
        tick(d, {2});
        child<QPushButton>(d, "cxButton1")->click();
        // cxButton1 hides the dialog without accepting it, and the ticked row is still reported.
        EXPECT_FALSE(d->isVisible());
        EXPECT_NE(d->result(), QDialog::Accepted);
        return d->result();
    });
    EXPECT_EQ(AskMultiple(wards), (QStringList{wards[2]}));
}
