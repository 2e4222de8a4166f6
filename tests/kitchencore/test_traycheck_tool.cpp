// The tray check end to end, as galloran-print runs it on the demo hospital: a menu file
// imported, a ward's lunch stickers printed to PDF (banner with substitute, hold slips,
// no tray dropped), the list of special trays, and a menu change that makes a printed
// tray CHANGED in the change-only run.
#include "../reports/test_print_pdftext.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// status stays -1, with out and err empty, when the process misses the timeout. A crash also gives
// -1.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// item is the order's nutrition_items_id, the diet, or empty when that is null.
struct Order {
    QString an, hn, item;
};

// Every test gets its own temp dir holding the settings file, the tool's store and the PDFs.
class TrayCheckTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // Loads the default test database, then writes a settings file pointing at it for the tool
        // to read.
        testsupport::TestDb::load(testsupport::TestDb::defaultName());
        testsupport::TestDb::writeSettingsFile(
            settings(), testsupport::TestDb::settings(testsupport::TestDb::defaultName()));
    }

    QString settings() const { return m_temp.filePath(QStringLiteral("Kitchen-WIN32.INI")); }
    QString file(const QString& name) const { return m_temp.filePath(name); }
    // run() points XDG_DATA_HOME at the temp dir; recordedChecks opens the tool's store at this
    // path under it.
    QString store() const { return m_temp.filePath(QStringLiteral("galloran/kitchen.sqlite")); }

    // Every run gets the test settings, so successive runs share the same database and store. The
    // wait is 180000 ms, three minutes.
    ToolRun run(QStringList args) const
    {
        args << QStringLiteral("--settings") << settings();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_temp.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-print"), args);
        ToolRun r;
        if (p.waitForFinished(180000)) {
            // The exit code counts only on a normal exit; a crash is reported as -1.
            r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            r.out = QString::fromUtf8(p.readAllStandardOutput());
            r.err = QString::fromUtf8(p.readAllStandardError());
        }
        return r;
    }

    // A lunch run for ward 01 on 2024-06-12 printing to the given PDF. An empty what asks for a
    // change-only run instead of a named output.
    static QStringList lunch(const QString& pdf, const QString& what)
    {
        QStringList args{QStringLiteral("--meal"),  QStringLiteral("กลางวัน"),
                         QStringLiteral("--date"),  QStringLiteral("2024-06-12"),
                         QStringLiteral("--wards"), QStringLiteral("01"),
                         QStringLiteral("--to"),    QStringLiteral("pdf:") + pdf};
        if (what.isEmpty())
            args << QStringLiteral("--changes-only");
        else
            args << QStringLiteral("--what") << what;
        return args;
    }

    // Ward 01's lunch orders of Wednesday (date_id 3), in AN order.
    static QList<Order> ward01Lunch()
    {
        // The admitted (dchstts null) ward-01 patients' lunch (meal '2') orders for date_id '3'; a
        // null diet becomes an empty string.
        const QString out = testsupport::TestDb::rootSql(
            testsupport::TestDb::defaultName(),
            QStringLiteral("select f.an, i.hn, coalesce(f.nutrition_items_id, '') from "
                           "ipt_food_menu f join ipt i on i.an = f.an and i.dchstts is null and "
                           "i.ward = '01' where f.meal = '2' and f.date_id = '3' order by f.an"));
        QList<Order> orders;
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        // The output's first line is a header, so parsing starts at the second line. Missing tab
        // fields come back empty through value().
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(u'\t');
            orders << Order{f.value(0), f.value(1), f.value(2)};
        }
        return orders;
    }

    // Writes a menu with no cycle section. The prawn soup gets the tofu soup as its substitute, or
    // an empty list when withSubstitute is false. The two given patients get a crustacean and a
    // peanut restriction.
    void writeMenu(const QString& path, const Order& prawn, const Order& peanut,
                   bool withSubstitute) const
    {
        const QString json = QStringLiteral(R"({
          "dishes": [
            {"name": "ข้าวสวย", "food_level": 7},
            {"name": "ต้มยำกุ้ง", "food_level": 7,
             "allergens": [{"group": "CRUSTACEANS", "ingredient": "กุ้ง"}],
             "substitutes": [%1]},
            {"name": "แกงจืดเต้าหู้", "food_level": 7, "allergens": [{"group": "SOYBEANS"}]},
            {"name": "ผัดถั่วลิสง", "food_level": 7, "allergens": [{"group": "PEANUTS"}]},
            {"name": "โจ๊กหมู", "food_level": 5}
          ],
          "menu": [
            {"day": "3", "meal": "2", "diet": "1", "dishes": ["ข้าวสวย", "ต้มยำกุ้ง", "ผัดถั่วลิสง"]},
            {"day": "3", "meal": "2", "diet": "2", "dishes": ["โจ๊กหมู", "ข้าวสวย"]}
          ],
          "restrictions": [
            {"hn": "%2", "groups": ["CRUSTACEANS"], "confirmed_by": "นักโภชนาการ"},
            {"hn": "%3", "groups": ["PEANUTS"], "confirmed_by": "นักโภชนาการ"}
          ]
        })")
                                 .arg(withSubstitute ? QStringLiteral("\"แกงจืดเต้าหู้\"") : QString(),
                                      prawn.hn, peanut.hn);
        // ASSERT is allowed here because the function returns void.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json.toUtf8());
    }

    // The last ledger row's check of each AN for the lunch of that day.
    QHash<QString, QString> recordedChecks() const
    {
        // The inner block destroys the database handle and query before removeDatabase, which Qt
        // expects to run only once no one uses the connection.
        QHash<QString, QString> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("traycheck"));
            db.setDatabaseName(store());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral(
                "select an, tray_check from kitchen_ledger where meal = '2' and meal_date = "
                "'2024-06-12' and status = 'printed' order by an, order_no, seq")));
            // Rows come sorted by an, order_no, seq, so each AN keeps the text of its last printed
            // row.
            while (q.next())
                out[q.value(0).toString()] = q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("traycheck"));
        return out;
    }

    // Strips whitespace from both text and needle before counting, so a match broken by PDF
    // extraction spacing or line breaks still counts once.
    static int count(const QString& text, const QString& what)
    {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        return int(QString(text).remove(blanks).count(QString(what).remove(blanks)));
    }

    QTemporaryDir m_temp;
};

