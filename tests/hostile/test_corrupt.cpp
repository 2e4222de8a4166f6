// Corrupt files and data: settings files with garbage, a password that is not Base64,
// report templates whose layout, script, SQL text or declarations are broken, a missing
// or short "KSK-param.txt", and configuration rows that do not read. Each must end in a
// clear message, and the program must go on working afterwards.
#include "tests/kitchen/KitchenFixture.h"

#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/BoardTab.h"
#include "kitchen/export/ExcelWorkbook.h"
#include "reports/ReportPrint.h"
#include "reports/core/functions/ContextFunctions.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/TextMetrics.h"
#include "ui/ConnectingDialog.h"
#include "ui/LookupComboBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace galloran;

namespace
{

// Fills the array with bytes from a generator seeded by `seed`, so a given seed always yields the
// same garbage and a failing case can be rerun exactly; `bounded(256)` gives 0..255, so every byte
// value can occur.
QByteArray junk(int size, quint32 seed)
{
    QRandomGenerator rng(seed);
    // Left uninitialized because the loop below overwrites every byte.
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(rng.bounded(256));
    return b;
}

// Answers the connect error box, then fills the settings dialog with working settings
// and presses "เชื่อมต่อ".
void answerConnectErrorThenFixSettings(const testsupport::DbSettings& s, QString* error)
{
    // The two responders are queued in the order the dialogs are expected during start-up: first
    // the connect error box, whose text is copied out through `error`, then the settings dialog.
    PushModalResponder([error](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        EXPECT_NE(box, nullptr) << "expected the connect error box";
        if (box)
            *error = box->text();
        return int(QMessageBox::Ok);
    });
    PushModalResponder([s](QDialog* d) {
        auto* f = qobject_cast<TConnecting_F*>(d);
        EXPECT_NE(f, nullptr) << "expected the connection settings dialog";
        // Rejecting an unexpected dialog avoids poking at widgets it does not have; the EXPECT
        // above has already recorded the failure.
        if (!f)
            return int(QDialog::Rejected);
        f->HostEdit->setText(s.host);
        f->PortEdit->setText(QString::number(s.port));
        f->DbEdit->setText(s.database);
        f->UserEdit->setText(s.user);
        f->PassEdit->setText(s.password);
        // Clicking the connect button lets the dialog's own handler decide the result, which is
        // handed back as the modal result.
        f->cxButton1->click();
        return f->result();
    });
}

} // namespace

