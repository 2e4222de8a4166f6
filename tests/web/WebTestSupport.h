#pragma once
// Shared by the web service's tests: a GET (or any method) against a running service,
// waited for in the event loop, and the settings file of a test service.
#include "TestSupport.h"

#include "data/IniFile.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <utility>

namespace webtest
{

struct Reply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

inline Reply Fetch(QNetworkAccessManager& net, const QUrl& url, const QByteArray& token = {},
                   const QByteArray& method = "GET")
{
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = net.sendCustomRequest(request, method);
    testsupport::waitUntil([reply] { return reply->isFinished(); }, 60000);
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return r;
}

// The program's settings file for the test database `db`, with lunch served at 12:00 and
// its orders closing at 10:00, the kitchen store in the SQLite file `storeFile`.
inline void WriteServiceSettings(const QString& path, const QString& db, const QString& storeFile)
{
    testsupport::TestDb::writeSettingsFile(path, testsupport::TestDb::settings(db));
    galloran::IniFile ini(path);
    ini.writeString("MEAL-TIME", "1", QStringLiteral("07:00"));
    ini.writeString("MEAL-TIME", "2", QStringLiteral("12:00"));
    ini.writeString("MEAL-TIME", "3", QStringLiteral("17:00"));
    ini.writeString("MEAL-CUTOFF", "2", QStringLiteral("10:00"));
    ini.writeString("KITCHEN", "STORE_FILE", storeFile);
}

// The ledger rows of a sticker run that printed `trays` for a meal and date at `at`.
inline QList<galloran::LedgerRow> PrintedRows(const QList<galloran::TrayState>& trays,
                                              const QString& meal, const QDate& date,
                                              const QDateTime& at)
{
    QList<galloran::LedgerRow> rows;
    for (const galloran::TrayState& t : trays) {
        galloran::LedgerRow row;
        row.date = date;
        row.meal = meal;
        row.tray = t;
        row.status = galloran::LedgerStatus::Printed;
        row.cause = QStringLiteral("run");
        row.fingerprint = galloran::TrayFingerprint(t);
        row.runId = QStringLiteral("00000000-0000-0000-0000-000000000001");
        row.pc = QStringLiteral("PC1");
        row.printer = QStringLiteral("test");
        row.claimedAt = row.confirmedAt = at;
        rows << row;
    }
    return rows;
}

} // namespace webtest
