/*
 * Tests FormatThaiDate on a fixed date and time: every tabled option, century turns, untabled
 * patterns that have their year replaced before the common formatter runs, English names with a
 * Buddhist year, and the error for unknown era-letter options. It also tests ThaiNumberWords,
 * MoneyToThaiString and ThaiShownDate. The fixture sets Thai date-time settings before and after
 * each test. expectOptions puts a MessageRecorder in place of the message handler while it checks
 * its cases, so any message raised during formatting fails the test. The recorder puts the
 * previous handler back when it is destroyed.
 */
#include "TestSupport.h"

#include "data/DateTimeFormat.h"
#include "data/Notify.h"
#include "thai/ThaiDate.h"

#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <vector>

using namespace galloran;

namespace
{

// Thursday 5 March 2026, 14:07:09.045 (Buddhist era 2569).
const QDateTime kValue(QDate(2026, 3, 5), QTime(14, 7, 9, 45));

struct TextCase {
    const char* input;
    const char* expected;
};

struct ShownMessage {
    MessageKind kind;
    QString text;
};

// Records what ShowMessage() receives for the lifetime of the object.
class MessageRecorder
{
public:
    // The handler that replaces the current one appends each message. The replaced handler is kept
    // to be restored later.
    MessageRecorder()
    {
        previous_ = SetMessageHandler([this](MessageKind kind, const QString& text) {
            shown.push_back({kind, text});
        });
    }
    // Restoring on destruction lets recorders nest: an inner recorder gives the handler back to
    // the outer one.
    ~MessageRecorder() { SetMessageHandler(std::move(previous_)); }
    std::vector<ShownMessage> shown;

private:
    MessageHandler previous_;
};

class ThaiDateTest : public ::testing::Test
{
protected:
    void SetUp() override { setDateTimeSettings(DateTimeSettings::thai()); }
    // Settings are reset after the test as well, because a test may switch to English ones.
    void TearDown() override { setDateTimeSettings(DateTimeSettings::thai()); }

    static void expectOptions(std::initializer_list<TextCase> cases,
                              const QDateTime& value = kValue)
    {
        // One recorder covers all the cases, so the final check fails if any case raised a message
        // but does not say which case it was.
        MessageRecorder recorder;
        for (const TextCase& c : cases) {
            EXPECT_EQ(FormatThaiDate(QString::fromUtf8(c.input), value).toStdString(),
                      std::string(c.expected))
                << "option: " << c.input;
        }
        EXPECT_TRUE(recorder.shown.empty());
    }
};

} // namespace

TEST_F(ThaiDateTest, EveryTableOption)
{
    // The expected texts follow 2026 + 543 = 2569: "yyyy" and "eeee" give 2569, and "yy" and "ee"
    // give 69.
    expectOptions({
        {"ddmmyy", "050369"},
        {"yymmdd", "690305"},
        {"dd/mm/yy", "05/03/69"},
        {"dd/mm/ee", "05/03/69"},
        {"dd/mm/yyyy", "05/03/2569"},
        {"dd/mm/yyyy hh:nn:ss", "05/03/2569 14:07:09"},
        {"yy-mm-dd hh:nn:ss.zzz", "26-03-05 14:07:09.045"}, // Gregorian year kept
        {"dd-mm-yyyy", "05-03-2569"},
        {"d/m/yyyy", "5/3/2569"},
        {"dd mmmm yyyy", "05 มีนาคม 2569"},
        {"d m yyyy", "5 3 2569"},
        {"d mmmm yyyy", "5 มีนาคม 2569"},
        {"d mmm yy", "5 มี.ค. 69"},
        {"d mmmm yy", "5 มีนาคม 69"},
        {"mmmm yyyy", "มีนาคม 2569"},
        {"d mmm yyyy", "5 มี.ค. 2569"},
        {"yyyy", "2569"},
        {"yy/mm/dd", "69/03/05"},
        {"mm/yy", "03/69"},
        {"yy/mm", "69/03"},
        {"ee", "69"},
        {"mmyy", "0369"},
        {"mm/ee", "03/69"},
        {"yymm", "6903"},
        {"yy", "69"},
        {"mm", "03"},
        {"eemmddhhnnss", "690305140709"},
        {"eeee", "2569"},
    });
}