class CorruptSettings : public kitchentest::KitchenFixture
{
protected:
    // Writes the bytes as they are over the program's settings file, with no INI formatting, so
    // the reader meets them unfiltered.
    void writeRaw(const QByteArray& bytes)
    {
        // The directory is made first because opening a file for writing does not create missing
        // parent directories.
        QDir().mkpath(m_config.path() + QStringLiteral("/galloran"));
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The window came up on the settings the user typed and works.
    void windowWorks(Tstart_f* w)
    {
        // Checks that the window connected and loaded wards, patients and counts; "---" on the
        // total label means the counts never loaded.
        EXPECT_TRUE(w->dm()->isConnected());
        EXPECT_GT(w->data().ward_cds.rowCount(), 0);
        EXPECT_GT(w->data().ipt_show_cds.rowCount(), 0);
        EXPECT_NE(w->board()->value_all->text(), QStringLiteral("---"));
        // The dialog saved them: the next start reads them.
        const ConnectionSettings saved = TDSDM::ReadConnectionSettings(settingsFile());
        EXPECT_EQ(saved.database, dbName());
        EXPECT_EQ(saved.password, testsupport::TestDb::settings(dbName()).password);
    }
};

TEST_F(CorruptSettings, SettingsFileOfBinaryGarbage)
{
    // Random bytes with a broken "SECURITY" section in the middle.
    writeRaw(junk(3000, 7) + "\r\n[SECURITY\r\nDB_PORT=99999999999\r\nDB_SERVER=\x01\x02\x03\r\n" +
             junk(500, 8));
    // The site files are garbage too.
    for (const char* name : {"AppLogin.INI", "QYCUSTOM.ini", "QRLDLL.ini"}) {
        // The site files sit in the fixture's temporary directory; each gets 800 bytes from seed
        // 9, so all three hold the same garbage.
        QFile f(tempDir() + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk(800, 9));
    }
    QString error;
    // The responders must be queued before `startWindow`, because the error box and the settings
    // dialog open during start-up.
    answerConnectErrorThenFixSettings(testsupport::TestDb::settings(dbName()), &error);
    Tstart_f* w = startWindow();
    std::printf("  garbage settings file: \"%s\"\n", error.toUtf8().constData());
    // The server name read from the broken section (control characters) does not resolve.
    EXPECT_TRUE(error.contains(QStringLiteral("สาเหตุ: ไม่รู้จักชื่อเครื่องแม่ข่ายนี้\n"
                                              "ข้อความจากระบบ: Unknown server host '")))
        << error.toStdString();
    // A responder still queued means a dialog never opened, so this shows the settings dialog was
    // offered and answered.
    EXPECT_FALSE(HasQueuedModalResponders()) << "the settings dialog was not offered";
    windowWorks(w);
}

TEST_F(CorruptSettings, PasswordThatIsNotBase64)
{
    writeSettings();
    // Writes valid settings first, then puts text that cannot be Base64 where the encoded password
    // belongs. The start must still reach the server, be refused with the server's "Access
    // denied", and recover through the settings dialog.
    IniFile(settingsFile()).writeString("SECURITY", "PASSWORD", "%%%not*base64!!~~");
    QString error;
    answerConnectErrorThenFixSettings(testsupport::TestDb::settings(dbName()), &error);
    Tstart_f* w = startWindow();
    std::printf("  password not Base64: \"%s\"\n", error.toUtf8().constData());
    EXPECT_TRUE(error.contains(QStringLiteral("Access denied"))) << error.toStdString();
    windowWorks(w);
}

TEST_F(CorruptSettings, ConfigurationRowsThatDoNotRead)
{
    // Breaks each value the start reads: a start number with a letter, a NULL start number, a code
    // list holding quote characters, and one of only backslashes. After MySQL unescapes `'7\0x'`,
    // the digit count holds 7, a NUL byte and x.
    sql(QStringLiteral("update opdconfig set anstartnumber='12x', hnstartnumber=NULL, "
                       "income_drug='\"01,''02', income_nondrug='\\\\\\\\'; "
                       "update sys_var set sys_value='7\\0x' where sys_name='hn_digit';"));
    writeSettings();
    // Writes the login file naming "admin", so the only messages left come from the broken rows.
    writeAppLogin(QStringLiteral("admin"));
    Tstart_f* w = startWindow();
    const QStringList shown = testsupport::shownMessages();
    std::printf("  configuration rows that do not read: %s\n",
                shown.join(QStringLiteral(" | ")).toUtf8().constData());
    EXPECT_TRUE(shown.contains(QStringLiteral("Error While Init Start HN and AN Number")))
        << shown.join(" | ").toStdString();
    // Despite the NUL byte and the trailing x, the session ends up with a digit count of 7.
    EXPECT_EQ(session().HNDigitCount, 7);
    // The window works on.
    testsupport::clearShownMessages();
    // Choosing another ward reloads the patient list; this shows the window still queries normally
    // after the start-up error.
    w->board()->ward_select->selectRow(1);
    EXPECT_GT(w->data().ipt_show_cds.rowCount(), 0);
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

// --- report templates ------------------------------------------------------------------------

namespace
{

// A minimal valid layout: one detail band with one field bound to the column `name`. With `select
// name from meal` it prints one line per meal row.
const char* kGoodLayout = R"json({
  "page": {"size": "A4", "margins": 10},
  "bands": [{"type": "detail", "height": 6, "items": [
    {"type": "field", "name": "row", "field": "name", "width": 180, "height": 6}]}]})json";

// Builds a valid page and band around a chosen top-level prefix and item. `top` goes right after
// the opening brace, so it must end with a comma. `itemExpression` is spliced raw into a JSON
// string, so it must not contain double quotes or backslashes. With an empty expression the item
// is the plain field from `kGoodLayout`.
QByteArray layoutWith(const QByteArray& top, const QByteArray& itemExpression = {})
{
    QByteArray item = itemExpression.isEmpty()
                          ? QByteArray(R"({"type": "field", "name": "row", "field": "name", )"
                                       R"("width": 180, "height": 6})")
                          : R"({"type": "expression", "name": "row", "expression": ")" +
                                itemExpression + R"(", "width": 180, "height": 6})";
    return "{" + top + R"("page": {"size": "A4", "margins": 10},
      "bands": [{"type": "detail", "height": 6, "items": [)" +
           item + "]}]}";
}

} // namespace

