// The wall page and a ward's page in a real browser (headless Chromium) against
// galloran-web run as a program on the test database, by the real clock: the counts a
// person reads equal the census, a diet change appears by itself, a ward's name that is
// HTML stays text, a ward's page without its token shows nobody, a scanned sticker is
// checked, and a page whose service stops greys out in time and recovers when it is back.
// Screenshots of the pages are kept in the build folder (tests/artefacts/web/).
#include "TestSupport.h"
#include "WebDriver.h"
#include "WebTestSupport.h"

#include "data/Clock.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/Weekday.h"
#include "web/WallData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

// The whole suite shares one service process and one browser, started once in SetUpTestSuite and
// freed in TearDownTestSuite, so the tests depend on their order: the last one stops and restarts
// the service.
class BrowserTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without chromium nothing is started, and SetUp skips each test.
        if (!webtest::Browser::available())
            return;
        // The temporary folder holds the settings file, the kitchen store's SQLite file and the
        // service's data folder. All of them go when it is deleted at teardown.
        s_temp = new QTemporaryDir;
        s_ini = s_temp->path() + QStringLiteral("/Kitchen-WIN32.INI");
        testsupport::TestDb::load(testsupport::TestDb::defaultName());
        webtest::WriteServiceSettings(s_ini, testsupport::TestDb::defaultName(),
                                      s_temp->path() + QStringLiteral("/kitchen.sqlite"));
        s_port = webtest::FreePort();
        startService();
        s_browser = new webtest::Browser;
        QString error;
        // A failed start does not stop the suite here. The error is kept, and each test's SetUp
        // fails on it.
        if (!s_browser->start(&error))
            s_error = error;
        QDir().mkpath(artefacts());
    }

    static void TearDownTestSuite()
    {
        // The browser goes first, ending its session and driver, then the service, then the folder
        // the service used.
        delete s_browser;
        s_browser = nullptr;
        stopService();
        delete s_temp;
        s_temp = nullptr;
    }

    void SetUp() override
    {
        if (!webtest::Browser::available())
            GTEST_SKIP() << "chromium and chromium-driver are not installed";
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        // Each test reads and changes the test database directly, so it connects to it here.
        testsupport::TestDb::connect(testsupport::TestDb::settings(testsupport::TestDb::defaultName()));
    }

    static QString artefacts() { return QStringLiteral(GALLORAN_BINARY_DIR "/tests/artefacts/web"); }
    static QString base() { return QStringLiteral("http://127.0.0.1:%1").arg(s_port); }

    // XDG_DATA_HOME points the service's data files into the temporary folder. The function then
    // polls for up to 30 s until /kitchen answers 200.
    static void startService()
    {
        s_service = new QProcess;
        s_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), s_temp->path());
        s_service->setProcessEnvironment(env);
        s_service->start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-web"),
                         {QStringLiteral("--settings"), s_ini, QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:%1").arg(s_port)});
        s_service->waitForStarted(20000);
        QNetworkAccessManager net;
        testsupport::waitUntil(
            [&] { return webtest::Fetch(net, QUrl(base() + QStringLiteral("/kitchen"))).status == 200; },
            30000);
    }

    static void stopService()
    {
        // The null check covers a suite that never started the service, for example when chromium
        // is missing and SetUpTestSuite returned early.
        if (!s_service)
            return;
        s_service->terminate();
        s_service->waitForFinished(20000);
        delete s_service;
        s_service = nullptr;
    }

    static std::optional<WallMeal> meal()
    {
        // Uses the settings file and the real clock, so there may be no current meal. The tests
        // check for that before relying on it.
        return CurrentWallMeal(s_ini, QDateTime::currentDateTime());
    }

    // Per ward code, the total the wall shows.
    static QHash<QString, QString> shownTotals()
    {
        QHash<QString, QString> out;
        // The script returns one [data-ward, total text] pair per ward card, and each pair becomes
        // one entry.
        const QJsonArray cards = s_browser
                                     ->run(QStringLiteral(
                                         "return Array.from(document.querySelectorAll('.ward-card'))"
                                         ".map(c => [c.dataset.ward, c.querySelector('.total').textContent]);"))
                                     .toArray();
        for (const QJsonValue& c : cards)
            out.insert(c.toArray().at(0).toString(), c.toArray().at(1).toString());
        return out;
    }

    static QHash<QString, QString> censusTotals()
    {
        // Dereferenced without a check, so callers must first have a current meal.
        const std::optional<WallMeal> m = meal();
        MemoryTable census;
        LoadCensus(m->code, WeekdayNumber(m->date), {}, census);
        QHash<QString, QString> out;
        for (int r = 0; r < census.rowCount(); ++r)
            out.insert(census.text(r, QStringLiteral("ward")),
                       QString::number(census.value(r, QStringLiteral("total")).toLongLong()));
        return out;
    }

    static bool until(const std::function<bool()>& done, int ms)
    {
        return testsupport::waitUntil(done, ms);
    }

    // Static inline members give one copy per suite, reachable from the static and the per-test
    // functions.
    static inline QTemporaryDir* s_temp = nullptr;
    static inline QString s_ini;
    static inline quint16 s_port = 0;
    static inline QProcess* s_service = nullptr;
    static inline webtest::Browser* s_browser = nullptr;
    static inline QString s_error;
};