TEST_F(ThaiDateTest, CenturyTurnAndSingleDigits)
{
    // 2000 is 2543 BE: the two-digit forms keep their leading zero where the day needs it.
    expectOptions(
        {
            {"ddmmyy", "090143"},
            {"d/m/yyyy", "9/1/2543"},
            {"ee", "43"},
            {"dd/mm/yyyy hh:nn:ss", "09/01/2543 00:00:00"},
        },
        QDateTime(QDate(2000, 1, 9), QTime(0, 0)));
    // 1957 + 543 = 2500: BE2 is "00".
    expectOptions({{"yymmdd", "001231"}, {"yyyy", "2500"}},
                  QDateTime(QDate(1957, 12, 31), QTime(23, 59)));
}

TEST_F(ThaiDateTest, OtherFormatsReplaceTheYearAndUseTheCommonFormatter)
{
    // Outside the table, "yyyy" is replaced by the Buddhist year, or "yy" when there is no "yyyy".
    // The pattern then goes to the common formatter, which also gives "dddd" as the weekday name.
    // Upper-case "YYYY" is not replaced and keeps 2026.
    expectOptions({
        {"dd.mm.yyyy", "05.03.2569"},
        {"yyyy-mm-dd", "2569-03-05"},
        {"d mmm yy hh:nn", "5 มี.ค. 69 14:07"},
        {"yy.mm", "69.03"},
        {"dd/mm/yyyy yy", "05/03/2569 26"}, // only "yyyy" is replaced once it is present
        {"DD/MM/YYYY", "05/03/2026"},       // wrong case: no option, no replacement
        {"Dd/Mm/yyyy", "05/03/2569"},
        {"dddd d", "พฤหัสบดี 5"},
        {"e", "2569"}, // a lone era letter goes to the formatter's era
        {"", ""},
    });
}

TEST_F(ThaiDateTest, NamesComeFromTheSettingsButTheYearStaysBuddhist)
{
    // English settings change the month names only; the years in every case stay 2569 or 69.
    setDateTimeSettings(DateTimeSettings::english());
    expectOptions({
        {"d mmm yy", "5 Mar 69"},
        {"dd mmmm yyyy", "05 March 2569"},
        {"yyyy", "2569"},
        {"dd/mm/ee", "05/03/69"},
    });
}

