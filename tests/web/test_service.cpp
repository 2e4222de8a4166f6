// The web service in this process against the demo hospital (lunch of Wednesday
// 2024-06-12, the clock fixed at 10:30): what the wall's and the wards' data say, who may
// read what, the tokens in the store, and one database read for many pages.
#include "TestSupport.h"
#include "WebTestSupport.h"

#include "data/Seams.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/menu/KitchenMenu.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/Tray.h"
#include "web/WallData.h"
#include "web/WebService.h"
#include "web/WebTokens.h"

#include "data/IniFile.h"

#include <QJsonArray>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

// The meal code the wall reports back. The SQL below filters date_id '3', which is the number
// QDate::dayOfWeek gives for kDay, a Wednesday.
const QString kMeal = QStringLiteral("2"); // lunch
const QDate kDay(2024, 6, 12);             // a Wednesday
// SetUp pins the service's clock here. The wall's atText of 10:30:00 and the ageMs checks later
// are measured from this moment.
const QDateTime kNow(kDay, QTime(10, 30));

// Each test gets a freshly created database and the clock fixed at kNow. It also gets a settings
// file and SQLite store in its own temporary directory, and one service listening on a free local
// port.
class WebServiceTest : public ::testing::Test
{
protected:
    // The order matters. The database is reset before the settings are written, and the store is
    // opened from those settings before the service is built on top of it.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        testsupport::TestDb::freshAndConnect();
        SetClockOverride(kNow);
        m_ini = m_temp.path() + QStringLiteral("/Kitchen-WIN32.INI");
        webtest::WriteServiceSettings(m_ini, testsupport::TestDb::defaultName(),
                                      m_temp.path() + QStringLiteral("/kitchen.sqlite"));
        m_store = OpenKitchenStore(ReadStoreSettings(m_ini));
        WebSettings settings = ReadWebSettings(m_ini);
        // Port 0 leaves the choice of port to listen(). The port it returns is the one get()
        // dials.
        settings.port = 0;
        m_service = std::make_unique<WebService>(*m_store, settings);
        m_port = m_service->listen();
    }

    // The helper sends any method, not only GET. The method test uses it for POST, PUT and DELETE.
    // An empty token is passed through as given.
    webtest::Reply get(const QString& path, const QByteArray& token = {},
                       const QByteArray& method = "GET")
    {
        return webtest::Fetch(m_net,
                              QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)),
                              token, method);
    }

    // Returns the first ward object whose "ward" text matches. When none matches it returns an
    // empty object, which the callers assert against.
    static QJsonObject wardOf(const QJsonObject& wall, const QString& ward)
    {
        for (const QJsonValue& w : wall.value(QStringLiteral("wards")).toArray())
            if (w.toObject().value(QStringLiteral("ward")).toString() == ward)
                return w.toObject();
        return {};
    }

    // Declared first, so it is destroyed last. The settings file and the SQLite file outlive the
    // store and service that use them.
    QTemporaryDir m_temp;
    QString m_ini;
    // Declared before m_service, so the service is destroyed before the store it was given by
    // reference.
    std::unique_ptr<KitchenStore> m_store;
    std::unique_ptr<WebService> m_service;
    quint16 m_port = 0;
    QNetworkAccessManager m_net;
};