TEST_F(BrowserTest, WallShowsTheCensusAndADietChangeWithin15Seconds)
{
    ASSERT_TRUE(meal());
    s_browser->open(base() + QStringLiteral("/kitchen"));
    const QHash<QString, QString> census = censusTotals();
    ASSERT_FALSE(census.isEmpty());
    // Polls until every ward and its total match, with no ward missing or extra.
    EXPECT_TRUE(until([&] { return shownTotals() == census; }, 20000))
        << "the wall's totals differ from the census";
    const QString stamp = s_browser->run(QStringLiteral("return document.getElementById('stamp').textContent;")).toString();
    // The stamp must be that Thai text followed by a time as HH:MM:SS.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ข้อมูลเมื่อ \\d\\d:\\d\\d:\\d\\d$")).match(stamp).hasMatch())
        << stamp.toStdString();
    EXPECT_TRUE(s_browser->screenshot(artefacts() + QStringLiteral("/kitchen.png")));

    // Ward 01's stickers are printed (by another PC, into the store the service reads);
    // then the ward cancels one patient's orders for the meal and changes another's
    // diet: the wall shows the new count, the pull and the change by itself within 15 s.
    const std::optional<WallMeal> m = meal();
    const QList<TrayState> trays = CurrentTrays(m->code, m->date, {QStringLiteral("01")});
    // The first tray's patient has their orders deleted and the second has their diet changed, so
    // at least two are needed.
    ASSERT_GE(trays.size(), 2);
    // The store is opened through the same settings file as the service, so the service reads
    // these printed rows.
    OpenKitchenStore(ReadStoreSettings(s_ini))
        ->insert(webtest::PrintedRows(trays, m->code, m->date, QDateTime::currentDateTime()));
    const QString weekday = WeekdayNumber(m->date);
    // The argument order fills %1 with tray 0's an, %2 with the meal code, %3 with the weekday, %4
    // with tray 1's an and %5 with tray 1's diet. The update picks the lowest nutrition_items_id
    // whose name differs from that diet.
    testsupport::TestDb::rootSql(
        testsupport::TestDb::defaultName(),
        QStringLiteral("delete from ipt_food_menu where an = '%1' and meal = '%2' and date_id = '%3';"
                       "update ipt_food_menu set nutrition_items_id = (select min(nutrition_items_id) "
                       "from nutrition_items where name <> '%5') where an = '%4' and meal = '%2' "
                       "and date_id = '%3';")
            .arg(trays.at(0).an, m->code, weekday, trays.at(1).an, trays.at(1).diet));
    const QHash<QString, QString> changed = censusTotals();
    // Makes sure the census really changed, so the wait below tests something.
    ASSERT_NE(changed.value(QStringLiteral("01")), census.value(QStringLiteral("01")));
    // Returns the card's total, its pull texts joined by "|" and its change texts joined by "|".
    const auto cardText = [] {
        return s_browser
            ->run(QStringLiteral("const c = document.querySelector('.ward-card[data-ward=\"01\"]');"
                                 "return [c.querySelector('.total').textContent,"
                                 " Array.from(c.querySelectorAll('.pull')).map(e => e.textContent).join('|'),"
                                 " Array.from(c.querySelectorAll('.change')).map(e => e.textContent).join('|')];"))
            .toArray();
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(until(
        [&] {
            const QJsonArray card = cardText();
            // The pulls must name tray 0's bed and the changes tray 1's bed, each after the Thai
            // prefix.
            return card.at(0).toString() == changed.value(QStringLiteral("01")) &&
                   card.at(1).toString().contains(QStringLiteral("เตียง ") + trays.at(0).bed) &&
                   card.at(2).toString().contains(QStringLiteral("เตียง ") + trays.at(1).bed);
        },
        15000))
        << QJsonDocument(cardText()).toJson().toStdString();
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_TRUE(s_browser->screenshot(artefacts() + QStringLiteral("/kitchen-changes.png")));
}

TEST_F(BrowserTest, HostileWardNameIsShownAsText)
{
    // The name carries an img with an onerror handler and a script, both of which would set
    // window.__pwned if they ran, plus an apostrophe, a backslash and double quotes.
    const QString hostile = QStringLiteral(
        "<img src=x onerror=\"window.__pwned=1\"><script>window.__pwned=2</script>ward's \\ \"x\"");
    QString escaped = hostile;
    // Backslashes are doubled before apostrophes are escaped, so the single-quoted SQL literal
    // gives back the exact string. Doing it the other way round would double the backslash added
    // for the apostrophe. For example, ward's becomes ward\'s.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(),
                                 QStringLiteral("update ward set name = '%1' where ward = '02'").arg(escaped));
    s_browser->open(base() + QStringLiteral("/kitchen"));
    EXPECT_TRUE(until(
        [&] {
            return s_browser
                       ->run(QStringLiteral("const c = document.querySelector('.ward-card[data-ward=\"02\"] .ward-name');"
                                            "return c ? c.textContent : '';"))
                       .toString() == hostile;
        },
        20000));
    // window.__pwned is still undefined, so neither the handler nor the script ran, and main has
    // no img or script element.
    EXPECT_TRUE(s_browser->run(QStringLiteral("return window.__pwned === undefined && "
                                              "document.querySelectorAll('main img, main script').length === 0;"))
                    .toBool());
}

