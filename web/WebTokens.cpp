/*
 * Keeps the wards' page tokens and the kitchen's pull acknowledgements in the kitchen store, each
 * function handing one SQL callback to the store's readData or writeData. A token's secret is made
 * here from system randomness, and only its SHA-256 hex is written, with a short id, the ward, a
 * note and its times. Checking a token hashes what the page sends and looks that hash up. Times
 * are written as text in one fixed format and parsed back with the same format, so both directions
 * must keep it.
 */
#include "web/WebTokens.h"

#include "kitchen/core/store/Tray.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <array>

namespace galloran
{

namespace
{

// Fixed width and year first, so the text sorts in time order; a row written in any other format
// reads back as an invalid time.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QString timeText(const QDateTime& t)
{
    return t.toString(kTimeFormat);
}

// A null column, such as revoked_at before any revocation, gives an invalid QDateTime, which
// WardTokenInfo reads as "not revoked".
QDateTime timeOf(const QVariant& v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromString(v.toString(), kTimeFormat);
}

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    // bounded(256) gives 0..255, so each byte is uniform over all 256 values.
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return out;
}

} // namespace

// SHA-256 gives 32 bytes, so the result is always 64 hex characters; the same token always gives
// the same hash, which is what makes it usable as the lookup key.
QString WardTokenHash(const QString& token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

NewWardToken CreateWardToken(KitchenStore& store, const QString& ward, int days,
                             const QString& note, const QDateTime& now)
{
    // A blank or whitespace-only code is refused, but a code that passes is stored exactly as
    // given, untrimmed.
    if (ward.trimmed().isEmpty())
        throw StoreError(QStringLiteral("a ward token needs a ward code"));
    if (days < 1)
        throw StoreError(QStringLiteral("a ward token is valid for at least one day"));
    NewWardToken t;
    // 32 bytes in base64url without the trailing "=" come to 43 characters, and none of them needs
    // escaping in a URL.
    t.token = QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding |
                                                           QByteArray::OmitTrailingEquals));
    // 6 bytes give a 12-character hex id.
    t.id = QString::fromLatin1(randomBytes(6).toHex());
    t.expiresAt = now.addDays(days);
    store.writeData(QStringLiteral("writing a ward token"), [&](const StoreSql& sql) {
        // The hash goes in, never the token; a null note becomes an empty string and a longer one
        // is cut to 200 characters.
        sql.exec(QStringLiteral("insert into web_token (token_hash, id, ward, note, created_at, "
                                "expires_at, revoked_at) values (?, ?, ?, ?, ?, ?, null)"),
                 {WardTokenHash(t.token), t.id, ward, note.isNull() ? QStringLiteral("") : note.left(200), timeText(now),
                  timeText(t.expiresAt)});
    });
    return t;
}

bool WardTokenValid(KitchenStore& store, const QString& ward, const QString& token,
                    const QDateTime& now)
{
    // Returns false at once, without reading the store.
    if (token.isEmpty() || ward.isEmpty())
        return false;
    bool valid = false;
    store.readData(QStringLiteral("checking a ward token"), [&](const StoreSql& sql) {
        QSqlQuery q = sql.exec(QStringLiteral("select ward, expires_at, revoked_at from web_token "
                                              "where token_hash = ?"),
                               {WardTokenHash(token)});
        // No row leaves valid false. The ward must match exactly, case included, and the expiry
        // must be strictly after now, so the token is refused at the very instant it expires.
        if (q.next())
            valid = q.value(0).toString() == ward && q.value(2).isNull() &&
                    timeOf(q.value(1)) > now;
    });
    return valid;
}

bool RevokeWardToken(KitchenStore& store, const QString& id, const QDateTime& now)
{
    bool revoked = false;
    store.writeData(QStringLiteral("revoking a ward token"), [&](const StoreSql& sql) {
        // Only a row not yet revoked is updated: a second revocation, or an unknown id, changes no
        // row and returns false, and the first revocation time is kept.
        QSqlQuery q = sql.exec(
            QStringLiteral("update web_token set revoked_at = ? where id = ? and revoked_at is null"),
            {timeText(now), id});
        revoked = q.numRowsAffected() > 0;
    });
    return revoked;
}

QList<WardTokenInfo> WardTokens(KitchenStore& store)
{
    QList<WardTokenInfo> out;
    store.readData(QStringLiteral("listing the ward tokens"), [&](const StoreSql& sql) {
        // Cleared inside the callback so the list holds one pass of rows, however many times
        // readData runs it.
        out.clear();
        QSqlQuery q = sql.exec(QStringLiteral("select id, ward, note, created_at, expires_at, "
                                              "revoked_at from web_token order by created_at desc"));
        while (q.next())
            out << WardTokenInfo{q.value(0).toString(), q.value(1).toString(),
                                 q.value(2).toString(), timeOf(q.value(3)), timeOf(q.value(4)),
                                 timeOf(q.value(5))};
    });
    return out;
}

void AcknowledgePull(KitchenStore& store, const QDate& date, const QString& meal,
                     const QString& an, int orderNo, const QString& pc, const QDateTime& at)
{
    const QString day = date.toString(Qt::ISODate);
    store.writeData(QStringLiteral("acknowledging a pull"), [&](const StoreSql& sql) {
        // Acknowledged once is enough: a second acknowledgement keeps the first row.
        QSqlQuery q = sql.exec(QStringLiteral("select count(*) from web_pull_ack where meal_date = ? "
                                              "and meal = ? and an = ? and order_no = ?"),
                               {day, meal, an, orderNo});
        // This return leaves only the callback, so no row is added for a tray already
        // acknowledged.
        if (q.next() && q.value(0).toInt() > 0)
            return;
        sql.exec(QStringLiteral("insert into web_pull_ack (meal_date, meal, an, order_no, "
                                "acked_at, pc) values (?, ?, ?, ?, ?, ?)"),
                 {day, meal, an, orderNo, timeText(at), pc});
    });
}

QSet<QString> AcknowledgedPulls(KitchenStore& store, const QDate& date, const QString& meal)
{
    QSet<QString> out;
    store.readData(QStringLiteral("reading the acknowledged pulls"), [&](const StoreSql& sql) {
        out.clear();
        QSqlQuery q = sql.exec(QStringLiteral("select an, order_no from web_pull_ack where "
                                              "meal_date = ? and meal = ?"),
                               {date.toString(Qt::ISODate), meal});
        while (q.next())
            out.insert(TrayKey(q.value(0).toString(), q.value(1).toInt()));
    });
    return out;
}

} // namespace galloran