TEST_F(ThaiDateTest, UnknownOptionWithEraLettersShowsErrorAndGivesEmpty)
{
    // An option with lower-case "ee" that is not in the table is refused: "ee/mm" fails, though
    // "mm/ee" is tabled. The result is an empty string and one error message naming the option.
    for (const char* option : {"xee", "dd/mm/eeee", "ee/mm"}) {
        MessageRecorder recorder;
        EXPECT_EQ(FormatThaiDate(QString::fromUtf8(option), kValue), QString()) << option;
        ASSERT_EQ(recorder.shown.size(), 1u) << option;
        EXPECT_EQ(recorder.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(recorder.shown[0].text,
                  QStringLiteral("Options not found for Format Thaidate function ! ") +
                      QString::fromUtf8(option));
    }
    // Upper-case era letters are not the refused "ee".
    MessageRecorder recorder;
    EXPECT_EQ(FormatThaiDate(QStringLiteral("EE"), kValue), QStringLiteral("69"));
    EXPECT_TRUE(recorder.shown.empty());
}

TEST_F(ThaiDateTest, ErrorReachesTheMessageBoxSeam)
{
    // Without a recorder the message goes on to the test support's message-box capture, which is
    // cleared first so that the count is exact.
    testsupport::clearShownMessages();
    EXPECT_EQ(FormatThaiDate(QStringLiteral("xee"), kValue), QString());
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    EXPECT_EQ(testsupport::shownMessages().first(),
              QStringLiteral("Options not found for Format Thaidate function ! xee"));
}

TEST(ThaiNumberWords, PlacesAndFinalOne)
{
    struct Case {
        quint32 n;
        const char* expected;
    };
    // A final one reads เอ็ด only after a non-zero tens digit (11, 21, 111, 1000021). After a
    // hundred, a thousand or a million it stays หนึ่ง. Zero gives an empty string, and the places
    // repeat before ล้าน up to the largest quint32.
    const Case cases[] = {
        {0, ""},
        {1, "หนึ่ง"},
        {9, "เก้า"},
        {10, "สิบ"},
        {11, "สิบเอ็ด"},
        {20, "ยี่สิบ"},
        {21, "ยี่สิบเอ็ด"},
        {99, "เก้าสิบเก้า"},
        {100, "หนึ่งร้อย"},
        {101, "หนึ่งร้อยหนึ่ง"},
        {111, "หนึ่งร้อยสิบเอ็ด"},
        {1001, "หนึ่งพันหนึ่ง"},
        {11000, "หนึ่งหมื่นหนึ่งพัน"},
        {100001, "หนึ่งแสนหนึ่ง"},
        {1000000, "หนึ่งล้าน"},
        {1000001, "หนึ่งล้านหนึ่ง"},
        {1000021, "หนึ่งล้านยี่สิบเอ็ด"},
        {11000000, "สิบเอ็ดล้าน"},
        {2000000000, "สองพันล้าน"},
        {4294967295u, "สี่พันสองร้อยเก้าสิบสี่ล้านเก้าแสนหกหมื่นเจ็ดพันสองร้อยเก้าสิบห้า"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThaiNumberWords(c.n).toStdString(), std::string(c.expected)) << c.n;
}

TEST(MoneyToThaiString, AmountsAndSatangRounding)
{
    struct Case {
        double amount;
        const char* expected;
    };
    // The amount is rounded to whole satang before baht and satang are split: 5.999 becomes 6.00
    // and carries into the baht. Amounts below one baht, negative or non-finite amounts, and
    // amounts from 4294967296 up give an empty string.
    const Case cases[] = {
        {1, "หนึ่งบาท"},
        {21, "ยี่สิบเอ็ดบาท"},
        {100, "หนึ่งร้อยบาท"},
        {1000000, "หนึ่งล้านบาท"},
        {11000, "หนึ่งหมื่นหนึ่งพันบาท"},
        {1.50, "หนึ่งบาท ห้าสิบสตางค์"},
        {1.01, "หนึ่งบาท หนึ่งสตางค์"},
        {1.21, "หนึ่งบาท ยี่สิบเอ็ดสตางค์"},
        {12345678.91, "สิบสองล้านสามแสนสี่หมื่นห้าพันหกร้อยเจ็ดสิบแปดบาท เก้าสิบเอ็ดสตางค์"},
        // Rounded to whole satang first: no "หนึ่งร้อยสตางค์", no bare "สตางค์".
        {5.999, "หกบาท"},
        {5.001, "ห้าบาท"},
        {5.995, "หกบาท"},
        {99.996, "หนึ่งร้อยบาท"},
        {5.004, "ห้าบาท"},
        {5.006, "ห้าบาท หนึ่งสตางค์"},
        // Exact halves of a satang go to the even neighbour.
        {1.125, "หนึ่งบาท สิบสองสตางค์"},
        {1.375, "หนึ่งบาท สามสิบแปดสตางค์"},
        {2.005, "สองบาท"}, // 2.005 is stored just below the half
        // The 32-bit limit.
        {4294967295.0, "สี่พันสองร้อยเก้าสิบสี่ล้านเก้าแสนหกหมื่นเจ็ดพันสองร้อยเก้าสิบห้าบาท"},
        {4294967295.99, "สี่พันสองร้อยเก้าสิบสี่ล้านเก้าแสนหกหมื่นเจ็ดพันสองร้อยเก้าสิบห้าบาท "
                        "เก้าสิบเก้าสตางค์"},
        {4294967296.0, ""},
        {1e12, ""},
        // Below one baht, even when it would round up to one.
        {0.75, ""},
        {0.999, ""},
        {0, ""},
        {-5, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoneyToThaiString(c.amount).toStdString(), std::string(c.expected))
            << std::setprecision(17) << c.amount;
    }
}

TEST(ThaiShownDate, WeekdayNameAndBuddhistYearEveryDayOfAWeek)
{
    // Monday 7 to Sunday 13 December 2026, then the turn of a year and an invalid date.
    const struct {
        QDate date;
        const char* expected;
    } cases[] = {
        {QDate(2026, 12, 7), "จ. 07/12/2569"},
        {QDate(2026, 12, 8), "อ. 08/12/2569"},
        {QDate(2026, 12, 9), "พ. 09/12/2569"},
        {QDate(2026, 12, 10), "พฤ. 10/12/2569"},
        {QDate(2026, 12, 11), "ศ. 11/12/2569"},
        {QDate(2026, 12, 12), "ส. 12/12/2569"},
        {QDate(2026, 12, 13), "อา. 13/12/2569"},
        {QDate(2027, 1, 1), "ศ. 01/01/2570"},
        {QDate(), ""},
    };
    // Each date gives the weekday abbreviation, a blank and dd/mm/Buddhist year. An invalid date
    // gives an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(ThaiShownDate(c.date), QString::fromUtf8(c.expected)) << c.expected;
}
