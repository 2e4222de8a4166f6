/*
 * Answers HTTP for the kitchen wall and the ward pages: "/" redirects to the kitchen page, fixed
 * page files come from the Qt resources, and three JSON routes serve the wall data, a ward's trays
 * and a check of a sticker's QR text. ReadWebSettings turns the WEB settings section into
 * WebSettings, the constructor registers every route, and listen sets up TLS when a certificate is
 * named and binds the address. The two data routes go through serveKept, which rereads at most
 * once per refresh interval for each cache entry and otherwise answers from the last data read.
 * The m_reading flag, shared by serveKept and wardQr, keeps a second read from starting while one
 * runs. Every route's response gets the same security headers afterwards.
 */
#include "web/WebService.h"

#include "data/Clock.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/Workstation.h"
#include "kitchen/core/MealChanges.h"
#include "web/WebTokens.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrlQuery>
#include <cstdio>
#ifndef QT_NO_SSL
#include <QSslCertificate>
#include <QSslKey>
#endif

namespace galloran
{

namespace
{

using Status = QHttpServerResponse::StatusCode;

// Scripts and styles come from the service's own files only; nothing inline, nothing
// from elsewhere, no frames, no forms.
const QByteArray kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// What a page shows when the database cannot be read; the details go to the log, never
// to a page anyone on the network may open.
const QString kReadFailed = QStringLiteral("อ่านข้อมูลจากฐานข้อมูลไม่ได้");

// Flushed at once so a log line is not held in the stderr buffer.
void log(const QString& text)
{
    std::fprintf(stderr, "galloran-web: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The status defaults to 200; compact output keeps the repeatedly polled answers small.
QHttpServerResponse json(const QJsonObject& o, Status status = Status::Ok)
{
    return QHttpServerResponse(QByteArrayLiteral("application/json; charset=utf-8"),
                               QJsonDocument(o).toJson(QJsonDocument::Compact), status);
}

// The error shape every refused request gets: {"ok": false, "error": text} with the given status.
QHttpServerResponse refused(Status status, const QString& text)
{
    return json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}},
                status);
}

// Only names given by the routes below reach this; a name with no resource gives a bare 404.
QHttpServerResponse asset(const QString& name, const QByteArray& type)
{
    QFile f(QStringLiteral(":/galloran/web/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QHttpServerResponse(Status::NotFound);
    return QHttpServerResponse(type, f.readAll());
}

// The routes accept every method, so each handler checks for GET itself and answers 405 otherwise.
bool isGet(const QHttpServerRequest& r)
{
    return r.method() == QHttpServerRequest::Method::Get;
}

QHttpServerResponse notAllowed()
{
    QHttpServerResponse r(QByteArrayLiteral("text/plain; charset=utf-8"),
                          QByteArrayLiteral("GET only\n"), Status::MethodNotAllowed);
    // A 405 must name the methods accepted, here the single one.
    r.setHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("GET"));
    return r;
}

// A ward code as the hospital writes them: letters, digits and a few marks. Anything else
// is no ward and is not looked up.
bool plausibleWard(const QString& ward)
{
    // Letters and digits of any script, underscore, dot and hyphen, 1 to 32 of them, anchored at
    // both ends: "3A" and "ICU-2" pass, "" and "a/b" do not. Static so the pattern is compiled
    // once.
    static const QRegularExpression code(QStringLiteral("^[\\p{L}\\p{N}_.-]{1,32}$"));
    return code.match(ward).hasMatch();
}

} // namespace

QString WebSection()
{
    return QStringLiteral("WEB");
}

std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text)
{
    const QString t = text.trimmed();
    const int colon = t.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = t.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        return std::nullopt; // an IPv6 address goes in brackets
    bool ok = false;
    // toUInt fails on an empty port ("host:") and on non-digits; above 65535 is refused, while 0
    // passes.
    const uint port = t.mid(colon + 1).toUInt(&ok);
    QHostAddress address;
    if (!ok || port > 65535 || !address.setAddress(host))
        return std::nullopt;
    return std::make_pair(address, static_cast<quint16>(port));
}

