// The patient search dialog, typed into as a user would, against the demo hospital data.
#include "TestSupport.h"

#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/SystemVariables.h"
#include "data/Workstation.h"
#include "search/PatientSearchForm.h"
#include "ui/ModalSeam.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace galloran;
using testsupport::TestDb;

// Printers for QString and QStringList are declared inside Qt's namespace so that
// argument-dependent lookup finds them, and a failed EXPECT_EQ then shows the text rather than raw
// bytes.
QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// The list is joined with ", " inside brackets, so an empty list prints as [].
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace
{

// Every fixture test sets the clock override to this day at 10:00, so the HN year prefixes and the
// ages the form computes do not change from run to run.
const QDate FixedToday(2024, 6, 10);

// Types text key by key. QTest::keyClicks only carries Latin-1 characters, so Thai
// letters are sent as key events with their text.
void typeInto(QWidget* w, const QString& text)
{
    // Each character is sent as a separate key, so the form sees one text change per character, as
    // it would from a user.
    for (const QChar ch : text) {
        // Characters below 0x80 go through keyClicks. Others are sent as a Key_unknown click that
        // carries the character as its text, and QLineEdit inserts that text.
        if (ch.unicode() < 0x80)
            QTest::keyClicks(w, QString(ch));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Clears the search box and types a new text.
void retype(TPatientSearchForm& form, const QString& text)
{
    // Select-all and then Delete empties the box through a key event, so an empty box is itself
    // searched before the new text is typed.
    form.SimpleSearChEdit->selectAll();
    QTest::keyClick(form.SimpleSearChEdit, Qt::Key_Delete);
    typeInto(form.SimpleSearChEdit, text);
}

// Reads the "code" column of every result row in row order, so comparing against an expected list
// also checks the order of the rows.
QStringList codes(const TPatientSearchForm& form)
{
    QStringList list;
    const MemoryTable& t = form.SimpleSearchQuery();
    for (int r = 0; r < t.rowCount(); ++r)
        list.append(t.text(r, QStringLiteral("code")));
    return list;
}

// Showing, activating and waiting for exposure lets focus checks and key clicks reach a mapped
// window. A window that is not exposed in time records a failure but does not stop the test.
void showForUser(QDialog* d)
{
    d->show();
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
}

struct Name {
    QString first;
    QString last;
};
// Looks up a patient's first and last name by HN with two single-value queries, the HN passed
// through SqlText before it is quoted. The tests look names up this way instead of writing demo
// data into their expectations.
Name nameOf(const QString& hn)
{
    const QString where = QStringLiteral(" from patient where hn=\"") + SqlText(hn) + "\"";
    return {GetSQLVariantData(QStringLiteral("select fname") + where).toString(),
            GetSQLVariantData(QStringLiteral("select lname") + where).toString()};
}

// Takes the first value of the query as an int. It is used for count(*) queries.
int countOf(const QString& sql)
{
    return GetSQLVariantData(sql).toInt();
}

int patientCount()
{
    return GetSQLVariantData(QStringLiteral("select count(*) from patient")).toInt();
}

// The suite connects once to a fresh database. Rows that one test inserts stay for the tests that
// run after it.
class PatientSearch : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestDb::freshAndConnect(); }

    // Each test starts at the fixed clock, with seven-digit HNs and no recorded messages. The
    // padding in the tests depends on HNDigitCount being 7: "123" becomes "0000123".
    void SetUp() override
    {
        SetClockOverride(QDateTime(FixedToday, QTime(10, 0)));
        session().HNDigitCount = 7;
        testsupport::clearShownMessages();
    }
    void TearDown() override
    {
        // If a queued responder was never used, the dialog the test expected never opened. This
        // fails the test before the queue is emptied for the next test.
        SetClockOverride({});
        EXPECT_FALSE(HasQueuedModalResponders()) << "a queued dialog answer was not used";
        ClearModalResponders();
    }

    // A shown dialog whose idle clock is driven by the test alone.
    std::unique_ptr<TPatientSearchForm> openForm()
    {
        auto form = std::make_unique<TPatientSearchForm>();
        // Stopping CloseTimer straight after construction keeps real seconds from adding to the
        // idle count. Tests advance the count with idleTick() instead.
        form->CloseTimer->stop();
        showForUser(form.get());
        return form;
    }
};

} // namespace