TEST_F(BrowserTest, WardPageShowsNobodyWithoutItsTokenAndChecksAScannedSticker)
{
    const std::optional<WallMeal> m = meal();
    ASSERT_TRUE(m);
    const QList<TrayState> trays = CurrentTrays(m->code, m->date, {QStringLiteral("03")});
    ASSERT_FALSE(trays.isEmpty());
    const QString name = trays.first().ptname;

    // No token, and a token that is no token: the page says so and shows no name.
    for (const QString& url : {base() + QStringLiteral("/ward/03"),
                               base() + QStringLiteral("/ward/03#t=guessed")}) {
        // The two URLs differ only in their fragment, so going from one straight to the other
        // would not reload the page. The blank page in between forces a fresh load.
        s_browser->open(QStringLiteral("about:blank"));
        s_browser->open(url);
        EXPECT_TRUE(until([&] { return s_browser->run(QStringLiteral("return document.body.classList.contains('refused');")).toBool(); }, 20000))
            << url.toStdString();
        // The refused page must not show the patient's name anywhere in its text.
        EXPECT_FALSE(s_browser->run(QStringLiteral("return document.body.innerText;")).toString().contains(name));
    }

    // With the ward's token, made by the program.
    QProcess tool;
    // A separate run of the service program with the same settings makes the token. Its second
    // output line is taken as the ward page's path with the token.
    tool.start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-web"),
               {QStringLiteral("--settings"), s_ini, QStringLiteral("--new-token"), QStringLiteral("03"),
                QStringLiteral("--note"), QStringLiteral("tablet 1")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QString path = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n').value(1).trimmed();
    ASSERT_TRUE(path.startsWith(QStringLiteral("/ward/03#t="))) << path.toStdString();
    s_browser->open(QStringLiteral("about:blank"));
    s_browser->open(base() + path);
    // The page shows one row per tray of the ward.
    EXPECT_TRUE(until([&] { return s_browser->run(QStringLiteral("return document.querySelectorAll('#trays tbody tr').length;")).toInt() == trays.size(); }, 20000));
    EXPECT_TRUE(s_browser->run(QStringLiteral("return document.body.innerText;")).toString().contains(name));

    // A USB scanner types the sticker's code and Enter.
    const QString code = TrayQrText(trays.first().an, m->code, m->date, TrayFingerprint(trays.first()));
    // U+E007 is WebDriver's Enter key, sent after the code as the scanner would send it.
    s_browser->type(QStringLiteral("#qr-code"), code + QChar(0xE007));
    // On failure the message shows the answer's text.
    EXPECT_TRUE(until([&] { return s_browser->run(QStringLiteral("return document.getElementById('qr-answer').className;")).toString().contains(QStringLiteral("qr-current")); }, 20000))
        << s_browser->run(QStringLiteral("return document.getElementById('qr-answer').textContent;")).toString().toStdString();
    EXPECT_TRUE(s_browser->screenshot(artefacts() + QStringLiteral("/ward.png")));
}

// Last: it stops and starts the service.
TEST_F(BrowserTest, StoppedServiceGreysThePageWithin70SecondsAndItRecovers)
{
    // The blank page forces a fresh load of the wall.
    s_browser->open(QStringLiteral("about:blank"));
    s_browser->open(base() + QStringLiteral("/kitchen"));
    ASSERT_TRUE(until([&] { return !shownTotals().isEmpty(); }, 20000));
    // Grey means the body has the class "stale" and the #stale element is not hidden.
    const auto stale = [] {
        return s_browser->run(QStringLiteral("return document.body.classList.contains('stale') && "
                                             "!document.getElementById('stale').hidden;"))
            .toBool();
    };
    EXPECT_FALSE(stale());

    stopService();
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 70 s after the service is stopped.
    EXPECT_TRUE(until(stale, 70000)) << "not grey 70 s after the service stopped";
    EXPECT_LT(clock.elapsed(), 70000);
    // The last data stays readable.
    EXPECT_FALSE(shownTotals().isEmpty());
    EXPECT_TRUE(s_browser->screenshot(artefacts() + QStringLiteral("/kitchen-stale.png")));

    // startService waits until /kitchen answers again, and the page must then lose its grey within
    // 30 s.
    startService();
    EXPECT_TRUE(until([&] { return !stale(); }, 30000)) << "still grey after the service came back";
}

} // namespace