TEST_F(TrayCheckTool, StickersCarryBannersAndHoldSlipsAndNoTrayIsDropped)
{
    // PDF text is read through pdftotext; without it the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QList<Order> orders = ward01Lunch();
    QList<Order> regular;
    int soft = 0;
    // Sorts ward 01's orders into regular-diet ("1") trays and a count of soft-diet ("2") trays.
    for (const Order& o : orders) {
        if (o.item == u"1")
            regular << o;
        soft += o.item == u"2";
    }
    // At least two regular trays are needed for the two allergic patients, and one soft tray for
    // the texture hold.
    ASSERT_GE(regular.size(), 2);
    ASSERT_GE(soft, 1);
    // The first two regular orders become the crustacean and the peanut patient in the menu file.
    const Order prawn = regular[0], peanut = regular[1];

    writeMenu(file(QStringLiteral("menu.json")), prawn, peanut, true);
    // The menu must import cleanly before any printing.
    ToolRun r = run({QStringLiteral("--import-menu"), file(QStringLiteral("menu.json"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    r = run(lunch(file(QStringLiteral("stickers.pdf")), QStringLiteral("stickers")));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString text = NormalizeThaiPdfText(PdfText(file(QStringLiteral("stickers.pdf"))));
    // The prawn allergy: the banner and the swap; the peanut allergy and every soft-diet
    // tray (rice is too coarse for it): a hold slip in the sticker's place.
    EXPECT_EQ(count(text, QStringLiteral("แพ้: CRUSTACEANS")) + count(text, QStringLiteral("แพ้: กุ้ง")), 1)
        << text.toStdString();
    EXPECT_EQ(count(text, QStringLiteral("แทน แกงจืดเต้าหู้")), 1) << text.toStdString();
    // One hold slip for the peanut patient plus one for each soft tray; the prawn patient gets a
    // substitute instead.
    EXPECT_EQ(count(text, QStringLiteral("ระงับถาด ตรวจสอบอาหาร")), 1 + soft) << text.toStdString();
    EXPECT_EQ(count(text, QStringLiteral("ผัดถั่วลิสง มี")), 1);
    EXPECT_EQ(count(text, QStringLiteral("ข้าวสวย เนื้ออาหารระดับ 7 เกินระดับ 6")), soft);
    // Every tray has its paper, and the ledger says what each one showed.
    for (const Order& o : orders)
        EXPECT_TRUE(text.contains(o.an)) << o.an.toStdString();
    const QHash<QString, QString> checks = recordedChecks();
    for (const Order& o : orders) {
        ASSERT_TRUE(checks.contains(o.an)) << o.an.toStdString();
        // The expected ledger code: BANNER for the prawn patient, HOLD for the peanut patient and
        // the soft trays, and empty for the rest.
        const QString want = o.an == prawn.an                     ? QStringLiteral("BANNER:")
                             : o.an == peanut.an || o.item == u"2" ? QStringLiteral("HOLD:")
                                                                   : QString();
        if (want.isEmpty())
            EXPECT_EQ(checks[o.an], QString()) << o.an.toStdString();
        else
            EXPECT_TRUE(checks[o.an].startsWith(want)) << o.an.toStdString() << " "
                                                       << checks[o.an].toStdString();
    }

    // The list of special trays: printed and on standard output, one line each.
    r = run(lunch(file(QStringLiteral("specials.pdf")), QStringLiteral("specials")));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // One stdout line per special tray, 2 + soft in all, each starting with ward "01" and a tab.
    EXPECT_EQ(lines.size(), 2 + soft) << r.out.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("01\t"))) << line.toStdString();
    EXPECT_TRUE(r.out.contains(prawn.an + QStringLiteral("\t")));
    const QString list = NormalizeThaiPdfText(PdfText(file(QStringLiteral("specials.pdf"))));
    EXPECT_TRUE(PdfHas(list, QStringLiteral("ถาดพิเศษ"))) << list.toStdString();
    EXPECT_TRUE(list.contains(peanut.hn)) << list.toStdString();

    // Nothing changed: nothing to print. The substitute taken off the menu: the prawn
    // tray is CHANGED and goes out as a hold slip.
    r = run(lunch(file(QStringLiteral("none.pdf")), QString()));
    // With nothing changed since the sticker run, the change-only run exits with status 3.
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    // The same menu written again without the tofu soup as a substitute, which leaves the prawn
    // soup with none.
    writeMenu(file(QStringLiteral("menu.json")), prawn, peanut, false);
    r = run({QStringLiteral("--import-menu"), file(QStringLiteral("menu.json"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = run(lunch(file(QStringLiteral("changed.pdf")), QString()));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The change-only run must find exactly one change, the prawn tray, and no new ones.
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 changes (0 new, 1 changed"))) << r.err.toStdString();
    const QString changed = NormalizeThaiPdfText(PdfText(file(QStringLiteral("changed.pdf"))));
    EXPECT_TRUE(changed.contains(prawn.an));
    EXPECT_EQ(count(changed, QStringLiteral("ระงับถาด ตรวจสอบอาหาร")), 1) << changed.toStdString();
    // The ledger now records the prawn tray as HOLD.
    EXPECT_TRUE(recordedChecks().value(prawn.an).startsWith(QStringLiteral("HOLD:")));
}

} // namespace
