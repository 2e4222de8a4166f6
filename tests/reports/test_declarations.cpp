// Report parameter declarations: parsing the declaration text, and the preparation
// that reads it from the report template row.
#include "TestSupport.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "reports/ReportPrintForm.h"
#include "reports/dialogs/GetDateRangeInput.h"
#include "ui/ModalSeam.h"

#include <QDateEdit>
#include <gtest/gtest.h>
#include <optional>

using namespace galloran;

namespace
{

// One row of the declaration table: the sqlparam text as it is stored, the list of parameters it
// must give (each stored "^" appears as ":"), and whether it makes the date-range question open.
// The same rows drive ParseTable directly and, stored as template rows named "decl-<name>", the
// PrepareReport test.
struct DeclarationCase {
    const char* name;
    std::optional<QString> sqlparam; // nullopt: NULL in the database
    QStringList params;
    bool asksDates;
};

// Stored entries have the form name^position^default. From and To carry a default shaped
// yyyy-MM-dd; Ward and Meal do not.
const QString Ward = QStringLiteral("Ward^120-5^%");
const QString Meal = QStringLiteral("Meal^140-3^1");
const QString From = QStringLiteral("From^10-10^2024-01-01");
const QString To = QStringLiteral("To^30-10^2024-01-31");

const std::vector<DeclarationCase>& cases()
{
    // Read together, these rows show the question is asked when the first and second stored
    // entries both have a date-shaped default. One date alone, a date in another shape, a date
    // with a time, or dates pushed to the second and third places give no question. A single blank
    // entry is left out of the list, while an empty entry between two ":" stays as "".
    static const std::vector<DeclarationCase> all = {
        {"empty", QString(""), {}, false},
        {"null", std::nullopt, {}, false},
        {"two_entries", Ward + ":" + Meal, {"Ward:120-5:%", "Meal:140-3:1"}, false},
        {"date_slots_1_and_2",
         From + ":" + To + ":" + Ward,
         {"From:10-10:2024-01-01", "To:30-10:2024-01-31", "Ward:120-5:%"},
         true},
        {"only_slot_1_date", From + ":" + Ward, {"From:10-10:2024-01-01", "Ward:120-5:%"}, false},
        {"only_slot_2_date", Ward + ":" + To, {"Ward:120-5:%", "To:30-10:2024-01-31"}, false},
        // Slot 1 missing (a single blank): the two dates are the first two list entries
        // but sit in slots 2 and 3, so no date question.
        {"slot_1_missing",
         " :" + From + ":" + To,
         {"From:10-10:2024-01-01", "To:30-10:2024-01-31"},
         false},
        {"other_date_shape",
         "From^10-10^31/01/2024:" + To,
         {"From:10-10:31/01/2024", "To:30-10:2024-01-31"},
         false},
        {"date_with_time",
         "From^10-16^2024-01-01 08.00:" + To,
         {"From:10-16:2024-01-01 08.00", "To:30-10:2024-01-31"},
         false},
        // Two ":" in a row: an empty entry still declares a parameter (with no position).
        {"empty_entry", Ward + "::" + Meal, {"Ward:120-5:%", "", "Meal:140-3:1"}, false},
    };
    return all;
}

// Turns the value into a SQL literal for the INSERT in SetUpTestSuite. A nullopt gives NULL, so
// the column really holds NULL for the "null" row; any other value is wrapped in single quotes.
QString literal(const std::optional<QString>& v)
{
    if (!v)
        return QStringLiteral("NULL");
    QString s = *v;
    // Backslashes are doubled before quotes are escaped, so the backslash put in front of a quote
    // is not doubled itself: it's becomes 'it\'s'.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Queues an answer for the date-range question and records that it was asked (and
// that its editors opened on today's date).
void expectDateQuestion(int* asked)
{
    // The responder answers the next modal dialog. The dates it expects come from Today(), which
    // the fixture's clock override fixes at 2024-03-15.
    PushModalResponder([asked](QDialog* d) {
        ++*asked;
        EXPECT_STREQ(d->metaObject()->className(), "galloran::TGetDateRangeInputForm");
        EXPECT_EQ(d->findChild<QDateEdit*>("dxDateEdit1")->date(), Today());
        EXPECT_EQ(d->findChild<QDateEdit*>("dxDateEdit2")->date(), Today());
        return int(QDialog::Accepted);
    });
}

} // namespace

TEST(Declarations, ParseTable)
{
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // A NULL sqlparam is parsed as an empty text, and the "null" row expects that to give no
        // parameters and no question.
        const ParamDeclarations d = ParseParamDeclarations(c.sqlparam.value_or(QString()));
        EXPECT_EQ(d.params, c.params);
        EXPECT_EQ(d.askDateRange, c.asksDates);
    }
}