// An absent or empty LISTEN or REFRESH leaves that member of WebSettings as it is; any value given
// but malformed throws WebError rather than falling back.
WebSettings ReadWebSettings(const QString& iniFile)
{
    WebSettings s;
    s.settingsFile = iniFile;
    const IniFile ini(iniFile);
    const QString listen = ini.readString(WebSection(), QStringLiteral("LISTEN")).trimmed();
    if (!listen.isEmpty()) {
        const auto parsed = ParseListenAddress(listen);
        if (!parsed)
            throw WebError(QStringLiteral("[WEB] LISTEN=%1 in %2 is no ADDRESS:PORT")
                               .arg(listen, iniFile));
        s.address = parsed->first;
        s.port = parsed->second;
    }
    s.certificateFile = ini.readString(WebSection(), QStringLiteral("CERT")).trimmed();
    s.keyFile = ini.readString(WebSection(), QStringLiteral("KEY")).trimmed();
    // TLS needs the pair, so exactly one of the two set is an error; neither set means plain HTTP.
    if (s.certificateFile.isEmpty() != s.keyFile.isEmpty())
        throw WebError(QStringLiteral("[WEB] in %1 names a CERT without a KEY or a KEY without a "
                                      "CERT: TLS needs both").arg(iniFile));
    const QString refresh = ini.readString(WebSection(), QStringLiteral("REFRESH")).trimmed();
    if (!refresh.isEmpty()) {
        bool ok = false;
        s.refreshSeconds = refresh.toInt(&ok);
        // "0", "15" and "five" all throw: the interval must be whole seconds from 1 to 10.
        if (!ok || s.refreshSeconds < 1 || s.refreshSeconds > 10)
            throw WebError(QStringLiteral("[WEB] REFRESH=%1 in %2: seconds from 1 to 10")
                               .arg(refresh, iniFile));
    }
    return s;
}

