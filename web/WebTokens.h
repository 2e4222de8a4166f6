#pragma once
// The tokens that open a ward's page, and the kitchen's acknowledgements of pull slips,
// kept in the kitchen store (tables web_token and web_pull_ack).
//
// A token is 32 random bytes written in base64url (43 characters). The store keeps only
// its SHA-256; the token itself is shown once, when it is made, to the person who sets up
// the ward's tablet. A token opens its own ward's page only, until it expires or is
// revoked.
#include "kitchen/core/store/KitchenStore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace galloran
{

struct NewWardToken {
    QString id;    // the short name of the token, for listing and revoking
    QString token; // the secret, shown once
    QDateTime expiresAt;
};

struct WardTokenInfo {
    QString id;
    QString ward;
    QString note;
    QDateTime createdAt;
    QDateTime expiresAt;
    QDateTime revokedAt; // invalid unless revoked
};

// The SHA-256 of a token, lower-case hex: what the store keeps.
QString WardTokenHash(const QString& token);

// Makes a token for `ward` valid for `days` days from `now`. Throws StoreError.
NewWardToken CreateWardToken(KitchenStore& store, const QString& ward, int days,
                             const QString& note, const QDateTime& now);

// Whether `token` opens the page of `ward` at `now`: made for that ward, not expired, not
// revoked. An empty token opens nothing. Throws StoreError.
bool WardTokenValid(KitchenStore& store, const QString& ward, const QString& token,
                    const QDateTime& now);

// Revokes the token with this id (false when there is none or it was revoked already).
bool RevokeWardToken(KitchenStore& store, const QString& id, const QDateTime& now);

// Every token, newest first (never the secrets: they are not kept).
QList<WardTokenInfo> WardTokens(KitchenStore& store);

// The kitchen saw to the pull of a tray (AN, order) for a meal and date.
void AcknowledgePull(KitchenStore& store, const QDate& date, const QString& meal,
                     const QString& an, int orderNo, const QString& pc, const QDateTime& at);
// The tray keys (TrayKey) whose pulls were acknowledged for a meal and date.
QSet<QString> AcknowledgedPulls(KitchenStore& store, const QDate& date, const QString& meal);

} // namespace galloran
