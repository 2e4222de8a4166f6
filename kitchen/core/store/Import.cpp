// Taking over the run record of earlier versions: an SQLite file with one table
// "printed" (one row per admission and run: the first order of the admission, as those
// versions kept it).
#include "kitchen/core/store/KitchenStore.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <atomic>

namespace galloran
{

ImportResult ImportRunRecord(KitchenStore& store, const QString& file, const QString& pc)
{
    if (!QFileInfo(file).isFile())
        throw StoreError(QStringLiteral("run record %1: no such file").arg(file));
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("galloran-run-record-import-%1").arg(++counter);
    // Per meal and date (in the record's order), its rows in the order they were written.
    QList<QPair<QString, QDate>> groups;
    QHash<QPair<QString, QDate>, QList<LedgerRow>> byGroup;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral(
                    "select run, meal, meal_date, an, hn, ptname, ward, ward_name, bed, diet, "
                    "remark, npo, served, fingerprint, printed_at from printed order by id"))) {
                error = q.lastError().text();
            } else {
                while (q.next()) {
                    LedgerRow r;
                    r.runId = q.value(0).toString();
                    r.meal = q.value(1).toString();
                    r.date = QDate::fromString(q.value(2).toString(), Qt::ISODate);
                    r.tray.an = q.value(3).toString();
                    r.tray.orderNo = 1;
                    r.tray.hn = q.value(4).toString();
                    r.tray.ptname = q.value(5).toString();
                    r.tray.ward = q.value(6).toString();
                    r.tray.wardName = q.value(7).toString();
                    r.tray.bed = q.value(8).toString();
                    r.tray.diet = q.value(9).toString();
                    r.tray.remark = q.value(10).toString();
                    r.tray.npo = q.value(11).toInt() != 0;
                    r.tray.served = q.value(12).toInt() != 0;
                    // The fingerprint of the state, computed as the stickers compute it now.
                    r.fingerprint = TrayFingerprint(r.tray);
                    r.claimedAt = QDateTime::fromString(q.value(14).toString(), Qt::ISODateWithMs);
                    r.confirmedAt = r.claimedAt;
                    r.status = LedgerStatus::Printed;
                    r.kind = r.tray.served ? LedgerKind::Sticker : LedgerKind::None;
                    r.cause = QStringLiteral("import");
                    r.pc = pc;
                    r.printer = QStringLiteral("run record %1").arg(QFileInfo(file).fileName());
                    if (r.runId.size() != 36)
                        r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    if (!r.date.isValid() || r.meal.isEmpty() || r.tray.an.isEmpty())
                        continue;
                    const auto key = qMakePair(r.meal, r.date);
                    if (!byGroup.contains(key))
                        groups << key;
                    byGroup[key] << r;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw StoreError(QStringLiteral("run record %1: %2").arg(file, error));

    ImportResult result;
    for (const auto& key : groups) {
        // Trays the store already knows are its own: their history stays as it is.
        QSet<QString> known;
        for (const LedgerRow& r : store.ledger(key.first, key.second))
            known.insert(r.tray.an);
        QHash<QString, int> seq;
        QList<LedgerRow> rows;
        QSet<QString> skipped;
        for (LedgerRow r : byGroup.value(key)) {
            if (known.contains(r.tray.an)) {
                skipped.insert(r.tray.an);
                continue;
            }
            r.seq = ++seq[r.tray.an];
            rows << r;
        }
        // One transaction per meal and date: a second import finds the trays and skips them.
        store.insert(rows);
        result.rows += int(rows.size());
        result.trays += int(seq.size());
        result.skippedTrays += int(skipped.size());
    }
    return result;
}

} // namespace galloran