TEST_F(WebServiceTest, WallCountsEqualTheCensusWithBedsAndInitialsOnly)
{
    // The kitchen's menu, and one lunch whose note nobody can map: a held tray, which the
    // wall counts among its ward's special trays.
    ImportMenuFile(*m_store, QStringLiteral(GALLORAN_SOURCE_DIR "/db/demo-menu.json"));
    // Two statements run in one call. The first picks the first active patient with lunch that
    // day, ordered by AN, and the second gives that same patient an unmappable food note. The
    // output is split into lines and its second non-empty line is taken as the ward. value(1)
    // yields an empty string if there is none, which the next assert catches.
    const QString heldWard = testsupport::TestDb::rootSql(
        testsupport::TestDb::defaultName(),
        QStringLiteral("select i.ward from ipt_food_menu m join ipt i on i.an = m.an "
                       "where i.dchstts is null and m.meal = '2' and m.date_id = '3' "
                       "order by m.an limit 1;"
                       "update ipt_food_menu set food_remark = 'แพ้อาหาร' where meal = '2' and "
                       "date_id = '3' and an = (select an from (select m.an from ipt_food_menu m "
                       "join ipt i on i.an = m.an where i.dchstts is null and m.meal = '2' and "
                       "m.date_id = '3' order by m.an limit 1) x)"))
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .value(1);
    ASSERT_FALSE(heldWard.isEmpty());
    // Computed straight from the store. The wall's per-ward "specials" must equal this, and the
    // held tray's ward must count at least one.
    const QHash<QString, int> specials = SpecialTrayCounts(*m_store, kMeal, kDay);
    EXPECT_GE(specials.value(heldWard), 1);

    // No token is given. The wall endpoint answers without one.
    const webtest::Reply r = get(QStringLiteral("/api/kitchen"));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QJsonObject wall = r.json();
    EXPECT_EQ(wall.value(QStringLiteral("meal")).toObject().value(QStringLiteral("code")).toString(),
              kMeal);
    EXPECT_EQ(wall.value(QStringLiteral("atText")).toString(), QStringLiteral("10:30:00"));
    // The lunch cutoff is 10:00 local time on kDay, given as milliseconds since the epoch. The
    // fixed clock of 10:30 is past it.
    EXPECT_EQ(wall.value(QStringLiteral("meal")).toObject().value(QStringLiteral("cutoffMs")).toInteger(),
              QDateTime(kDay, QTime(10, 0)).toMSecsSinceEpoch());

    // Each census row is one ward, so the wall must list exactly as many wards as the census has
    // rows.
    MemoryTable census;
    LoadCensus(kMeal, QStringLiteral("3"), {}, census);
    ASSERT_GT(census.rowCount(), 0);
    ASSERT_EQ(wall.value(QStringLiteral("wards")).toArray().size(), census.rowCount());
    qint64 total = 0;
    for (int row = 0; row < census.rowCount(); ++row) {
        const QJsonObject w = wardOf(wall, census.text(row, QStringLiteral("ward")));
        ASSERT_FALSE(w.isEmpty());
        EXPECT_EQ(w.value(QStringLiteral("total")).toInteger(),
                  census.value(row, QStringLiteral("total")).toLongLong());
        EXPECT_EQ(w.value(QStringLiteral("noOrder")).toInteger(),
                  census.value(row, QStringLiteral("no_order")).toLongLong());
        // counts[line - 1] holds diet_<line>. For example, counts[0] is compared with diet_1 and
        // counts[5] with diet_6.
        for (int line = 1; line <= 6; ++line)
            EXPECT_EQ(w.value(QStringLiteral("counts")).toArray().at(line - 1).toInteger(),
                      census.value(row, QStringLiteral("diet_%1").arg(line)).toLongLong());
        // The menu check's special trays of the ward.
        EXPECT_EQ(w.value(QStringLiteral("specials")).toInteger(),
                  specials.value(census.text(row, QStringLiteral("ward"))));
        // The wall's grand total must be the sum of the census totals, checked after the loop.
        total += census.value(row, QStringLiteral("total")).toLongLong();
    }
    EXPECT_EQ(wall.value(QStringLiteral("totals")).toObject().value(QStringLiteral("total")).toInteger(),
              total);

    // Nothing that names a patient: no HN, no AN, no family name.
    const QString body = QString::fromUtf8(r.body);
    // For every current tray, the whole body is searched for the HN, the AN and the last
    // space-separated word of the patient name. If a name has no space, section(-1) yields the
    // whole name.
    for (const TrayState& t : CurrentTrays(kMeal, kDay)) {
        EXPECT_FALSE(body.contains(t.hn)) << t.hn.toStdString();
        EXPECT_FALSE(body.contains(t.an)) << t.an.toStdString();
        EXPECT_FALSE(body.contains(t.ptname.section(u' ', -1))) << t.ptname.toStdString();
    }
}

