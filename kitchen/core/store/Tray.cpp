/*
 * Builds the two identities a tray has in the ledger: a key made of the AN, '#' and the order
 * number, and a short hash of the ward, bed, diet and remark shown on the sticker.
 */
#include "kitchen/core/store/Tray.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>

namespace galloran
{

QString TrayKey(const QString& an, int orderNo)
{
    // Built in one allocation: the change scan makes one key per tray of the hospital.
    char16_t digits[12];
    int n = 0;
    // The value is negated in unsigned arithmetic so that the most negative int still has a
    // magnitude. Digits are stored least significant first: 12 gives '2','1', which are read back
    // as "AN#12".
    unsigned v = orderNo < 0 ? 0u - unsigned(orderNo) : unsigned(orderNo);
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (orderNo < 0)
        digits[n++] = u'-';
    QString key(an.size() + 1 + n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(key.data());
    o = std::copy_n(reinterpret_cast<const char16_t*>(an.constData()), an.size(), o);
    *o++ = u'#';
    while (n)
        *o++ = digits[--n];
    return key;
}

QString TrayFingerprint(const QString& ward, const QString& bed, const QString& diet,
                        const QString& remark)
{
    const QString text = QStringList{ward, bed, diet, remark}.join(u'|');
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

} // namespace galloran