class CorruptTemplates : public ::testing::Test
{
protected:
    // Registers the report functions once for the whole suite, before any template runs.
    static void SetUpTestSuite() { RegisterReportFunctions(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // On Unix, Qt's temporary path follows TMPDIR, so files written there during a print stay
        // in this test's own directory.
        qputenv("TMPDIR", m_temp.path().toUtf8());
        testsupport::TestDb::freshAndConnect();
        testsupport::clearShownMessages();
        // Sends pages to this capture instead of a printer, one text per page. The sink it
        // replaces is kept so TearDown can put it back.
        m_previous = SetPrintOutput([this](const PageModel& pages) {
            for (const Page& p : pages.pages)
                m_printed << p.text();
        });
        // The database is fresh for each test, so the good template is inserted again every time.
        insert(QStringLiteral("good"), kGoodLayout, QStringLiteral("select name from meal"), {});
    }
    void TearDown() override { SetPrintOutput(m_previous); }

    void insert(const QString& name, const QByteArray& layout, const QString& sql,
                const QString& sqlparam)
    {
        QSqlQuery q(TDSDM::instance()->DSDBConnection());
        q.prepare(QStringLiteral("insert into reporttemplate (name,template,sqltext,sqlparam) "
                                 "values (?,?,?,?)"));
        q.addBindValue(name);
        // A null array is bound as a typed null QVariant, so the template column gets SQL NULL.
        // The "no layout at all" case needs this to differ from an empty layout.
        q.addBindValue(layout.isNull() ? QVariant(QMetaType::fromType<QByteArray>())
                                       : QVariant(layout));
        q.addBindValue(sql);
        q.addBindValue(sqlparam);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // Prints as a button does: what it throws is the error box's text.
    QString print(const QString& name, const QString& p1 = {})
    {
        // Both the page capture and the shown messages are cleared, so the result covers this
        // print only.
        m_printed.clear();
        testsupport::clearShownMessages();
        try {
            PrintReportWithParam(name, p1);
        } catch (const std::exception& e) {
            // A thrown error is the text the user's error box would show.
            return QString::fromUtf8(e.what());
        }
        // Returns an empty string only when the print neither threw nor showed a message.
        return testsupport::shownMessages().join(QStringLiteral(" | "));
    }

    // After each broken template the good one still prints.
    void goodStillPrints()
    {
        // An empty result with exactly these three meal names proves the earlier failure left no
        // state behind.
        EXPECT_EQ(print(QStringLiteral("good")), QString());
        EXPECT_EQ(m_printed.join(u'|'), QStringLiteral("เช้า\nกลางวัน\nเย็น"));
    }

    QTemporaryDir m_temp;
    QStringList m_printed;
    PrintOutput m_previous;
};

TEST_F(CorruptTemplates, BrokenLayoutsScriptsAndTextsEndInAClearMessage)
{
    struct Case {
        const char* what;
        QByteArray layout;
        QString sql;
        QString sqlparam;
        // An empty `message` checks only that some message appeared. The word "printed" marks a
        // case that must print normally.
        QString message; // a part of the expected message
    };
    // Each case breaks one part: the stored layout, its script or expression, the SQL text, or the
    // declared parameter spans in `sqlparam`.
    const QList<Case> cases = {
        {"binary junk for a layout", junk(4000, 1), "select name from meal", "",
         "not a valid layout"},
        {"junk that starts like JSON", "{\"page\": {\"size\": \"A4\"" + junk(200, 2),
         "select name from meal", "", "not a valid layout"},
        {"no layout at all (NULL)", QByteArray(), "select name from meal", "",
         "not a valid layout"},
        {"layout that is not valid JSON", R"({"bands": [{"type": "detail", "height": 6,)",
         "select name from meal", "", "JSON error"},
        {"a list instead of a layout", "[1, 2, 3]", "select name from meal", "",
         "the top level must be an object"},
        {"a number where a size belongs",
         R"({"bands": [{"type": "detail", "height": "six", "items": []}]})",
         "select name from meal", "", "must be a number"},
        {"margins bigger than the page", R"({"page": {"size": "A5", "margins": 400}, "bands": []})",
         "select name from meal", "", "the margins leave no room"},
        {"script that throws",
         layoutWith(R"("script": ["var a = 1;", "throw new Error('boom');"],)"),
         "select name from meal", "", "boom"},
        {"script with a syntax error", layoutWith(R"("script": "function (",)"),
         "select name from meal", "", "SyntaxError"},
        {"script that recurses without end",
         layoutWith(R"("script": "function f(n) { return f(n + 1) + 1; } f(0);",)"),
         "select name from meal", "", "Maximum call stack size exceeded"},
        {"script that builds an ever longer text",
         layoutWith(R"("scriptTimeLimitMs": 1000, "script": "var s = 'x'; for (;;) s += s;",)"),
         "select name from meal", "", ""},
        {"script that never ends",
         layoutWith(R"("scriptTimeLimitMs": 300, "script": "while (true) {}",)"),
         "select name from meal", "", "did not finish within 300 ms and was stopped"},
        {"expression that never ends",
         layoutWith(R"("scriptTimeLimitMs": 300,)", "(function () { for (;;) {} })()"),
         "select name from meal", "", "did not finish within 300 ms and was stopped"},
        {"text shrunk to fit from a huge font size",
         R"({"bands": [{"type": "detail", "height": 10, "items": [{"type": "field", )"
         R"("name": "row", "field": "name", "width": 60, "height": 10, "shrinkToFit": true, )"
         R"("font": {"size": 1000}}]}]})",
         "select name from meal", "", "printed"},
        {"binary junk for the SQL text", kGoodLayout, IniFile::fromCodePage874(junk(300, 3)), "",
         "SQL syntax"},
        {"declared span that is not a number", kGoodLayout,
         "select name from meal where meal=\"1\"", "meal^abc-1^1",
         "'abc' is not a valid integer value"},
        {"declared span without a length", kGoodLayout, "select name from meal where meal=\"1\"",
         "meal^34^1", "is not a valid integer value"},
        {"declared span too big for a number", kGoodLayout,
         "select name from meal where meal=\"1\"", "meal^99999999999-1^1",
         "'99999999999' is not a valid integer value"},
        {"layout reads a parameter the print did not write",
         layoutWith(R"("script": "var p = GetUserParameter(12);",)"), "select name from meal", "",
         "List index out of bounds (12)"},
    };
    // A layout that names no limit still gets one.
    EXPECT_EQ(ReportLayout::fromJson(kGoodLayout, QStringLiteral("x")).scriptTimeLimitMs, 10000);
    // Numbers the templates broken-1, broken-2 and so on, because every case is inserted into the
    // same table during one test.
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("broken-%1").arg(++n);
        insert(name, c.layout, c.sql, c.sqlparam);
        QElapsedTimer t;
        t.start();
        // Passes "2" as the print's first parameter, as a button would. The elapsed time printed
        // below shows whether the time limits of 300 ms stopped the endless scripts near that
        // figure.
        const QString message = print(name, QStringLiteral("2"));
        std::printf("  %-50s %5lld ms  %s\n", c.what, t.elapsed(),
                    message.left(150).simplified().toUtf8().constData());
        // An oversized font that can still shrink to fit is valid: it must print one page with no
        // message.
        if (c.message == u"printed") { // odd but valid: it prints
            EXPECT_EQ(message, QString()) << c.what;
            EXPECT_EQ(m_printed.size(), 1) << c.what;
        } else {
            // The ever-growing string may stop in more than one way, so its wording is not
            // checked, only that a message came.
            if (!c.message.isEmpty()) {
                EXPECT_TRUE(message.contains(c.message)) << c.what << ": " << message.toStdString();
            }
            EXPECT_FALSE(message.isEmpty()) << c.what << ": no message";
            // A failed template must print nothing at all, not a partial page.
            EXPECT_TRUE(m_printed.isEmpty()) << c.what << ": printed anyway";
        }
        // Run after every case, so a failure that leaves state behind shows on the case that
        // caused it.
        goodStillPrints();
    }
}

TEST_F(CorruptTemplates, SpansOutsideTheTextAreClampedNotFatal)
{
    // Declared positions past the end of the text, or overlapping it: the values land at
    // the end, the text stays in one piece and the statement reports what it makes of it.
    insert(QStringLiteral("spans"), kGoodLayout, QStringLiteral("select name from meal"),
           QStringLiteral("a^500-3^x:b^-3-2^y:c^0-99999^z"));
    // Three spans, at 500, at -3 and with a length of 99999, all fall outside the text; the print
    // must end in a message, not a crash.
    const QString message = print(QStringLiteral("spans"), QStringLiteral("2"));
    std::printf("  spans outside the text: %s\n", message.left(150).toUtf8().constData());
    // The values land after the statement's text ("select name from meal" + "2"s): the
    // server rejects the statement, the print says so and nothing is printed.
    EXPECT_TRUE(message.startsWith(QStringLiteral("You have an error in your SQL syntax")))
        << message.toStdString();
    // The message quotes the statement near '2', the print's parameter, which shows the values
    // landed after the statement's text.
    EXPECT_TRUE(message.contains(QStringLiteral("near '2'"))) << message.toStdString();
    EXPECT_TRUE(m_printed.isEmpty());
    goodStillPrints();
}

TEST_F(CorruptTemplates, MissingOrShortParameterFile)
{
    // The layout functions read "KSK-param.txt" that the print wrote; a file that is gone
    // reads as empty values, a short file names the line that is missing.
    const QString path = GetTempDir() + QStringLiteral("KSK-param.txt");
    // With the file gone, reading a parameter yields an empty value rather than an error.
    QFile::remove(path);
    EXPECT_EQ(GetUserParameter(3), QString());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two lines, "01" and "3". Index 1 reads "3", so lines are counted from 0, and index 3 is
        // past the end of a 2-line file.
        f.write("01\r\n3");
    }
    EXPECT_EQ(GetUserParameter(1), QStringLiteral("3"));
    QString error;
    try {
        GetUserParameter(3);
    } catch (const ReportError& e) {
        error = e.message();
    }
    EXPECT_EQ(error, QStringLiteral("List index out of bounds (3): KSK-param.txt has 2 lines"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk(2000, 5));
    }
    // Must not throw on 2000 random bytes; the good print afterwards shows the garbage did no
    // harm.
    ReadUserParameters(); // garbage reads as text
    goodStillPrints();
}

TEST_F(CorruptTemplates, ShrinkToFitFromAHugeFontSizeFindsTheFittingSize)
{
    // A typo such as 1000 for 10.00 points: the size found is the largest half-point step
    // below it that fits the box (the steps are halved, not walked one by one).
    const QSizeF box(60, 10);
    FontSpec font;
    font.size = 1000;
    for (const QString& text : {QStringLiteral("กลางวัน"), QStringLiteral("นายสมชาย ใจดี")}) {
        // Starts from 1000 points in a 60 × 10 mm box, for a short word and for a longer name.
        const double size = FittingFontSize(text, font, box, false);
        FontSpec at = font;
        at.size = size;
        // The 0.01 mm allowance absorbs rounding in the measured height and width.
        EXPECT_LE(TextHeightMm(text, at, box.width(), false), box.height() + 0.01);
        EXPECT_LE(TextWidthMm(text, at), box.width() + 0.01);
        // Half a point larger must overflow the box in height or in width, so the size found is
        // the largest half-point step that fits.
        at.size = size + 0.5;
        EXPECT_TRUE(TextHeightMm(text, at, box.width(), false) > box.height() + 0.01 ||
                    TextWidthMm(text, at) > box.width() + 0.01)
            << text.toStdString() << " fits at " << size + 0.5;
    }
}

// --- links planted under the working files' names -----------------------------------------

TEST(PlantedLinks, TheExportAndTheReportFilesReplaceTheLinkNotItsTarget)
{
    // The target file is placed in a separate temporary directory, so writing through a link would
    // change a file outside `dir`.
    QTemporaryDir dir, elsewhere;
    const QString victim = elsewhere.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    SheetData sheet;
    sheet.columns = {SheetColumn{QStringLiteral("an")}};
    sheet.rows = {{QStringLiteral("670000001")}};
    const QString xls = dir.filePath("export.xls");
    const QString cds = dir.filePath("report.cds");
    // On Unix QFile::link makes a symbolic link, so each output path starts out as a link to the
    // target file.
    for (const QString& path : {xls, cds})
        ASSERT_TRUE(QFile::link(victim, path));

    EXPECT_EQ(WriteExcelWorkbook(xls, sheet), QString());
    MemoryTable table;
    EXPECT_TRUE(table.saveToFile(cds));

    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    // The target's bytes are unchanged, so neither writer wrote through the link.
    EXPECT_EQ(target.readAll(), QByteArray("precious"));
    for (const QString& path : {xls, cds}) {
        const QFileInfo fi(path);
        EXPECT_FALSE(fi.isSymLink()) << path.toStdString();
        EXPECT_GT(fi.size(), 0) << path.toStdString();
        // The new files must carry no read or write permission for group or others.
        EXPECT_EQ(fi.permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions())
            << path.toStdString();
    }
    // Nothing half-written is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}