TEST_F(WebServiceTest, ChangesSinceThePrintAndPinnedPulls)
{
    // Ward 01's lunch printed; then one diet changes and one patient is discharged.
    const QList<TrayState> trays = CurrentTrays(kMeal, kDay, {QStringLiteral("01")});
    ASSERT_GE(trays.size(), 3);
    // Every ward 01 tray is recorded as printed an hour before kNow, so later differences count as
    // changes since the print.
    QList<LedgerRow> rows = webtest::PrintedRows(trays, kMeal, kDay, kNow.addSecs(-3600));
    // The third tray's pull slip was printed already (its patient no longer eats lunch).
    LedgerRow slip = rows.at(2);
    // A copy of the third tray's printed row becomes a second ledger entry. It is a pull slip, not
    // served, so the wall must show that bed's pull as printed.
    slip.seq = 2;
    slip.kind = LedgerKind::Slip;
    slip.cause = QStringLiteral("pull");
    slip.tray.served = false;
    rows << slip;
    m_store->insert(rows);
    const TrayState& changed = trays.at(0);
    const TrayState& discharged = trays.at(1);
    // The first tray's patient is moved to the smallest nutrition item whose name differs from the
    // current diet. The second tray's patient is discharged on kDay.
    testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(),
                                 QStringLiteral("update ipt_food_menu set nutrition_items_id = "
                                                "(select min(nutrition_items_id) from nutrition_items "
                                                "where name <> '%1') where an = '%2' and meal = '2' "
                                                "and date_id = '3';"
                                                "update ipt set dchstts = '02', dchdate = '2024-06-12' "
                                                "where an = '%3';")
                                     .arg(changed.diet, changed.an, discharged.an));
    QJsonObject w = wardOf(get(QStringLiteral("/api/kitchen")).json(), QStringLiteral("01"));
    QStringList kinds;
    // Each change is flattened to "kind bed", for example "changed 5", so the checks can look for
    // whole entries.
    for (const QJsonValue& c : w.value(QStringLiteral("changes")).toArray())
        kinds << c.toObject().value(QStringLiteral("kind")).toString() + u' ' +
                     c.toObject().value(QStringLiteral("bed")).toString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("changed ") + changed.bed)) << kinds.join(u',').toStdString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("pull ") + discharged.bed)) << kinds.join(u',').toStdString();
    // Captures w by reference, so after w is reassigned below the lambda reads the newer wall.
    // Each pull becomes its bed plus 'P' when printed or '-' otherwise.
    const auto pullBeds = [&] {
        QStringList out;
        for (const QJsonValue& p : w.value(QStringLiteral("pulls")).toArray())
            out << p.toObject().value(QStringLiteral("bed")).toString() +
                       (p.toObject().value(QStringLiteral("printed")).toBool() ? u'P' : u'-');
        return out;
    };
    // Order matters here. The new, unprinted pull of the discharged patient comes before the
    // already-printed pull of the third tray.
    EXPECT_EQ(pullBeds(), (QStringList{discharged.bed + u'-', trays.at(2).bed + u'P'}));

    // Acknowledged on a PC: the printed pull is no longer pinned; the new one stays (its
    // slip is not printed yet). The next read comes after the refresh interval.
    AcknowledgePull(*m_store, kDay, kMeal, trays.at(2).an, trays.at(2).orderNo,
                    QStringLiteral("PC2"), kNow);
    // Both the overridden clock and real time move forward. Without the real wait, the service can
    // answer from its previous read, as the shared-read test shows, and the acknowledgement would
    // not appear.
    SetClockOverride(kNow.addSecs(10));
    QTest::qWait(5100);
    w = wardOf(get(QStringLiteral("/api/kitchen")).json(), QStringLiteral("01"));
    EXPECT_EQ(pullBeds(), QStringList{discharged.bed + u'-'});
}