TEST(Declarations, DateShape)
{
    // Ten characters with "-" as the fifth and eighth pass. "31/01/2024" fails on its separators,
    // "2024-1-31" with nine characters, "2024-01-310" with eleven.
    EXPECT_TRUE(IsDateShapedDefault(QStringLiteral("2024-01-31")));
    EXPECT_TRUE(IsDateShapedDefault(QStringLiteral("abcd-ef-gh"))); // only the shape counts
    EXPECT_FALSE(IsDateShapedDefault(QStringLiteral("31/01/2024")));
    EXPECT_FALSE(IsDateShapedDefault(QStringLiteral("2024-1-31")));
    EXPECT_FALSE(IsDateShapedDefault(QStringLiteral("2024-01-310")));
    EXPECT_FALSE(IsDateShapedDefault(QStringLiteral(" ")));
}

class PrepareReportTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite. A fresh database gets one reporttemplate row per case, named
    // "decl-<case name>" with its sqlparam literal, plus two rows whose names test how the lookup
    // treats quotes and Thai text.
    static void SetUpTestSuite()
    {
        testsupport::TestDb::freshAndConnect();
        const QString db = testsupport::TestDb::defaultName();
        QString sql;
        for (const auto& c : cases())
            sql += QStringLiteral("INSERT INTO reporttemplate (name, sqltext, sqlparam) VALUES "
                                  "('decl-%1', 'select 1', %2);\n")
                       .arg(QString::fromLatin1(c.name), literal(c.sqlparam));
        // The second name is stored as quote"d and it's; the backslash escapes the single quote
        // inside the SQL literal.
        sql += QStringLiteral("INSERT INTO reporttemplate (name, sqlparam) VALUES "
                              "('decl-อาหารหอผู้ป่วย',"
                              " 'หอผู้ป่วย^10-3^%'), ('quote\"d and it\\'s', 'Q^1-1^x');\n");
        testsupport::TestDb::rootSql(db, sql);
    }
    // With the clock fixed, Today() is 2024-03-15, the date the expected dialog editors must show.
    void SetUp() override { SetClockOverride(QDateTime(QDate(2024, 3, 15), QTime(9, 30))); }
    void TearDown() override
    {
        // Both are reset so a clock or an unused dialog answer does not carry over into the next
        // test.
        SetClockOverride({});
        ClearModalResponders();
    }
};

TEST_F(PrepareReportTest, DeclarationTableFromTheTemplateRow)
{
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // A sentinel entry that no case expects. A case whose expected list is empty therefore
        // proves PrepareReport replaced the list rather than leaving it.
        ReportParamList() = QStringList{QStringLiteral("left:from:before")};
        int asked = 0;
        // An answer is queued for every case. For cases without the question it is never taken.
        expectDateQuestion(&asked);
        TReportPrintForm form;
        form.PrepareReport(QStringLiteral("decl-") + QString::fromLatin1(c.name));
        EXPECT_EQ(ReportParamList(), c.params);
        EXPECT_EQ(asked, c.asksDates ? 1 : 0);
        // A leftover answer captures the address of this iteration's counter, so it is cleared
        // before the next case queues its own.
        ClearModalResponders();
    }
}

TEST_F(PrepareReportTest, DateQuestionCancelledStillPrepares)
{
    PushModalResponder([](QDialog* d) {
        EXPECT_STREQ(d->metaObject()->className(), "galloran::TGetDateRangeInputForm");
        return int(QDialog::Rejected);
    });
    TReportPrintForm form;
    form.PrepareReport(QStringLiteral("decl-date_slots_1_and_2"));
    // The empty queue shows the dialog opened and took the Rejected answer. The three entries are
    // still stored although the user cancelled.
    EXPECT_FALSE(HasQueuedModalResponders());
    EXPECT_EQ(ReportParamList().size(), 3);
}

TEST_F(PrepareReportTest, MissingReportRaisesAndKeepsThePreviousList)
{
    TReportPrintForm form;
    // Preparing an existing report first gives a known list to keep; its stored "^" come back as
    // ":".
    form.PrepareReport(QStringLiteral("decl-อาหารหอผู้ป่วย"));
    const QStringList previous{QStringLiteral("หอผู้ป่วย:10-3:%")};
    EXPECT_EQ(ReportParamList(), previous);

    try {
        // A name with no row raises ReportNotFoundError, whose message is "Report Not Found "
        // followed by the name.
        form.PrepareReport(QStringLiteral("No-Such-Report"));
        FAIL() << "no error raised";
    } catch (const ReportNotFoundError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Report Not Found No-Such-Report"));
    }
    EXPECT_EQ(ReportParamList(), previous);

    // A name that would widen the statement if pasted in raw matches no row.
    EXPECT_THROW(form.PrepareReport(QStringLiteral("x\" or \"1\"=\"1")), DbError);
    // After the DbError the list is still the one from the Thai-named report.
    EXPECT_EQ(ReportParamList(), previous);
}

TEST_F(PrepareReportTest, NamesWithQuotesAreLookedUpLiterally)
{
    TReportPrintForm form;
    // Found through the row inserted in SetUpTestSuite, whose name holds both a double and a
    // single quote.
    form.PrepareReport(QStringLiteral("quote\"d and it's"));
    EXPECT_EQ(ReportParamList(), QStringList{QStringLiteral("Q:1-1:x")});
}
