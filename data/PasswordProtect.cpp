/*
 * Turns the database password into its stored settings value and back. Encryption runs the
 * password's code page 874 bytes through Rc4, keyed with the SHA-1 digest of the passphrase, and
 * writes the result as Base64; decryption undoes these steps in reverse order. The one-argument
 * overloads take the passphrase from PasswordPassphrase, so a value reads back only under the
 * passphrase it was written with.
 */
#include "data/PasswordProtect.h"

#include "data/IniFile.h"

#include <QCryptographicHash>
#include <array>

namespace galloran
{

namespace
{
// The passphrase the settings files of existing installations were written with.
constexpr char kStockPassphrase[] = "zeb.lantern.48213";

QByteArray keyFor(const QString& passphrase)
{
    // The passphrase is hashed as single-byte (code page 874) characters.
    return QCryptographicHash::hash(IniFile::toCodePage874(passphrase), QCryptographicHash::Sha1);
}
} // namespace

QString PasswordPassphrase()
{
    const QString fromEnv = qEnvironmentVariable("GALLORAN_PASSWORD_KEY");
    // A variable that is set but empty counts as unset, so the stock passphrase applies.
    return fromEnv.isEmpty() ? QString::fromLatin1(kStockPassphrase) : fromEnv;
}

QByteArray Rc4(const QByteArray& key, const QByteArray& data)
{
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    // With an empty key the schedule stays the identity permutation, and the modulo below is never
    // reached with a zero size.
    if (!key.isEmpty()) {
        quint8 j = 0;
        for (int i = 0; i < 256; ++i) {
            // Key bytes repeat in a cycle: with the 20-byte SHA-1 key, s[20] mixes in key byte 0
            // again.
            j = quint8(j + s[i] + quint8(key.at(i % key.size())));
            std::swap(s[i], s[j]);
        }
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    quint8 i = 0, j = 0;
    // Each byte is XORed with one keystream byte, so the same call decrypts what it encrypted, and
    // the output is exactly as long as the input.
    for (qsizetype n = 0; n < data.size(); ++n) {
        i = quint8(i + 1);
        j = quint8(j + s[i]);
        std::swap(s[i], s[j]);
        out[n] = char(quint8(data.at(n)) ^ s[quint8(s[i] + s[j])]);
    }
    return out;
}

QString EncryptPassword(const QString& password, const QString& passphrase)
{
    if (password.isEmpty())
        return QString();
    const QByteArray cipher = Rc4(keyFor(passphrase), IniFile::toCodePage874(password));
    return QString::fromLatin1(cipher.toBase64());
}

QString DecryptPassword(const QString& stored, const QString& passphrase)
{
    // Only whole groups of four characters decode; a shorter value is no password.
    const QByteArray text = stored.trimmed().toLatin1();
    // Characters past the last whole group of four are dropped: a 10-character value decodes only
    // its first 8.
    const QByteArray groups = text.left(text.size() / 4 * 4);
    if (groups.isEmpty())
        return QString();
    const QByteArray cipher = QByteArray::fromBase64(groups);
    return IniFile::fromCodePage874(Rc4(keyFor(passphrase), cipher));
}

bool PasswordFitsCodePage874(const QString& password)
{
    // A character with no code page 874 byte comes back changed, so the comparison fails.
    return IniFile::fromCodePage874(IniFile::toCodePage874(password)) == password;
}

QString PasswordCodePageMessage()
{
    return QStringLiteral("The password has characters that the settings file cannot store "
                          "(only English and Thai letters, digits and the usual signs of code "
                          "page 874). Please choose another password.");
}

QString EncryptPassword(const QString& password)
{
    return EncryptPassword(password, PasswordPassphrase());
}

QString DecryptPassword(const QString& stored)
{
    return DecryptPassword(stored, PasswordPassphrase());
}

} // namespace galloran