TEST_F(WebServiceTest, ManyPagesShareOneDatabaseRead)
{
    // All 50 requests are queued before any is waited on, so they reach the service at the same
    // time.
    QList<QNetworkReply*> replies;
    for (int i = 0; i < 50; ++i)
        replies << m_net.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/kitchen").arg(m_port))));
    // waitUntil returns false if the replies never all finish, and the test then stops.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return std::all_of(replies.begin(), replies.end(),
                           [](QNetworkReply* r) { return r->isFinished(); });
    }));
    int served = 0;
    for (QNetworkReply* r : replies) {
        // Not every reply has to be a 200, but at least one must succeed. The real check is that
        // the service read the database exactly once for all of them.
        served += r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        // Replies from QNetworkAccessManager::get belong to the caller. deleteLater frees them
        // once control returns to the event loop.
        r->deleteLater();
    }
    EXPECT_GE(served, 1);
    EXPECT_EQ(m_service->wallReads(), 1);
}

TEST_F(WebServiceTest, ADatabaseFailureKeepsTheLastDataWithItsAgeAndSaysSo)
{
    const webtest::Reply first = get(QStringLiteral("/api/kitchen"));
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(first.json().value(QStringLiteral("ok")).toBool());
    const int wards = first.json().value(QStringLiteral("wards")).toArray().size();
    ASSERT_GT(wards, 0);

    // The census can no longer be read; 70 s later a page asks again.
    testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(),
                                 QStringLiteral("rename table ward to ward_gone"));
    // 70 s after the last good read at kNow. ageMs must be exactly 70000, while atText and the
    // ward list stay those of the kept 10:30 data.
    SetClockOverride(kNow.addSecs(70));
    QTest::qWait(5100);
    const webtest::Reply r = get(QStringLiteral("/api/kitchen"));
    testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(),
                                 QStringLiteral("rename table ward_gone to ward"));
    ASSERT_EQ(r.status, 200);
    const QJsonObject o = r.json();
    EXPECT_FALSE(o.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("ageMs")).toInteger(), 70000);
    EXPECT_EQ(o.value(QStringLiteral("atText")).toString(), QStringLiteral("10:30:00"));
    EXPECT_EQ(o.value(QStringLiteral("wards")).toArray().size(), wards);
    // The page learns that reading failed, not the server's message.
    EXPECT_EQ(o.value(QStringLiteral("error")).toString(), QStringLiteral("อ่านข้อมูลจากฐานข้อมูลไม่ได้"));
    // "ward_gone" would appear only in a database error text, so its absence shows the raw message
    // is not sent.
    EXPECT_FALSE(r.body.contains("ward_gone"));
}

TEST_F(WebServiceTest, ServesTlsWithTheSettingsCertificate)
{
    // Skipped unless an openssl executable is on the path and this Qt build has TLS support.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() ||
        !QSslSocket::supportsSsl())
        GTEST_SKIP() << "no openssl or no TLS in this Qt";
    const QString cert = m_temp.path() + QStringLiteral("/web.crt");
    const QString key = m_temp.path() + QStringLiteral("/web.key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    {
        // Scoped so this IniFile's lifetime ends before ReadWebSettings reads the file again.
        IniFile ini(m_ini);
        ini.writeString(QStringLiteral("WEB"), QStringLiteral("CERT"), cert);
        ini.writeString(QStringLiteral("WEB"), QStringLiteral("KEY"), key);
    }
    WebSettings settings = ReadWebSettings(m_ini);
    settings.port = 0;
    // A second service on its own free port. The fixture's plain HTTP service keeps running
    // alongside it.
    WebService tls(*m_store, settings);
    const quint16 port = tls.listen();

    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/kitchen").arg(port)));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The client trusts only this certificate. NoError with status 200 therefore shows the service
    // presents the certificate and key named in the settings.
    ssl.setCaCertificates(QSslCertificate::fromPath(cert));
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = m_net.get(request);
    ASSERT_TRUE(testsupport::waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();

    // Only one of the two is refused.
    {
        IniFile ini(m_ini);
        // CERT stays set while KEY is emptied. Reading settings with only one of the two must
        // throw.
        ini.writeString(QStringLiteral("WEB"), QStringLiteral("KEY"), QString());
    }
    EXPECT_THROW(ReadWebSettings(m_ini), WebError);
}