WebService::WebService(KitchenStore& store, WebSettings settings, QObject* parent)
    : QObject(parent), m_store(store), m_settings(std::move(settings)),
      m_server(std::make_unique<QHttpServer>())
{
    QHttpServer& s = *m_server;
    s.route(QStringLiteral("/"), [](const QHttpServerRequest& r) {
        if (!isGet(r))
            return notAllowed();
        // 302 Found, so a browser opening the bare address lands on the kitchen page.
        QHttpServerResponse resp(Status::Found);
        resp.setHeader(QByteArrayLiteral("Location"), QByteArrayLiteral("/kitchen"));
        return resp;
    });
    s.route(QStringLiteral("/kitchen"), [](const QHttpServerRequest& r) {
        return isGet(r) ? asset(QStringLiteral("kitchen.html"), "text/html; charset=utf-8")
                        : notAllowed();
    });
    // Every /ward/<code> serves the same page; the code is checked only by the API routes the page
    // calls.
    s.route(QStringLiteral("/ward/<arg>"), [](const QString&, const QHttpServerRequest& r) {
        return isGet(r) ? asset(QStringLiteral("ward.html"), "text/html; charset=utf-8")
                        : notAllowed();
    });
    for (const auto& [name, type] :
         {std::pair{QStringLiteral("pages.css"), QByteArrayLiteral("text/css; charset=utf-8")},
          std::pair{QStringLiteral("kitchen.js"), QByteArrayLiteral("text/javascript; charset=utf-8")},
          std::pair{QStringLiteral("ward.js"), QByteArrayLiteral("text/javascript; charset=utf-8")},
          std::pair{QStringLiteral("common.js"), QByteArrayLiteral("text/javascript; charset=utf-8")}}) {
        // name and type are captured by value, so each route keeps its own pair after the loop's
        // temporary list is gone.
        s.route(QStringLiteral("/") + name, [name, type](const QHttpServerRequest& r) {
            return isGet(r) ? asset(name, type) : notAllowed();
        });
    }
    s.route(QStringLiteral("/api/kitchen"), [this](const QHttpServerRequest& r) {
        return isGet(r) ? kitchenData() : notAllowed();
    });
    s.route(QStringLiteral("/api/ward/<arg>/qr"),
            [this](const QString& ward, const QHttpServerRequest& r) {
                return isGet(r) ? wardQr(ward, r) : notAllowed();
            });
    s.route(QStringLiteral("/api/ward/<arg>"),
            [this](const QString& ward, const QHttpServerRequest& r) {
                return isGet(r) ? wardData(ward, r) : notAllowed();
            });
    // Adds the same headers to each response the routes return, errors included; no-store keeps a
    // browser from showing cached data as current.
    s.afterRequest([](QHttpServerResponse&& resp) {
        resp.setHeader(QByteArrayLiteral("Content-Security-Policy"), kPolicy);
        resp.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
        resp.setHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
        resp.setHeader(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
        resp.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
        return std::move(resp);
    });
}

WebService::~WebService() = default;

// Returns the port actually bound, which differs from the settings only when they ask for port 0.
quint16 WebService::listen()
{
    if (!m_settings.certificateFile.isEmpty()) {
#ifndef QT_NO_SSL
        QFile certFile(m_settings.certificateFile), keyFile(m_settings.keyFile);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            throw WebError(QStringLiteral("cannot read the certificate %1 or the key %2")
                               .arg(m_settings.certificateFile, m_settings.keyFile));
        const QSslCertificate cert(&certFile, QSsl::Pem);
        // The key is tried as RSA, then as EC; seek(0) is needed because the first attempt has
        // read the file to its end.
        QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        if (key.isNull()) {
            keyFile.seek(0);
            key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
        }
        if (cert.isNull() || key.isNull())
            throw WebError(QStringLiteral("the certificate %1 or the key %2 is no PEM file "
                                          "(an unencrypted key)")
                               .arg(m_settings.certificateFile, m_settings.keyFile));
        m_server->sslSetup(cert, key);
#else
        // A build without SSL refuses CERT and KEY instead of quietly serving plain HTTP.
        throw WebError(QStringLiteral("this build has no TLS: remove CERT and KEY and put the "
                                      "service behind the hospital's reverse proxy"));
#endif
    }
    const quint16 port = m_server->listen(m_settings.address, m_settings.port);
    if (port == 0)
        throw WebError(QStringLiteral("cannot listen on %1:%2 (in use, or not an address of "
                                      "this computer)")
                           .arg(m_settings.address.toString())
                           .arg(m_settings.port));
    return port;
}

bool WebService::due(const Kept& kept) const
{
    // Due when never tried or when the interval has passed since the last try: REFRESH=5 makes it
    // due after 5000 ms. The timer starts at the try, not at success, so a failing database is
    // also retried only once per interval.
    return !kept.tried.isValid() || kept.tried.elapsed() >= m_settings.refreshSeconds * 1000LL;
}

QHttpServerResponse WebService::serveKept(Kept& kept, const std::function<QJsonObject()>& read)
{
    // A request arriving while another read runs is answered from the kept data instead of
    // starting a second read.
    if (due(kept) && !m_reading) {
        m_reading = true;
        kept.tried.start();
        try {
            QJsonObject data = read();
            // Data is replaced only on success, so a failed read keeps the last good data, served
            // with ok false.
            kept.data = std::move(data);
            kept.dataAt = Now();
            kept.ok = true;
        } catch (const std::exception& e) {
            // Logged only when the previous read had succeeded, so a database that stays down does
            // not add a line per request.
            if (kept.ok)
                log(ErrorText(e));
            kept.ok = false;
        }
        m_reading = false;
    }
    // Nothing read yet: a try made with no read running now means it failed; otherwise a read is
    // still going.
    if (kept.data.isEmpty())
        return refused(Status::ServiceUnavailable,
                       kept.tried.isValid() && !m_reading ? kReadFailed
                                                          : QStringLiteral("กำลังอ่านข้อมูล"));
    // A copy, so ok, ageMs and error are added to the answer and never stored in the cache.
    QJsonObject out = kept.data;
    out.insert(QStringLiteral("ok"), kept.ok);
    // The age of the data by the server's clock: the page compares it with its own, so
    // that a wrong clock on the TV does not hide stale data.
    out.insert(QStringLiteral("ageMs"), kept.dataAt.msecsTo(Now()));
    if (!kept.ok)
        out.insert(QStringLiteral("error"), kReadFailed);
    return json(out);
}

QHttpServerResponse WebService::kitchenData()
{
    return serveKept(m_wall, [this] {
        // Counts reads actually made, not requests answered from the cache.
        ++m_wallReads;
        const QDateTime now = Now();
        const std::optional<WallMeal> meal = CurrentWallMeal(m_settings.settingsFile, now);
        if (!meal)
            throw WebError(QStringLiteral("no meal has a serving time ([MEAL-TIME])"));
        // The same m_ages goes to every wall read, so a change keeps its first-seen time from one
        // read to the next.
        return BuildWallData(m_store, *meal, now, m_ages);
    });
}

bool WebService::tokenOpens(const QString& ward, const QHttpServerRequest& request)
{
    // Only "Bearer <token>" is accepted, matched case-sensitively; the token is read as Latin-1.
    const QByteArray header = request.value(QByteArrayLiteral("Authorization")).trimmed();
    if (!header.startsWith("Bearer "))
        return false;
    const QString token = QString::fromLatin1(header.mid(7).trimmed());
    try {
        return WardTokenValid(m_store, ward, token, Now());
    } catch (const std::exception& e) {
        log(ErrorText(e));
        return false;
    }
}

QHttpServerResponse WebService::wardData(const QString& ward, const QHttpServerRequest& request)
{
    // The code is checked before the token so a malformed code never reaches the database; both
    // cases give the same answer, which does not tell a bad code from a bad token.
    if (!plausibleWard(ward) || !tokenOpens(ward, request))
        return refused(Status::Unauthorized,
                       QStringLiteral("ต้องใช้ลิงก์ของหอผู้ป่วยที่ยังไม่หมดอายุ"));
    // Each ward has its own Kept, with its own data and refresh timer; holding the shared pointer
    // keeps it alive even if the map is cleared.
    const std::shared_ptr<Kept> kept = keptOf(ward);
    return serveKept(*kept, [this, ward] {
        const QDateTime now = Now();
        const std::optional<WallMeal> meal = CurrentWallMeal(m_settings.settingsFile, now);
        if (!meal)
            throw WebError(QStringLiteral("no meal has a serving time ([MEAL-TIME])"));
        return BuildWardData(m_store, *meal, ward, now);
    });
}

std::shared_ptr<WebService::Kept> WebService::keptOf(const QString& ward)
{
    // Only wards whose token was accepted get an entry; forget them all now and then.
    if (m_wards.size() > 500 && !m_wards.contains(ward))
        m_wards.clear();
    std::shared_ptr<Kept>& kept = m_wards[ward];
    if (!kept)
        kept = std::make_shared<Kept>();
    return kept;
}

QHttpServerResponse WebService::wardQr(const QString& ward, const QHttpServerRequest& request)
{
    if (!plausibleWard(ward) || !tokenOpens(ward, request))
        return refused(Status::Unauthorized,
                       QStringLiteral("ต้องใช้ลิงก์ของหอผู้ป่วยที่ยังไม่หมดอายุ"));
    const QString text = request.query().queryItemValue(QStringLiteral("code"),
                                                        QUrl::FullyDecoded);
    const auto answer = [](const QString& status, const QString& text) {
        return json(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("text"), text}});
    };
    // The text's form is checked first, so malformed text needs no database read and is no error
    // but an "invalid" answer.
    if (!ParseTrayQr(text))
        return answer(QStringLiteral("invalid"),
                      QStringLiteral("ไม่ใช่รหัสสติกเกอร์อาหาร (GLN1|AN|มื้อ|วันที่|รหัส)"));
    // Unlike serveKept there is no kept answer to fall back on, so the client is told to try
    // again.
    if (m_reading)
        return refused(Status::ServiceUnavailable, QStringLiteral("กำลังอ่านข้อมูล ลองอีกครั้ง"));
    m_reading = true;
    // Clears the flag on every return and on an exception.
    const auto done = qScopeGuard([this] { m_reading = false; });
    try {
        const TrayQrAnswer a = CheckTrayQr(m_store, text);
        // An unknown admission is reported before the ward check, since with no admission there is
        // no ward to compare.
        if (a.status == TrayQrStatus::UnknownAdmission)
            return answer(QStringLiteral("unknown"), a.text);
        // A ward's page answers for its own trays only.
        if (!QrBelongsToWard(m_store, text, ward))
            return answer(QStringLiteral("other-ward"), QStringLiteral("ไม่ใช่ถาดของหอผู้ป่วยนี้"));
        return answer(a.status == TrayQrStatus::Current ? QStringLiteral("current")
                                                        : QStringLiteral("not-current"),
                      a.text);
    } catch (const std::exception& e) {
        log(ErrorText(e));
        return refused(Status::ServiceUnavailable, kReadFailed);
    }
}

} // namespace galloran
