#pragma once
// The protected form of the database password in the connection settings file:
// RC4 keyed with the SHA-1 digest of a passphrase, over the password's code page 874
// bytes, written as standard Base64. An empty password is stored as an empty value.
//
// The passphrase is a setting: the environment variable GALLORAN_PASSWORD_KEY when it
// is set and not empty, otherwise the stock passphrase that existing settings files
// were written with.
#include <QByteArray>
#include <QString>

namespace galloran
{

QString PasswordPassphrase();

// False when the password has a character that code page 874 cannot hold (such a
// password would be stored as "?" and then never match); PasswordCodePageMessage()
// is the text that says so.
bool PasswordFitsCodePage874(const QString& password);
QString PasswordCodePageMessage();

QString EncryptPassword(const QString& password);
QString DecryptPassword(const QString& stored);

// With an explicit passphrase (tests, converting files to another passphrase).
QString EncryptPassword(const QString& password, const QString& passphrase);
QString DecryptPassword(const QString& stored, const QString& passphrase);

// RC4 over `data` with a fresh key schedule from `key` (exposed for its tests).
QByteArray Rc4(const QByteArray& key, const QByteArray& data);

} // namespace galloran