TEST_F(PatientSearch, WindowControlsAndDragging)
{
    // Choosing English first shows that constructing the form switches the keyboard layout.
    SetKeyboardLanguage(QStringLiteral("ENGLISH"));
    TPatientSearchForm form;
    EXPECT_EQ(CurrentKeyboardLayout(), QStringLiteral("0000041e"))
        << "opens with the Thai keyboard";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ค้นหาผู้ป่วย "));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Masking with WindowType_Mask compares the window type as a whole: it must be exactly Tool,
    // not merely share bits with it.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);

    // Each widget the tests use must also be reachable by its object name.
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("SimpleSearChEdit")),
              form.SimpleSearChEdit);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("LimitEdit")), form.LimitEdit);
    EXPECT_EQ(form.findChild<QTableView*>(QStringLiteral("DBGrid")), form.DBGrid);
    EXPECT_EQ(form.findChild<QTimer*>(QStringLiteral("CloseTimer")), form.CloseTimer);
    EXPECT_EQ(form.SimpleSearChEdit->text(), QString());
    EXPECT_EQ(form.LimitEdit->minimum(), 1);
    EXPECT_EQ(form.LimitEdit->maximum(), 10000);
    EXPECT_EQ(form.LimitEdit->value(), 20);
    EXPECT_EQ(form.Office97Button1->text(), QStringLiteral("ตกลง"));
    EXPECT_EQ(form.Office97Button2->text(), QStringLiteral("ปิด"));
    EXPECT_EQ(form.CloseTimer->interval(), 1000);
    // A newly built form already runs CloseTimer at one tick a second, with the idle count at zero
    // and no result open yet.
    EXPECT_TRUE(form.CloseTimer->isActive());
    EXPECT_EQ(form.idleCount(), 0);
    EXPECT_FALSE(form.resultOpen());

    QStringList labels;
    for (const QLabel* l : form.findChildren<QLabel*>())
        labels.append(l->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("ค้นหา (ชื่อ)")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Limit")));

    // Hidden columns are skipped, so the list holds exactly the captions a user sees, in column
    // order.
    const QAbstractItemModel* model = form.DBGrid->model();
    QStringList visibleCaptions;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!form.DBGrid->isColumnHidden(c))
            visibleCaptions.append(model->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(visibleCaptions,
              (QStringList{QStringLiteral("CID"), QStringLiteral("ชื่อผู้ป่วย"), QStringLiteral("HN"),
                           QStringLiteral("บิดา"), QStringLiteral("มารดา")}));

    // The timer is stopped before showing, so the idle close cannot fire while the test waits for
    // exposure.
    form.CloseTimer->stop();
    showForUser(&form);
    EXPECT_FALSE(form.StatusLabel->isVisible());
    EXPECT_TRUE(form.CIDLabel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.SimpleSearChEdit);

    // Rounded corners: the corner pixels are cut off, the edges' middles are not.
    const QRegion mask = form.mask();
    ASSERT_FALSE(mask.isEmpty());
    // Opposite corners must fall outside the mask. Points one or two pixels in from the middle of
    // an edge must stay inside.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(form.width() - 1, form.height() - 1)));
    EXPECT_TRUE(mask.contains(QPoint(form.width() / 2, 1)));
    EXPECT_TRUE(mask.contains(QPoint(2, form.height() / 2)));

    // A press on the surface (here on a label, which passes it on) drags the window.
    QWidget* surface = form.CIDLabel;
    // The press goes to the label, while the move and the release go to the form itself. The
    // window must end up moved by the mouse's global offset of (30, 40).
    const QPoint start = form.pos();
    const QPointF local(5, 5);
    const QPointF global = surface->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 40), global + QPointF(30, 40),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(30, 40),
                        global + QPointF(30, 40), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &release);
    EXPECT_EQ(form.pos(), start + QPoint(30, 40));
}