TEST_F(WebServiceTest, GetOnlyWithAContentSecurityPolicy)
{
    for (const QString& path : {QStringLiteral("/kitchen"), QStringLiteral("/api/kitchen"),
                                QStringLiteral("/ward/01"), QStringLiteral("/api/ward/01/qr")}) {
        // No token is sent. Even the ward paths, which answer a tokenless GET with 401, must
        // answer these methods with 405.
        for (const QByteArray& method : {QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE")})
            EXPECT_EQ(get(path, {}, method).status, 405) << path.toStdString() << method.constData();
    }
    const webtest::Reply page = get(QStringLiteral("/kitchen"));
    EXPECT_EQ(page.status, 200);
    const QByteArray csp = page.header("Content-Security-Policy");
    // Scripts may come only from the page's own origin, and inline script must not be allowed.
    EXPECT_TRUE(csp.contains("script-src 'self'")) << csp.constData();
    EXPECT_FALSE(csp.contains("unsafe-inline"));
    EXPECT_EQ(page.header("X-Content-Type-Options"), QByteArray("nosniff"));
    // The page carries no inline script for the policy to block.
    EXPECT_FALSE(page.body.contains("<script>"));
}

TEST_F(WebServiceTest, WardDataNeedsItsOwnWardsValidToken)
{
    const NewWardToken t01 = CreateWardToken(*m_store, QStringLiteral("01"), 30, {}, kNow);
    const NewWardToken t02 = CreateWardToken(*m_store, QStringLiteral("02"), 30, {}, kNow);
    // Valid for one day but created two days before kNow, so it has expired by kNow.
    const NewWardToken expired =
        CreateWardToken(*m_store, QStringLiteral("01"), 1, {}, kNow.addDays(-2));
    const NewWardToken revoked = CreateWardToken(*m_store, QStringLiteral("01"), 30, {}, kNow);
    // A second revoke of the same token returns false.
    ASSERT_TRUE(RevokeWardToken(*m_store, revoked.id, kNow));
    EXPECT_FALSE(RevokeWardToken(*m_store, revoked.id, kNow));

    const QList<TrayState> trays = CurrentTrays(kMeal, kDay, {QStringLiteral("01")});
    ASSERT_FALSE(trays.isEmpty());
    const QString someName = trays.first().ptname;
    // Each token must get the same status from both the ward data and the sticker check. The
    // patient's name may appear in the body only when the status is 200.
    const struct {
        QByteArray token;
        int status;
    } cases[] = {{{}, 401},
                 {"not-a-token", 401},
                 {t02.token.toLatin1(), 401},
                 {expired.token.toLatin1(), 401},
                 {revoked.token.toLatin1(), 401},
                 {t01.token.toLatin1(), 200}};
    for (const auto& c : cases) {
        const webtest::Reply r = get(QStringLiteral("/api/ward/01"), c.token);
        EXPECT_EQ(r.status, c.status) << c.token.constData();
        EXPECT_EQ(QString::fromUtf8(r.body).contains(someName), c.status == 200)
            << c.token.constData();
        // The QR text is percent-encoded so its separators survive as one query value.
        const webtest::Reply qr = get(
            QStringLiteral("/api/ward/01/qr?code=") +
                QString::fromLatin1(QUrl::toPercentEncoding(
                    TrayQrText(trays.first().an, kMeal, kDay, TrayFingerprint(trays.first())))),
            c.token);
        EXPECT_EQ(qr.status, c.status) << c.token.constData();
    }
    const QJsonArray rows = get(QStringLiteral("/api/ward/01"), t01.token.toLatin1())
                                .json()
                                .value(QStringLiteral("trays"))
                                .toArray();
    // One row per ward 01 tray. Nothing was printed in this test, so the first tray is
    // "not-printed".
    EXPECT_EQ(rows.size(), trays.size());
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("state")).toString(),
              QStringLiteral("not-printed"));

    // The store keeps the hash, never the token.
    m_store->readData(QStringLiteral("test"), [&](const StoreSql& sql) {
        // Every column of every web_token row is compared with the plain token. None may equal it.
        QSqlQuery q = sql.exec(QStringLiteral("select * from web_token"));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                EXPECT_NE(q.value(i).toString(), t01.token);
    });
    // The stored form is 64 characters long, whatever the token's length.
    EXPECT_EQ(WardTokenHash(t01.token).size(), 64);
}

