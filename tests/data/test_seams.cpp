/*
 * Tests the replaceable hooks that the library sends modal dialogs, messages, the clock and
 * session state through. Each test swaps one hook and checks that the program sees the substitute.
 * A queued modal responder answers before the fallback responder does. The last test swaps every
 * hook at once and checks that a single ResetSeams call restores the wiring the test program
 * installed.
 */
#include "TestSupport.h"

#include "data/Clock.h"
#include "data/DateTimeFormat.h"
#include "data/Session.h"
#include "data/Notify.h"
#include "data/Seams.h"
#include "ui/ModalSeam.h"

#include <QDialog>
#include <gtest/gtest.h>

using namespace galloran;

TEST(Seams, QueuedResponderAnswersBeforeFallback)
{
    QDialog d;
    // The queued responder answers the next ExecModal call and is used up by it, so the queue is
    // empty afterwards.
    PushModalResponder([](QDialog*) { return int(QDialog::Accepted); });
    EXPECT_EQ(ExecModal(&d), QDialog::Accepted);
    EXPECT_FALSE(HasQueuedModalResponders());
}

TEST(Seams, ShowMessageReachesMessageBoxAndIsRecorded)
{
    // The recorded list lasts from one test to the next, so it is cleared first to make the size
    // check exact.
    testsupport::clearShownMessages();
    ShowMessage(QStringLiteral("กรุณาปิดโปรแกรมแล้วเปิดใช้งานใหม่ !!"));
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    EXPECT_EQ(testsupport::shownMessages().first(),
              QStringLiteral("กรุณาปิดโปรแกรมแล้วเปิดใช้งานใหม่ !!"));
}

TEST(Seams, ClockOverride)
{
    SetClockOverride(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    EXPECT_EQ(Today(), QDate(2026, 3, 5));
    // An empty QDateTime clears the override.
    SetClockOverride({});
    // The real clock again: the system's date (read on both sides, for a run at midnight).
    const QDate before = QDate::currentDate();
    const QDate today = Today();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(today == before || today == after) << today.toString().toStdString();
}

TEST(Seams, OneResetBringsEverySeamBackToTheProgramsWiring)
{
    // Replace every seam this library holds, as different tests do.
    SetClockOverride(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    QStringList recorded;
    SetMessageHandler([&recorded](MessageKind, const QString& text) { recorded << text; });
    PushModalResponder([](QDialog*) { return int(QDialog::Accepted); });
    SetFallbackModalResponder([](QDialog*) { return int(QDialog::Accepted); });
    const QString loginBefore = session().LoginName;
    const QString dateBefore = FormatDateTimeEx(QStringLiteral("d mmmm yyyy"), QDateTime(QDate(2026, 3, 5), QTime()));
    session().LoginName = QStringLiteral("someone-else");
    session().HNDigitCount = 9;
    setDateTimeSettings(DateTimeSettings::english());
    // This confirms that the English settings really change the output; otherwise the restore
    // check after ResetSeams would pass without proving anything.
    ASSERT_NE(FormatDateTimeEx(QStringLiteral("d mmmm yyyy"), QDateTime(QDate(2026, 3, 5), QTime())), dateBefore);

    ResetSeams();

    EXPECT_EQ(session().LoginName, loginBefore);
    // The reset sets the digit count to 7 itself, not to whatever value the session held before
    // the test changed it to 9.
    EXPECT_EQ(session().HNDigitCount, 7);
    EXPECT_EQ(FormatDateTimeEx(QStringLiteral("d mmmm yyyy"), QDateTime(QDate(2026, 3, 5), QTime())), dateBefore);

    EXPECT_EQ(Today(), QDate::currentDate());
    EXPECT_FALSE(HasQueuedModalResponders());
    // Messages and dialogs reach the test program's own fallback again, which records
    // the text and rejects any dialog that is not a message box.
    testsupport::clearShownMessages();
    ShowMessage(QStringLiteral("หลังการคืนค่า"));
    // The reset replaced the handler installed above, so nothing reaches the captured list.
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_EQ(testsupport::shownMessages(), QStringList{QStringLiteral("หลังการคืนค่า")});
}
