/*
 * Folds one meal's ledger rows into per-tray views. The constructor scans the rows once and keeps
 * two things per tray key: the highest sequence seen, and the highest-sequence row that was not
 * released. printed() and unconfirmed() read only that kept row, so a released row never shows but
 * still raises the next sequence.
 */
#include "kitchen/core/store/Ledger.h"

#include <algorithm>

namespace galloran
{

LedgerView::LedgerView(const QList<LedgerRow>& rows)
{
    for (const LedgerRow& r : rows) {
        const QString key = TrayKey(r.tray);
        // This runs before the released-row skip, so nextSeq stays above a released row's number.
        // An absent key reads as 0, so a tray's first row gets 1.
        m_lastSeq[key] = std::max(m_lastSeq.value(key), r.seq);
        if (r.status == LedgerStatus::Released)
            continue;
        const auto it = m_last.constFind(key);
        // When two rows share a sequence, the first one read is kept.
        if (it == m_last.cend() || it->seq < r.seq)
            m_last.insert(key, r);
    }
}

QHash<QString, TrayState> LedgerView::printed() const
{
    QHash<QString, TrayState> out;
    for (auto it = m_last.cbegin(); it != m_last.cend(); ++it)
        out.insert(it.key(), it->tray);
    return out;
}

QList<LedgerRow> LedgerView::unconfirmed(const QString& exceptRun) const
{
    QList<LedgerRow> out;
    for (const LedgerRow& r : m_last)
        if (r.status == LedgerStatus::Claimed && r.runId != exceptRun)
            out << r;
    std::sort(out.begin(), out.end(), [](const LedgerRow& a, const LedgerRow& b) {
        // Beds are zero-padded to five letters so numeric beds sort by value: "7" becomes "00007"
        // and sorts before "00012". A longer bed is cut to its first five letters.
        return std::make_tuple(a.tray.ward, a.tray.bed.rightJustified(5, u'0', true), a.tray.an,
                               a.tray.orderNo) < std::make_tuple(b.tray.ward,
                                                                 b.tray.bed.rightJustified(
                                                                     5, u'0', true),
                                                                 b.tray.an, b.tray.orderNo);
    });
    return out;
}

QString ClaimedByText(const LedgerRow& claim)
{
    return QStringLiteral("เครื่อง %1 เวลา %2")
        .arg(claim.pc.isEmpty() ? QStringLiteral("-") : claim.pc,
             claim.claimedAt.toString(QStringLiteral("dd/MM HH:mm")));
}

QString UnconfirmedText(const LedgerRow& claim)
{
    return QStringLiteral("พิมพ์แล้วหรือไม่ ไม่ทราบ (") + ClaimedByText(claim) + u')';
}

} // namespace galloran
