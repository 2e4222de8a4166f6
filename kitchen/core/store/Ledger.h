#pragma once
// The ledger of one meal and date as the runs read it: each tray's last state (the latest
// row that was not released) and its next sequence number.
#include "kitchen/core/store/KitchenStore.h"

#include <QHash>

namespace galloran
{

class LedgerView
{
public:
    LedgerView() = default;
    explicit LedgerView(const QList<LedgerRow>& rows);

    // Per tray key (TrayKey): the latest row that was not released.
    const QHash<QString, LedgerRow>& last() const { return m_last; }
    // Per tray key: the tray as last printed (or claimed).
    QHash<QString, TrayState> printed() const;
    // The sequence number a new row of the tray takes.
    int nextSeq(const QString& trayKey) const { return m_lastSeq.value(trayKey) + 1; }
    // The trays whose last row is a claim nobody confirmed (a run printing now, or a PC
    // that stopped between claiming and printing), except those of run `exceptRun`; in
    // ward, bed and AN order.
    QList<LedgerRow> unconfirmed(const QString& exceptRun = {}) const;

private:
    QHash<QString, LedgerRow> m_last;
    QHash<QString, int> m_lastSeq;
};

// Who claimed and when: "เครื่อง PC เวลา dd/MM hh:mm".
QString ClaimedByText(const LedgerRow& claim);
// The text a person reads for a claim nobody confirmed: "พิมพ์แล้วหรือไม่ ไม่ทราบ (เครื่อง
// PC เวลา dd/MM hh:mm)".
QString UnconfirmedText(const LedgerRow& claim);

} // namespace galloran