TEST_F(WebServiceTest, StickerCheckAnswersAsTheToolForTheWardsOwnTraysOnly)
{
    const NewWardToken t02 = CreateWardToken(*m_store, QStringLiteral("02"), 30, {}, kNow);
    const NewWardToken t01 = CreateWardToken(*m_store, QStringLiteral("01"), 30, {}, kNow);
    const TrayState tray = CurrentTrays(kMeal, kDay, {QStringLiteral("01")}).first();
    const QString current = TrayQrText(tray.an, kMeal, kDay, TrayFingerprint(tray));
    // The same tray and meal, but with a fingerprint that does not match the tray's current one.
    const QString stale = TrayQrText(tray.an, kMeal, kDay, QStringLiteral("0badc0de"));
    // Each code is checked against the expected "status". An empty expected status means the reply
    // carries none, as happens when the token is refused.
    const struct {
        QString code;
        QByteArray token;
        QString status;
    } cases[] = {
        {current, t01.token.toLatin1(), QStringLiteral("current")},
        {stale, t01.token.toLatin1(), QStringLiteral("not-current")},
        {current, t02.token.toLatin1(), {}}, // ward 02's token on ward 01's page: refused
        {QStringLiteral("GLN1|000000000|2|2024-06-12|0badc0de"), t01.token.toLatin1(),
         QStringLiteral("unknown")},
        {QStringLiteral("<script>alert(1)</script>"), t01.token.toLatin1(), QStringLiteral("invalid")},
    };
    for (const auto& c : cases) {
        const webtest::Reply r =
            get(QStringLiteral("/api/ward/01/qr?code=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(c.code)),
                c.token);
        EXPECT_EQ(r.json().value(QStringLiteral("status")).toString(), c.status)
            << c.code.toStdString() << " " << r.body.constData();
        // For a known tray the web answer's text must equal the desktop tool's CheckTrayQr text,
        // so both give the same wording.
        if (c.status == u"current" || c.status == u"not-current") {
            EXPECT_EQ(r.json().value(QStringLiteral("text")).toString(),
                      CheckTrayQr(*m_store, c.code).text);
        }
    }
    // Ward 02's page does not answer for a tray of ward 01.
    const webtest::Reply other = get(QStringLiteral("/api/ward/02/qr?code=") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(current)),
                                     t02.token.toLatin1());
    EXPECT_EQ(other.json().value(QStringLiteral("status")).toString(), QStringLiteral("other-ward"));
    EXPECT_FALSE(QString::fromUtf8(other.body).contains(tray.bed + u','));
}