TEST_F(PatientSearch, NumbersSearchHnCandidatesOfTheLastTwentyYears)
{
    auto form = openForm();
    // The tester checks the grid's model for consistency on every change and aborts the test at
    // the first broken rule.
    QAbstractItemModelTester tester(form->DBGrid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    typeInto(form->SimpleSearChEdit, QStringLiteral("123"));
    // 2024-06-10 is 2567 in the Buddhist era: prefixes 67 down to 48.
    QString candidates = QStringLiteral("\"0000123\"");
    // The expected condition lists the padded number, then one candidate per Buddhist-era year
    // from today's two-digit year down through 19 earlier years (20 in all), and then the padded
    // number again. Each year candidate is the two-digit year followed by the number padded to
    // five digits. For "123" on 2024-06-10 the candidates run "0000123", "6700123" … "4800123",
    // "0000123".
    for (int year = 67; year >= 48; --year)
        candidates += QStringLiteral(",\"%1").arg(year) + QStringLiteral("00123\"");
    EXPECT_EQ(form->lastCondition(),
              QStringLiteral("hn in (") + candidates + QStringLiteral(",\"0000123\") "));
    // The condition is placed in the statement unchanged. Rows are ordered by first and then last
    // name, and the limit comes from LimitEdit, 20 by default.
    EXPECT_EQ(form->lastStatement(),
              QStringLiteral("select hn as code,concat(pname,\" \",fname,\"  \",lname) as "
                             "ptname,hn,fathername,mathername,admit from patient where ") +
                  form->lastCondition() + QStringLiteral(" order by fname,lname  limit 20"));
    ASSERT_EQ(codes(*form), QStringList{QStringLiteral("0000123")});
    const MemoryTable& rows = form->SimpleSearchQuery();
    const Name name = nameOf(QStringLiteral("0000123"));
    // ptname joins pname, fname and lname with one blank and then two. The prefix "นาย " is the
    // pname stored for this patient.
    EXPECT_EQ(rows.text(0, QStringLiteral("ptname")),
              QStringLiteral("นาย ") + name.first + QStringLiteral("  ") + name.last);
    EXPECT_EQ(rows.text(0, QStringLiteral("hn")), QStringLiteral("0000123"));
    EXPECT_EQ(form->currentCode(), QStringLiteral("0000123"));

    // A number as long as an HN is looked up as it is.
    retype(*form, QStringLiteral("6200300"));
    // A seven-digit number gets no year candidates and is not padded further: it appears only as
    // the first and the closing entry.
    EXPECT_EQ(form->lastCondition(), QStringLiteral("hn in (\"6200300\",\"6200300\") "));
    EXPECT_EQ(codes(*form), QStringList{QStringLiteral("6200300")});

    // The years follow "today".
    SetClockOverride(QDateTime(QDate(2025, 1, 2), QTime(8, 0)));
    // On 2025-01-02 the Buddhist year is 2568, so the candidates run from 68 down to 49.
    retype(*form, QStringLiteral("5"));
    EXPECT_TRUE(form->lastCondition().startsWith(
        QStringLiteral("hn in (\"0000005\",\"6800005\",\"6700005\",")))
        << form->lastCondition().toStdString();
    EXPECT_TRUE(form->lastCondition().endsWith(QStringLiteral(",\"4900005\",\"0000005\") ")));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST_F(PatientSearch, NamesSearchFirstAndLastNamePrefixes)
{
    const Name name = nameOf(QStringLiteral("0000123"));
    // lastPrefix is the first three letters of the last name, used for the two-word search.
    const QString lastPrefix = name.last.left(3);
    const int sameFirst =
        countOf(QStringLiteral("select count(*) from patient where fname like \"") + name.first +
                QStringLiteral("%\""));
    const int sameLast =
        countOf(QStringLiteral("select count(*) from patient where lname like \"") + name.last +
                QStringLiteral("%\""));
    // The two-word case expects exactly one row. That shows the narrowing only if the first name
    // alone matches more than one patient.
    ASSERT_GT(sameFirst, 1) << "the demo data has another patient of that first name";

    auto form = openForm();
    struct Case {
        QString typed;
        QString condition;
        int count;
    };
    // Counts are capped at 20, the default limit: 25 patients sharing a first name would give 20
    // rows. A single word matches the start of fname. A word, a blank and a second word match
    // fname and lname prefixes together.
    const Case cases[] = {
        {name.first, QStringLiteral("fname like \"") + name.first + QStringLiteral("%\""),
         qMin(sameFirst, 20)},
        {name.first + QStringLiteral(" ") + lastPrefix,
         QStringLiteral("fname like \"") + name.first + QStringLiteral("%\" and lname like \"") +
             lastPrefix + QStringLiteral("%\""),
         1},
        // A leading blank searches the last name alone.
        {QStringLiteral(" ") + name.last,
         QStringLiteral("fname like \"%\" and lname like \"") + name.last + QStringLiteral("%\""),
         qMin(sameLast, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Retyping clears the box first, so each case starts from an empty search rather than
        // adding to the previous text.
        retype(*form, c.typed);
        EXPECT_EQ(form->lastCondition(), c.condition);
        EXPECT_TRUE(codes(*form).contains(QStringLiteral("0000123")))
            << codes(*form).join(u' ').toStdString();
        EXPECT_EQ(form->SimpleSearchQuery().rowCount(), c.count);
    }
    // After the loop the table holds the rows of the last case, the leading-blank search. Each
    // ptname must therefore contain the searched last name after the two blanks that come before
    // lname.
    const MemoryTable& rows = form->SimpleSearchQuery();
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_TRUE(
            rows.text(r, QStringLiteral("ptname")).contains(QStringLiteral("  ") + name.last));

    // The limit comes from LimitEdit at the next change of the text.
    form->LimitEdit->setValue(1);
    // Setting the spin box does not search again by itself. Retyping does, and the statement then
    // ends with " limit 1".
    retype(*form, name.first);
    EXPECT_TRUE(form->lastStatement().endsWith(QStringLiteral(" limit 1")));
    EXPECT_EQ(form->SimpleSearchQuery().rowCount(), 1);
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST_F(PatientSearch, CitizenNumbersFindTheirPatientInEveryStoredForm)
{
    // Two numbers with a wrong check digit: stored in the alternative grouping it is still
    // found, with the standard dashes it is not.
    const QString badAlt = QStringLiteral("1234567890123");
    const QString badDash = QStringLiteral("1234567890125");
    // Both numbers must fail the check-digit test, or the cases would not show how a number with a
    // wrong check digit is looked up.
    ASSERT_FALSE(IsValidCitizenID(badAlt));
    ASSERT_FALSE(IsValidCitizenID(badDash));
    // The two numbers are stored in ptcardno with dashes, for two patients who already exist, in
    // the two groupings the cases compare.
    TestDb::rootSql(TestDb::defaultName(),
                    "insert into ptcardno (hn,cardtype,cardno) values "
                    "('6200510','02','12-3456-789012-3'),('6200300','02','1-2345-67890-12-5')");

    auto form = openForm();
    struct Case {
        QString typed;
        QStringList hns;
    };
    const Case cases[] = {
        {QStringLiteral("1291988909020"), {QStringLiteral("6200300")}}, // stored plain
        {QStringLiteral("1893335954808"), {QStringLiteral("6400986")}}, // 1-8933-35954-80-8
        {QStringLiteral("1999513385248"), {QStringLiteral("6201014")}}, // 19-9951-338524-8
        {QStringLiteral("3318533266636"), {QStringLiteral("0000123")}}, // 3-3185-33266-63-6
        {badAlt, {QStringLiteral("6200510")}},
        {badDash, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        retype(*form, c.typed);
        EXPECT_EQ(codes(*form), c.hns);
        // A number whose card is found gives a condition naming that single HN, with a leading
        // blank. A 13-digit number that finds no card falls back to a first-name prefix search on
        // the digits themselves.
        const QString condition =
            c.hns.isEmpty() ? QStringLiteral("fname like \"") + c.typed + QStringLiteral("%\"")
                            : QStringLiteral(" hn in (\"") + c.hns.first() + QStringLiteral("\") ");
        EXPECT_EQ(form->lastCondition(), condition);
    }
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST_F(PatientSearch, AnEmptyBoxShowsNoRow)
{
    auto form = openForm();
    // Two Thai letters match some first names. The two backspaces then remove them one at a time,
    // leaving an empty box.
    typeInto(form->SimpleSearChEdit, QStringLiteral("สม"));
    EXPECT_GT(form->SimpleSearchQuery().rowCount(), 0);
    QTest::keyClick(form->SimpleSearChEdit, Qt::Key_Backspace);
    QTest::keyClick(form->SimpleSearChEdit, Qt::Key_Backspace);
    EXPECT_EQ(form->SimpleSearChEdit->text(), QString());
    // An empty box is searched with a fixed condition that matches no demo row. The result stays
    // open but empty, and so does the grid's model.
    EXPECT_EQ(form->lastCondition(), QStringLiteral("fname = \"XXX\""));
    EXPECT_TRUE(form->resultOpen());
    EXPECT_EQ(form->SimpleSearchQuery().rowCount(), 0);
    EXPECT_EQ(form->DBGrid->model()->rowCount(), 0);
}

TEST_F(PatientSearch, HostileTextFindsNothingAndBreaksNothing)
{
    auto form = openForm();
    // Comparing the patient count before and after shows that none of the texts removed any rows.
    const int before = patientCount();
    // The texts mix quotes, backslashes, LIKE wildcards and SQL fragments. Each must be kept
    // exactly as typed, give an open result with no rows, and raise no message.
    const QString texts[] = {
        QStringLiteral("'\"\\%"),
        QStringLiteral("\\"),
        QStringLiteral("%' or '1'='1"),
        QStringLiteral("\"); delete from patient; --"),
        QStringLiteral("^^ or 1=1 -- "),
        QStringLiteral(" \\' or 1=1 #"),
        QStringLiteral("'\"\\%'\"\\%'\"\\%'"), // 13 characters: also a card number lookup
        QStringLiteral("\\\\\\\\\\\\\\\\\\\\\\\\\\"),
        QStringLiteral("12345\\'"),
    };
    // Messages are cleared after each text, so a failure names the text that raised it.
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        retype(*form, text);
        EXPECT_EQ(form->SimpleSearChEdit->text(), text);
        EXPECT_TRUE(form->resultOpen());
        EXPECT_EQ(form->SimpleSearchQuery().rowCount(), 0) << form->lastStatement().toStdString();
        EXPECT_TRUE(testsupport::shownMessages().isEmpty())
            << testsupport::shownMessages().join(u'\n').toStdString();
        testsupport::clearShownMessages();
    }
    EXPECT_EQ(patientCount(), before);

    // Quotes and backslashes typed by the user match themselves.
    TestDb::rootSql(TestDb::defaultName(), "insert into patient (hn,pname,fname,lname) values "
                                           "('9900001','นาย','ดี\\'\"\\\\เลิศ','ทด^^สอบ')");
    // Before searching, the check confirms that the insert's escapes left the stored first name
    // holding a single quote, a double quote and a backslash.
    ASSERT_EQ(nameOf(QStringLiteral("9900001")).first, QStringLiteral("ดี'\"\\เลิศ"));
    // The first search types the name's first five characters. The second adds a last-name prefix
    // containing carets; each must find only the inserted patient.
    retype(*form, QStringLiteral("ดี'\"\\"));
    EXPECT_EQ(codes(*form), QStringList{QStringLiteral("9900001")});
    retype(*form, QStringLiteral("ดี'\"\\ ทด^^"));
    EXPECT_EQ(codes(*form), QStringList{QStringLiteral("9900001")});
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST_F(PatientSearch, KeyReleaseShowsAgeBirthdayAndCard)
{
    // Clearing this patient's birthday provides a row without a date of birth for the second half
    // of the test.
    TestDb::rootSql(TestDb::defaultName(), "update patient set birthday=NULL where hn='6300433'");
    auto form = openForm();
    typeInto(form->SimpleSearChEdit, QStringLiteral("123"));
    // 0000123 was born 1986-06-12; two days short of a full year on 2024-06-10.
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("37 ปี 11 เดือน 28 วัน"));
    // The birthday is shown as day-month-Buddhist year, 1986 + 543 = 2529, followed by the card
    // number in its dashed form.
    EXPECT_EQ(form->CIDLabel->text(), QStringLiteral("12-06-2529 : 3-3185-33266-63-6"));

    // A row without a birthday leaves the labels empty and shows no error.
    const Name noBirthday = nameOf(QStringLiteral("6300433"));
    // First and last name together narrow the result to that one patient, whose row becomes
    // current and fills the labels.
    retype(*form, noBirthday.first + QStringLiteral(" ") + noBirthday.last);
    ASSERT_EQ(codes(*form), QStringList{QStringLiteral("6300433")});
    EXPECT_EQ(form->StatusLabel->text(), QString());
    EXPECT_EQ(form->CIDLabel->text(), QString());
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST(PatientAge, YearsMonthsAndDaysByBorrowing)
{
    struct Case {
        QDate birthday;
        QDate today;
        const char* text;
    };
    // The expected texts take the day from the birth month when today's day of the month is
    // smaller than the birthday's. For 1986-06-12 to 2024-06-10: days 10 - 12 + 30 (June) = 28,
    // months 6 - 6 - 1 + 12 = 11, years 2024 - 1986 - 1 = 37. For 1980-08-20: days 10 - 20 + 31
    // (August) = 21, months 6 - 8 - 1 + 12 = 9, years 43.
    const Case cases[] = {
        {QDate(1980, 8, 20), QDate(2024, 6, 10), "43 ปี 9 เดือน 21 วัน"},
        {QDate(1986, 6, 12), QDate(2024, 6, 10), "37 ปี 11 เดือน 28 วัน"}, // no month to borrow
        {QDate(2000, 2, 29), QDate(2024, 3, 1), "24 ปี 0 เดือน 1 วัน"},    // February of 2000
        {QDate(2024, 6, 10), QDate(2024, 6, 10), "0 ปี 0 เดือน 0 วัน"},
        {QDate(1990, 1, 31), QDate(2024, 12, 31), "34 ปี 11 เดือน 0 วัน"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatientAgeText(c.birthday, c.today), QString::fromUtf8(c.text))
            << c.birthday.toString(Qt::ISODate).toStdString();
}

TEST_F(PatientSearch, UpDownMoveTheRowAndEnterReturnsItsHn)
{
    const QString first = nameOf(QStringLiteral("0000123")).first;
    QString second;
    // The responder runs when GetPatientHNFromSearch opens the dialog. It plays the user, and its
    // return value is taken as the dialog's result.
    PushModalResponder([&](QDialog* d) {
        auto* form = qobject_cast<TPatientSearchForm*>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        form->CloseTimer->stop();
        showForUser(form);
        QLineEdit* edit = form->SimpleSearChEdit;
        typeInto(edit, first);
        const QStringList found = codes(*form);
        // The first name of 0000123 is shared by exactly two patients, so Down can move once and
        // then stops on the last row.
        EXPECT_EQ(found.size(), 2);
        second = found.value(1);
        EXPECT_EQ(form->currentRow(), 0);
        // With the cursor at the start of the text, Down must still move the row, and it also
        // leaves the cursor at the end of the text.
        edit->setCursorPosition(0);
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(form->currentRow(), 1);
        EXPECT_EQ(edit->cursorPosition(), edit->text().size());
        QTest::keyClick(edit, Qt::Key_Down); // stays on the last row
        EXPECT_EQ(form->currentRow(), 1);
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        EXPECT_EQ(form->currentRow(), 0);
        QTest::keyClick(edit, Qt::Key_Down);
        // Moving between rows leaves the typed text unchanged. Return then accepts with the second
        // row current, and that row's HN is what the search returns.
        EXPECT_EQ(edit->text(), first);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(form->isVisible());
        return form->result();
    });
    const QString hn = GetPatientHNFromSearch();
    EXPECT_FALSE(second.isEmpty());
    EXPECT_EQ(hn, second);
}

TEST_F(PatientSearch, ResultOfTheDialog)
{
    // A five-digit HN: its row is found by name, but the code does not have the length of an HN,
    // so Enter returns an empty string.
    TestDb::rootSql(TestDb::defaultName(), "insert into patient (hn,pname,fname,lname) values "
                                           "('12345','นาย','ทดสอบสั้น','เลขสั้น')");
    enum Close { EnterKey, EscKey, OkButton, CloseButton };
    struct Case {
        const char* name;
        QString typed;
        Close close;
        QString expected;
    };
    // Esc and the close button return an empty string even when a row is current. Enter and the OK
    // button return the current row's code.
    const Case cases[] = {
        {"enter", QStringLiteral("123"), EnterKey, QStringLiteral("0000123")},
        {"ok button", QStringLiteral("6200300"), OkButton, QStringLiteral("6200300")},
        {"esc", QStringLiteral("123"), EscKey, QString()},
        {"close button", QStringLiteral("123"), CloseButton, QString()},
        {"code of the wrong length", QStringLiteral("ทดสอบสั้น"), EnterKey, QString()},
        // No row: the typed text is taken when it has the length of an HN.
        {"typed hn without a row", QStringLiteral("6999999"), EnterKey, QStringLiteral("6999999")},
        {"nothing typed", QString(), EnterKey, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is captured by reference. The responder runs inside GetPatientHNFromSearch in
        // the same iteration, so the case is still alive when it is used.
        PushModalResponder([&c](QDialog* d) {
            auto* form = qobject_cast<TPatientSearchForm*>(d);
            EXPECT_NE(form, nullptr);
            if (!form)
                return int(QDialog::Rejected);
            form->CloseTimer->stop();
            showForUser(form);
            typeInto(form->SimpleSearChEdit, c.typed);
            switch (c.close) {
            case EnterKey:
                // The keypad Enter key is used here and Return in the previous test, so both keys
                // are shown to accept.
                QTest::keyClick(form->SimpleSearChEdit, Qt::Key_Enter);
                break;
            case EscKey:
                QTest::keyClick(form->SimpleSearChEdit, Qt::Key_Escape);
                break;
            case OkButton:
                form->Office97Button1->click();
                break;
            case CloseButton:
                form->Office97Button2->click();
                break;
            }
            EXPECT_FALSE(form->isVisible());
            return form->result();
        });
        EXPECT_EQ(GetPatientHNFromSearch(), c.expected);
    }
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST_F(PatientSearch, IdleForSixtySecondsClosesAsCancelled)
{
    const QString first = nameOf(QStringLiteral("0000123")).first; // two patients
    PushModalResponder([&first](QDialog* d) {
        auto* form = qobject_cast<TPatientSearchForm*>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        form->CloseTimer->stop();
        showForUser(form);
        typeInto(form->SimpleSearChEdit, first);
        EXPECT_EQ(form->SimpleSearchQuery().rowCount(), 2);
        // Each idleTick stands for one second of CloseTimer.
        auto idle = [form](int seconds) {
            for (int i = 0; i < seconds; ++i)
                form->idleTick();
        };

        // Fifty-nine ticks leave the dialog open. Each activity below resets the count to zero: a
        // key press, a text change, a backspace, a change of row and a mouse move over the
        // surface, each followed by 59 more ticks.
        idle(59);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->idleCount(), 59);
        QTest::keyClick(form->SimpleSearChEdit, Qt::Key_End); // a key press
        EXPECT_EQ(form->idleCount(), 0);
        idle(59);
        typeInto(form->SimpleSearChEdit, QStringLiteral(" ")); // a change of the text
        EXPECT_EQ(form->idleCount(), 0);
        idle(59);
        QTest::keyClick(form->SimpleSearChEdit, Qt::Key_Backspace);
        idle(59);
        form->DBGrid->setCurrentIndex(form->DBGrid->model()->index(1, 0)); // another row
        EXPECT_EQ(form->idleCount(), 0);
        idle(59);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5),
                         form->CIDLabel->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form->CIDLabel, &move);
        EXPECT_EQ(form->idleCount(), 0);
        EXPECT_TRUE(form->isVisible());

        // Sixty ticks from zero close the dialog with no user action.
        idle(60);
        EXPECT_FALSE(form->isVisible());
        return form->result();
    });
    // A row was current, but the idle close cancels.
    EXPECT_EQ(GetPatientHNFromSearch(), QString());
}

TEST_F(PatientSearch, DatabaseErrorIsShownAndTheDialogStaysOpen)
{
    auto form = openForm();
    typeInto(form->SimpleSearChEdit, QStringLiteral("123"));
    ASSERT_EQ(codes(*form), QStringList{QStringLiteral("0000123")});
    // With the table renamed, the search for "1234" fails in the database. The table is renamed
    // back straight after that keystroke, so only that one search fails.
    TestDb::rootSql(TestDb::defaultName(), "rename table patient to patient_away");
    typeInto(form->SimpleSearChEdit, QStringLiteral("4"));
    TestDb::rootSql(TestDb::defaultName(), "rename table patient_away to patient");
    // Exactly one message box is raised, and its text names the patient table. The dialog stays
    // open and keeps the rows found for "123".
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    EXPECT_TRUE(testsupport::shownMessages().first().contains(QStringLiteral("patient")))
        << testsupport::shownMessages().first().toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(codes(*form), QStringList{QStringLiteral("0000123")}) << "the list is kept";

    // The next change searches again.
    retype(*form, QStringLiteral("6200300"));
    EXPECT_EQ(codes(*form), QStringList{QStringLiteral("6200300")});
    // The search that succeeds raises no new message, so the count stays at one.
    EXPECT_EQ(testsupport::shownMessages().size(), 1);
}
