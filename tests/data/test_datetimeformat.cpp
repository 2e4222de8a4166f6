/*
 * Tests FormatDateTimeEx, a letter-code formatter, against one fixed instant and the process-wide
 * date and time settings. Each fixture test starts and ends with the Thai settings, so a test that
 * switches to English does not leak into the next. IsoDateText and IsoStampText are compared with
 * Qt's own ISO text across ordinary, leap, very small, five-digit, negative and null dates.
 */
#include "TestSupport.h"

#include "data/DateTimeFormat.h"

#include <gtest/gtest.h>

using namespace galloran;

namespace
{

// Thursday 5 March 2026, 14:07:09.045.
const QDateTime kValue(QDate(2026, 3, 5), QTime(14, 7, 9, 45));

// One format string and the exact UTF-8 text it must produce.
struct FormatCase {
    const char* format;
    const char* expected;
};

class DateTimeFormatTest : public ::testing::Test
{
protected:
    void SetUp() override { setDateTimeSettings(DateTimeSettings::thai()); }
    void TearDown() override { setDateTimeSettings(DateTimeSettings::thai()); }
};

// Each failing case prints its format, since one test checks many cases.
void expectCases(std::initializer_list<FormatCase> cases, const QDateTime& value = kValue)
{
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatDateTimeEx(QString::fromUtf8(c.format), value).toStdString(),
                  std::string(c.expected))
            << "format: " << c.format;
    }
}

} // namespace

TEST_F(DateTimeFormatTest, LettersWithThaiSettings)
{
    // The e codes give the Buddhist year under the Thai settings, 2026 + 543 = 2569, and ee keeps
    // its last two digits, 69.
    expectCases({
        {"yyyy-mm-dd", "2026-03-05"},
        {"dd/mm/yyyy", "05/03/2026"},
        {"d/m/yy", "5/3/26"},
        {"y", "26"},
        {"hh:nn:ss", "14:07:09"},
        {"h:n:s", "14:7:9"},
        {"z zz zzz", "45 45 045"},
        {"mmm mmmm", "มี.ค. มีนาคม"},
        {"ddd dddd", "พฤ. พฤหัสบดี"},
        {"e ee eee eeee", "2569 69 2569 2569"},
        {"DD/MM/YYYY HH:NN", "05/03/2026 14:07"},
        {"yyyymmddhhnnss", "20260305140709"},
        {"dd.mm.yyyy", "05.03.2026"},
    });
}

TEST_F(DateTimeFormatTest, MonthLettersAfterHourMeanMinutes)
{
    expectCases({
        {"hh:mm", "14:07"},
        {"h:m", "14:7"},
        {"hh:mm dd/mm", "14:07 05/03"}, // "dd" in between makes the next "mm" a month again
        {"mm hh", "03 14"},
    });
}

TEST_F(DateTimeFormatTest, AmPmAndQuotedText)
{
    expectCases({
        {"h am/pm", "2 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"h a/p", "2 p"},
        {"'yyyy' yyyy", "yyyy 2026"},
        {"\"hh:mm\" hh", "hh:mm 14"},
        {"hh 'am/pm'", "14 am/pm"}, // a quoted marker does not switch to the 12-hour clock
        {"'open", "open"},
    });
    // Midnight shows as 12 on the 12-hour clock, marked am.
    expectCases({{"h:nn am/pm", "12:00 am"}, {"hh a/p", "12 a"}},
                QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    // 12:30 shows as 12 pm, not 0 pm.
    expectCases({{"h am/pm", "12 pm"}}, QDateTime(QDate(2026, 3, 5), QTime(12, 30)));
}

TEST_F(DateTimeFormatTest, SeparatorsAndNamesComeFromTheSettings)
{
    // A "/" or ":" in a format stands for the separator in the settings; the quoted ones below
    // stay literal.
    DateTimeSettings s = DateTimeSettings::english();
    s.dateSeparator = u'.';
    s.timeSeparator = u'-';
    setDateTimeSettings(s);
    expectCases({
        {"dd/mm/yyyy hh:nn", "05.03.2026 14-07"},
        {"ddd, d mmmm yyyy", "Thu, 5 March 2026"},
        {"dddd d mmm", "Thursday 5 Mar"},
        {"e ee", "2026 26"}, // Gregorian era: no offset
        {"'/' \":\"", "/ :"},
    });
    EXPECT_EQ(dateTimeSettings().dateSeparator, u'.');
}

TEST_F(DateTimeFormatTest, DayNamesStartOnSunday)
{
    // 1 March 2026 is a Sunday and 7 March a Saturday, the two ends of the day-name list; 31
    // December checks the last month name.
    expectCases({{"ddd dddd", "อา. อาทิตย์"}}, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    expectCases({{"ddd dddd", "ส. เสาร์"}}, QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    expectCases({{"mmm mmmm", "ธ.ค. ธันวาคม"}}, QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
}

TEST_F(DateTimeFormatTest, DateOverloadIsMidnight)
{
    EXPECT_EQ(FormatDateTimeEx(QStringLiteral("dd/mm/yyyy hh:nn:ss"), QDate(2000, 1, 9)),
              QStringLiteral("09/01/2000 00:00:00"));
    // 2000 + 543 = 2543, so ee gives 43.
    EXPECT_EQ(FormatDateTimeEx(QStringLiteral("ee"), QDate(2000, 1, 9)), QStringLiteral("43"));
}

TEST(IsoDateText, WritesWhatQtWritesForEveryDay)
{
    // Year 10000, year -44 and the null QDate probe the edges; the helpers must match whatever Qt
    // writes for each of them.
    const QDate days[] = {QDate(2024, 6, 12), QDate(2024, 2, 29),  QDate(1, 1, 1),
                          QDate(999, 12, 31), QDate(9999, 12, 31), QDate(10000, 1, 1),
                          QDate(-44, 3, 15),  QDate(2567, 1, 5),   QDate()};
    for (const QDate& d : days) {
        EXPECT_EQ(IsoDateText(d), d.toString(Qt::ISODate)) << d.toString().toStdString();
        const QDateTime stamp(d, QTime(9, 5, 7, 42));
        // The stamp adds a fixed time with milliseconds, so the date part is checked a second time
        // in the longer form.
        EXPECT_EQ(IsoStampText(stamp), stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
            << d.toString().toStdString();
    }
}
