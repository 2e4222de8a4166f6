/*
 * Builds the Thai texts of the error boxes from a caught exception. WindowErrorText sorts the
 * error by dynamic_cast: a failed connect goes to ConnectErrorWindowText, another database error
 * to databaseErrorText, anything else to ErrorText, with noMessageText when no text is left. Each
 * text is lines joined with newlines: a heading, where it failed, the underlying message and the
 * remedy. CurrentWindowErrorText rethrows the exception being handled to reach the same path.
 */
#include "ui/ErrorTexts.h"

#include "data/DSDM.h"
#include "data/DbError.h"

#include <QDir>
#include <QFileInfo>

namespace galloran
{

namespace
{

// The two closing remedies: one points to the main window's settings button, the other to the
// settings dialog already open; ConnectFixPlace picks between them.
const QString kFixInMainWindow =
    QStringLiteral("แก้ค่าการเชื่อมต่อได้ที่หน้าต่างหลัก: กด F1 แล้วกดปุ่ม \"ตั้งค่าเชื่อมต่อ\"");
const QString kFixInDialog = QStringLiteral("แก้ค่าในหน้าต่างนี้ แล้วกด \"เชื่อมต่อ\" อีกครั้ง");

struct Cause {
    QString what;
    QString todo;
};

// The cause of a failed connect in words a kitchen's IT person acts on, from the client
// library's error number.
Cause connectCause(const ConnectError& e)
{
    const QString& code = e.errorCode();
    // A timeout is tested first, so it wins over any error number; an unmatched number gets the
    // generic pair at the end.
    if (e.timedOut())
        return {QStringLiteral("เครื่องแม่ข่ายไม่ตอบภายในเวลาที่กำหนด"),
                QStringLiteral("ตรวจสอบว่าเครื่องแม่ข่ายเปิดอยู่ เครือข่ายเชื่อมถึงกัน และไฟร์วอลล์"
                               "ไม่ได้ปิดกั้นพอร์ตนี้")};
    if (code == u"2002" || code == u"2003")
        return {QStringLiteral("ไม่มีฐานข้อมูลรอรับการเชื่อมต่อที่เครื่องแม่ข่ายและพอร์ตนี้"),
                QStringLiteral("ตรวจสอบว่าเครื่องแม่ข่ายและโปรแกรมฐานข้อมูลเปิดอยู่ และชื่อเครื่อง"
                               " (HOST) กับพอร์ต (PORT) ถูกต้อง")};
    if (code == u"2005")
        return {QStringLiteral("ไม่รู้จักชื่อเครื่องแม่ข่ายนี้"),
                QStringLiteral("ตรวจสอบชื่อหรือหมายเลข IP ของเครื่องแม่ข่าย (HOST)")};
    if (code == u"1045")
        return {QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง หรือผู้ใช้นี้เข้าจากเครื่องนี้ไม่ได้"),
                QStringLiteral("ใส่ผู้ใช้ (User) และรหัสผ่าน (Pass) ใหม่ หรือให้ผู้ดูแลฐานข้อมูล"
                               "ตรวจสอบสิทธิ์ของผู้ใช้นี้")};
    if (code == u"1044")
        return {QStringLiteral("ผู้ใช้นี้ไม่มีสิทธิ์ใช้ฐานข้อมูลนี้"),
                QStringLiteral("ให้ผู้ดูแลฐานข้อมูลให้สิทธิ์ผู้ใช้นี้ในฐานข้อมูลนี้")};
    if (code == u"1049")
        return {QStringLiteral("ไม่พบฐานข้อมูลชื่อนี้บนเครื่องแม่ข่าย"),
                QStringLiteral("ตรวจสอบชื่อฐานข้อมูล (DB)")};
    return {QStringLiteral("เชื่อมต่อไม่สำเร็จ"),
            QStringLiteral("ตรวจสอบค่าการเชื่อมต่อและข้อความจากระบบด้านล่าง")};
}

QString serverLine(const QString& server, int port, const QString& database)
{
    // The two-string arg fills %1 with the database and %2 with the server; the second arg then
    // fills %3 with the port.
    return QStringLiteral("ฐานข้อมูล %1 ที่เครื่องแม่ข่าย %2 พอร์ต %3").arg(database, server).arg(port);
}

QString databaseErrorText(const DbError& e)
{
    const QString message = e.message().trimmed();
    QString head = QStringLiteral("คำสั่งฐานข้อมูลไม่สำเร็จ");
    QString todo = QStringLiteral("ลองทำอีกครั้ง หากยังไม่สำเร็จ ให้แจ้งผู้ดูแลระบบพร้อมข้อความนี้");
    // The phrases match without case and the rights test comes first, so a message matching both
    // groups gets the rights text; other messages keep the default heading and remedy.
    if (message.contains(QStringLiteral("command denied"), Qt::CaseInsensitive) ||
        message.startsWith(QStringLiteral("Access denied"), Qt::CaseInsensitive)) {
        head = QStringLiteral("ผู้ใช้ฐานข้อมูลไม่มีสิทธิ์ทำคำสั่งนี้");
        todo = QStringLiteral("ให้ผู้ดูแลฐานข้อมูลให้สิทธิ์ผู้ใช้นี้ตามคู่มือติดตั้ง "
                              "(README หัวข้อ \"The database rights Galloran needs\")");
    } else if (message.contains(QStringLiteral("Lost connection"), Qt::CaseInsensitive) ||
               message.contains(QStringLiteral("gone away"), Qt::CaseInsensitive) ||
               message.contains(QStringLiteral("did not answer"), Qt::CaseInsensitive)) {
        head = QStringLiteral("การเชื่อมต่อกับฐานข้อมูลขาดระหว่างทำคำสั่ง");
        todo = QStringLiteral("ลองทำอีกครั้ง โปรแกรมจะเชื่อมต่อใหม่เอง หากยังไม่ได้ ให้ตรวจสอบ"
                              "เครื่องแม่ข่ายและเครือข่าย");
    }
    QStringList lines{head};
    // The server line appears only when the data module exists and is configured.
    if (const TDSDM* dm = TDSDM::instance(); dm && dm->isConfigured()) {
        const ConnectionSettings s = dm->currentSettings();
        lines << serverLine(s.server, s.port, s.database);
    }
    lines << QStringLiteral("ข้อความจากฐานข้อมูล: ") + message;
    lines << QStringLiteral("วิธีแก้: ") + todo;
    return lines.join(u'\n');
}

QString noMessageText()
{
    return QStringLiteral("การทำงานไม่สำเร็จ และไม่มีข้อความบอกสาเหตุ\n"
                          "วิธีแก้: ตรวจสอบการเชื่อมต่อฐานข้อมูล ") +
           kFixInMainWindow;
}

} // namespace

QString ConnectErrorWindowText(const ConnectError& e, ConnectFixPlace place)
{
    const ConnectionTarget& t = e.target();
    const Cause cause = connectCause(e);
    QStringList lines{
        QStringLiteral("เชื่อมต่อฐานข้อมูลไม่ได้"),
        QStringLiteral("เครื่องแม่ข่าย (HOST): %1   พอร์ต (PORT): %2").arg(t.server).arg(t.port),
        QStringLiteral("ฐานข้อมูล (DB): %1   ผู้ใช้ (User): %2").arg(t.database, t.user)};
    // A settings file is named by its path; other sources (a system variable of the
    // hospital) by what they are.
    const bool fromFile = !t.source.isEmpty() && QFileInfo(t.source).isAbsolute();
    // An empty source adds no line; an absolute path is shown as a settings file, anything else as
    // a named source.
    if (fromFile)
        lines << QStringLiteral("ไฟล์ตั้งค่า: ") + QDir::toNativeSeparators(t.source);
    else if (!t.source.isEmpty())
        lines << QStringLiteral("ค่าการเชื่อมต่อมาจาก: ") + t.source;
    lines << QStringLiteral("สาเหตุ: ") + cause.what;
    if (!e.reason().trimmed().isEmpty())
        lines << QStringLiteral("ข้อความจากระบบ: ") + e.reason().trimmed();
    QString todo = cause.todo;
    // Values from a settings file or from no named source are fixed in this program; values from
    // another source must be fixed by the administrator at that source.
    if (fromFile || t.source.isEmpty())
        todo += QStringLiteral("\n") +
                (place == ConnectFixPlace::SettingsDialog ? kFixInDialog : kFixInMainWindow);
    else
        todo += QStringLiteral("\nให้ผู้ดูแลระบบแก้ค่าที่ ") + t.source;
    lines << QStringLiteral("วิธีแก้: ") + todo;
    return lines.join(u'\n');
}

QString WindowErrorText(const std::exception& e)
{
    // ConnectError is tested before DbError and takes the default fix place, the main window.
    if (const auto* connect = dynamic_cast<const ConnectError*>(&e))
        return ConnectErrorWindowText(*connect);
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->message().trimmed().isEmpty() ? noMessageText() : databaseErrorText(*db);
    const QString text = ErrorText(e);
    return text.trimmed().isEmpty() ? noMessageText() : text;
}

QString CurrentWindowErrorText()
{
    try {
        // Rethrows the exception being handled so the catch clauses can sort it; with no exception
        // active, throw; calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return WindowErrorText(e);
    } catch (...) {
        return QStringLiteral("เกิดข้อผิดพลาดที่ไม่ทราบสาเหตุ การทำงานนี้หยุดลง\n"
                              "วิธีแก้: ลองทำอีกครั้ง หากยังเกิดซ้ำ ให้แจ้งผู้ดูแลระบบ");
    }
}

} // namespace galloran
