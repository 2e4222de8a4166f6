#include "kitchen/core/store/Tray.h"

#include <QCryptographicHash>
#include <QStringList>

namespace galloran
{

QString TrayKey(const QString& an, int orderNo)
{
    return an + u'#' + QString::number(orderNo);
}

QString TrayFingerprint(const QString& ward, const QString& bed, const QString& diet,
                        const QString& remark)
{
    const QString text = QStringList{ward, bed, diet, remark}.join(u'|');
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

} // namespace galloran