TEST_F(WebServiceTest, TheProgramMakesListsAndRevokesTokensAndAcknowledgesPulls)
{
    // Runs the built web program as a separate process with this test's settings. Its exit code is
    // returned with stdout and stderr joined.
    const auto tool = [&](QStringList args) {
        QProcess p;
        p.start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-web"),
                QStringList{QStringLiteral("--settings"), m_ini} + args);
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() +
                                                              p.readAllStandardError()));
    };
    const auto [made, text] = tool({QStringLiteral("--new-token"), QStringLiteral("01"),
                                    QStringLiteral("--days"), QStringLiteral("3")});
    ASSERT_EQ(made, 0) << text.toStdString();
    // The id is the second space-separated word of the output, and the token is everything after
    // "#t=". The validity checks use the real current time because the child process does not see
    // this process's clock override.
    const QString id = text.section(u' ', 1, 1);
    const QString token = text.section(QStringLiteral("#t="), 1).trimmed();
    EXPECT_TRUE(WardTokenValid(*m_store, QStringLiteral("01"), token, QDateTime::currentDateTime()));

    auto [listed, list] = tool({QStringLiteral("--list-tokens")});
    EXPECT_EQ(listed, 0);
    // A listing line is the id, the ward and the state, separated by tabs. The token itself must
    // never be listed.
    EXPECT_TRUE(list.contains(id + QStringLiteral("\tward 01\tvalid"))) << list.toStdString();
    EXPECT_FALSE(list.contains(token));

    EXPECT_EQ(tool({QStringLiteral("--revoke-token"), id}).first, 0);
    EXPECT_FALSE(WardTokenValid(*m_store, QStringLiteral("01"), token, QDateTime::currentDateTime()));
    EXPECT_TRUE(tool({QStringLiteral("--list-tokens")}).second.contains(id + QStringLiteral("\tward 01\trevoked")));
    // Exit code 2 is returned when revoking a token that is already revoked.
    EXPECT_EQ(tool({QStringLiteral("--revoke-token"), id}).first, 2); // revoked already

    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{QStringLiteral("--new-token"), QStringLiteral("no-such-ward")}, 2},
        {{QStringLiteral("--new-token"), QStringLiteral("01"), QStringLiteral("--days"), QStringLiteral("0")}, 2},
        {{QStringLiteral("--ack-pull"), QStringLiteral("670001001")}, 2}, // no meal, no date
        {{QStringLiteral("--ack-pull"), QStringLiteral("670001001#x"), QStringLiteral("--meal"),
          QStringLiteral("2"), QStringLiteral("--date"), QStringLiteral("2024-06-12")}, 2},
        {{QStringLiteral("--ack-pull"), QStringLiteral("670001001#2"), QStringLiteral("--meal"),
          QStringLiteral("2"), QStringLiteral("--date"), QStringLiteral("2024-06-12")}, 0},
        {{QStringLiteral("--listen"), QStringLiteral("kitchen:80")}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool(c.args).first, c.status) << c.args.join(u' ').toStdString();
    // Only the one successful --ack-pull is recorded, under the key for AN 670001001 and order 2.
    EXPECT_EQ(AcknowledgedPulls(*m_store, kDay, kMeal), QSet<QString>{TrayKey(QStringLiteral("670001001"), 2)});
}

TEST(WebParts, NameInitials)
{
    // Titles in front of the given name are dropped. Each initial is followed by a dot, so
    // "Mr.John Smith" gives "J.S.", and an empty name gives an empty string.
    const struct {
        const char* name;
        const char* initials;
    } cases[] = {
        {"นายสมชาย มั่นคง", "ส.ม."},
        {"นางสาวแก้วตา ใจดี", "ก.จ."}, // the surname's leading vowel is not its initial
        {"เด็กหญิงเกศินี โพธิ์ทอง", "ก.พ."},
        {"Mr.John Smith", "J.S."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

TEST(WebParts, ListenAddresses)
{
    // The port is required and must fit in 16 bits. An IPv6 address needs brackets, since
    // "::1:9000" cannot be told apart from an address. Host names are refused.
    const struct {
        const char* text;
        const char* address; // null: refused
        int port;
    } cases[] = {{"127.0.0.1:8417", "127.0.0.1", 8417},
                 {"0.0.0.0:80", "0.0.0.0", 80},
                 {"[::1]:9000", "::1", 9000},
                 {"::1:9000", nullptr, 0},
                 {"127.0.0.1", nullptr, 0},
                 {"127.0.0.1:99999", nullptr, 0},
                 {"kitchen:80", nullptr, 0}};
    for (const auto& c : cases) {
        const auto parsed = ParseListenAddress(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.has_value(), c.address != nullptr) << c.text;
        if (parsed && c.address) {
            EXPECT_EQ(parsed->first, QHostAddress(QString::fromLatin1(c.address))) << c.text;
            EXPECT_EQ(parsed->second, c.port) << c.text;
        }
    }
    // With no settings, the service binds to the local loopback address only.
    EXPECT_EQ(WebSettings().address, QHostAddress(QHostAddress::LocalHost));
}

} // namespace
