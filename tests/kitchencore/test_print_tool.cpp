// galloran-print end to end: the program run as a scheduled job would run it, against
// the demo hospital, printing to PDF; and its answers to bad input.
#include "../reports/test_barcode_decode.h"
#include "../reports/test_print_pdftext.h"
#include "TestSupport.h"

#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "thai/ThaiDate.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The outcome of one run of the program. Status stays -1 when the run did not finish in time or
// did not exit normally, so a hung or crashed run never matches an expected exit code; out and err
// hold its standard output and error read as UTF-8.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

class PrintTool : public ::testing::Test
{
protected:
    // The test database is loaded once for the whole suite. A test that changes it changes it for
    // every test after it, unless it loads it again at its end, as the template test does.
    static void SetUpTestSuite() { testsupport::TestDb::load(testsupport::TestDb::defaultName()); }

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // Each test gets a fresh settings file in its own temporary folder that points the program
        // at the test database. The helpers below pass it by default.
        writeSettings(settings(),
                      testsupport::TestDb::settings(testsupport::TestDb::defaultName()));
    }

    QString settings() const { return m_temp.path() + QStringLiteral("/Kitchen-WIN32.INI"); }
    QString pdf() const { return m_temp.path() + QStringLiteral("/run.pdf"); }

    // Writes the [SECURITY] keys that connect the program to a database. The password goes in
    // through EncryptPassword, not as plain text, and the port as decimal text. The bad-input test
    // reuses this to write a second file whose port is 1.
    static void writeSettings(const QString& path, const testsupport::DbSettings& s)
    {
        galloran::IniFile ini(path);
        ini.writeString("SECURITY", "DB_SERVER", s.host);
        ini.writeString("SECURITY", "USERNAME", s.user);
        ini.writeString("SECURITY", "DB_NAME", s.database);
        ini.writeString("SECURITY", "PASSWORD", galloran::EncryptPassword(s.password));
        ini.writeString("SECURITY", "DB_PORT", QString::number(s.port));
    }

    // Starts the program; `env` adds to or replaces variables of its environment.
    std::unique_ptr<QProcess> start(QStringList args, bool withSettings = true,
                                    const QProcessEnvironment& env = {}) const
    {
        // Passing false leaves out the settings option. Help and version need none, and the
        // unreachable-server case appends a --settings of its own, so the program sees only that
        // one.
        if (withSettings)
            args << QStringLiteral("--settings") << settings();
        auto p = std::make_unique<QProcess>();
        // The run inherits the test's environment but keeps its working folders and its run record
        // inside the test's folder, so they go when the folder goes.
        QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
        all.insert(QStringLiteral("TMPDIR"), m_temp.path());
        all.insert(QStringLiteral("XDG_DATA_HOME"), m_temp.path()); // the run record
        // The caller's variables go in last, so they replace TMPDIR and XDG_DATA_HOME set above;
        // the shared-folder test relies on this.
        all.insert(env);
        p->setProcessEnvironment(all);
        // Adjacent string literals join the build folder and the program name at compile time.
        p->start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-print"), args);
        // The process is returned still running, so a test can start several before waiting on
        // any.
        return p;
    }

    static ToolRun finish(QProcess& p)
    {
        ToolRun r;
        // Waits at most 240000 ms, four minutes. On time-out the result keeps status -1 and empty
        // output.
        if (!p.waitForFinished(240000))
            return r;
        // A crash gives -1 even where exitCode() would read 0.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    ToolRun run(QStringList args, bool withSettings = true,
                const QProcessEnvironment& env = {}) const
    {
        // The temporary process lives until the end of the full expression, so it is destroyed
        // only after finish has read its output.
        return finish(*start(std::move(args), withSettings, env));
    }

    static QStringList lunchArgs(const QString& wards, const QString& what, const QString& to)
    {
        // The order is fixed so that tests patch by index: [1] is the meal, [3] the date, [5] the
        // wards; dropping the first two entries drops --meal and its value.
        return {QStringLiteral("--meal"),  QStringLiteral("กลางวัน"),
                QStringLiteral("--date"),  QStringLiteral("2024-06-12"),
                QStringLiteral("--wards"), wards,
                QStringLiteral("--what"),  what,
                QStringLiteral("--to"),    to};
    }

    static QStringList column(const QString& sql)
    {
        // Runs SQL as root on the test database. The output has one value per line with the column
        // heading first; empty lines are skipped, so a query with no rows gives an empty list.
        const QString out = testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(), sql);
        QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst(); // the column heading
        return lines;
    }

    static QString pageText(const QString& pdf, int page)
    {
        QProcess p;
        // -f and -l both name the page, so only that page is extracted; "-" sends the text to
        // standard output. If pdftotext is missing, the result is empty text.
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(page),
                 QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return NormalizeThaiPdfText(QString::fromUtf8(p.readAllStandardOutput()));
    }

    // Reads the "Pages:" line of pdfinfo; mid(6) drops those six characters, so "Pages:
    // 4" gives 4. It returns -1 when no such line comes, for example when pdfinfo is missing.
    static int pageCount(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(60000);
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(u"Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    QTemporaryDir m_temp;
};

// The wards are given as "03,01", yet ward 01's sheets must come first.
TEST_F(PrintTool, LunchStickersOfTwoWardsInOnePdfWardByWard)
{
    // The page count below also needs pdfinfo, which comes in the same package.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // Ward order, not the order given.
    const ToolRun r = run(lunchArgs(QStringLiteral("03,01"), QStringLiteral("stickers"),
                                    QStringLiteral("pdf:") + pdf()));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The program writes a progress line on standard error for each ward it builds.
    EXPECT_TRUE(r.err.contains(u"ward 01") && r.err.contains(u"ward 03")) << r.err.toStdString();

    // 01: a separator and 30 stickers on 24-label sheets; 03: a separator and 25.
    ASSERT_EQ(pageCount(pdf()), 4);
    // The ANs each page should hold: ipt rows of the ward whose dchstts is null. others collects
    // every AN that belongs on no page.
    const QStringList ans01 =
        column(QStringLiteral("select an from ipt where ward='01' and dchstts is null"));
    const QStringList ans03 =
        column(QStringLiteral("select an from ipt where ward='03' and dchstts is null"));
    const QStringList others = column(
        QStringLiteral("select an from ipt where ward not in ('01','03') or dchstts is not null"));
    // The sizes fix the page split. 01 has its separator and 30 stickers, 31 labels, so two
    // 24-label sheets; 03 has 26 labels, so two sheets. That makes four pages, with 01 on pages 1
    // and 2.
    ASSERT_EQ(ans01.size(), 30);
    ASSERT_EQ(ans03.size(), 25);
    QString sheets01, sheets03;
    // Each page is read alone. Its text is added to its ward's sheets, so every AN can be looked
    // for across both of that ward's pages.
    for (int page = 1; page <= 4; ++page) {
        const QString text = pageText(pdf(), page);
        const bool has01 = std::any_of(ans01.cbegin(), ans01.cend(),
                                       [&](const QString& an) { return text.contains(an); });
        const bool has03 = std::any_of(ans03.cbegin(), ans03.cend(),
                                       [&](const QString& an) { return text.contains(an); });
        // Exactly one ward per page: a page with neither ward's ANs or with both fails here.
        EXPECT_NE(has01, has03) << "page " << page << " holds one ward";
        EXPECT_EQ(has01, page <= 2) << "page " << page;
        (has01 ? sheets01 : sheets03) += text;
        // No AN of another ward, and none from rows with a non-null dchstts, may show on any page.
        for (const QString& an : others)
            EXPECT_FALSE(text.contains(an)) << an.toStdString() << " on page " << page;
    }
    for (const QString& an : ans01)
        EXPECT_TRUE(sheets01.contains(an)) << an.toStdString();
    for (const QString& an : ans03)
        EXPECT_TRUE(sheets03.contains(an)) << an.toStdString();
    // Each ward's first sheet starts with the label that names it.
    EXPECT_TRUE(PdfHas(pageText(pdf(), 1), QStringLiteral("หอผู้ป่วยอายุรกรรมชาย")));
    // Page 3 is ward 03's first sheet because ward 01 fills pages 1 and 2.
    EXPECT_TRUE(PdfHas(pageText(pdf(), 3), QStringLiteral("หอผู้ป่วยศัลยกรรม")));
}

TEST_F(PrintTool, CensusOfAllWardsByMealCode)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // The meal is given by its code "2" instead of its name, for all wards.
    QStringList args =
        lunchArgs(QStringLiteral("all"), QStringLiteral("census"), QStringLiteral("pdf:") + pdf());
    args[1] = QStringLiteral("2");
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString text = PdfText(pdf());
    EXPECT_TRUE(PdfHas(text, QStringLiteral("หอผู้ป่วยพิเศษรวม")));
    EXPECT_TRUE(PdfHas(text, QStringLiteral("หอผู้ป่วยสูติ-นรีเวชกรรม")));
}

TEST_F(PrintTool, BadInputAndFailuresGiveOneLineAndTheirStatus)
{
    // A copy of the good settings with only the port changed to 1, so the connection fails while
    // database, host and user stay known for the message check below.
    testsupport::DbSettings unreachable =
        testsupport::TestDb::settings(testsupport::TestDb::defaultName());
    unreachable.port = 1;
    const QString badSettings = m_temp.path() + QStringLiteral("/unreachable.INI");
    writeSettings(badSettings, unreachable);
    const QString to = QStringLiteral("pdf:") + pdf();

    struct Case {
        const char* what;
        QStringList args;
        int status;
        QString says;
    };
    // mid(2) drops "--meal" and its value.
    QStringList noMeal = lunchArgs(QStringLiteral("01"), QStringLiteral("stickers"), to).mid(2);
    QStringList badDate = lunchArgs(QStringLiteral("01"), QStringLiteral("stickers"), to);
    // Month 13 is no date.
    badDate[3] = QStringLiteral("2024-13-01");
    QStringList unknownMeal = lunchArgs(QStringLiteral("01"), QStringLiteral("stickers"), to);
    unknownMeal[1] = QStringLiteral("มื้อดึก");
    QStringList otherDb = lunchArgs(QStringLiteral("01"), QStringLiteral("stickers"), to);
    // This case adds its own settings file and is run apart below without the default one, so it
    // cannot sit in the table.
    otherDb << QStringLiteral("--settings") << badSettings;
    // Status 2 is for a bad command line or a name that matches nothing, 1 for a failure while
    // printing, and 3 when the chosen wards have nothing to print.
    const Case cases[] = {
        {"missing option", noMeal, 2, QStringLiteral("--meal")},
        {"unknown option",
         lunchArgs(QStringLiteral("01"), QStringLiteral("stickers"), to)
             << QStringLiteral("--colour"),
         2, QStringLiteral("colour")},
        {"bad date", badDate, 2, QStringLiteral("2024-13-01")},
        {"bad what", lunchArgs(QStringLiteral("01"), QStringLiteral("soup"), to), 2,
         QStringLiteral("soup")},
        {"bad to",
         lunchArgs(QStringLiteral("01"), QStringLiteral("stickers"), QStringLiteral("fax:1")), 2,
         QStringLiteral("fax:1")},
        {"unknown meal", unknownMeal, 2, QStringLiteral("มื้อดึก")},
        {"unknown ward", lunchArgs(QStringLiteral("01,99"), QStringLiteral("stickers"), to), 2,
         QStringLiteral("99")},
        {"unknown printer",
         lunchArgs(QStringLiteral("01"), QStringLiteral("stickers"),
                   QStringLiteral("printer:NoSuchQueue")),
         1, QStringLiteral("NoSuchQueue")},
        {"nothing to print", lunchArgs(QStringLiteral("06"), QStringLiteral("stickers"), to), 3,
         QStringLiteral("nothing")},
    };
    // For each case, the last non-empty line on standard error must carry the program's prefix and
    // the value that caused it, such as "colour" or "99".
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err.toStdString();
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        // ASSERT ends the whole test, not just this case, because lines.last() needs a line.
        ASSERT_FALSE(lines.isEmpty()) << c.what;
        EXPECT_TRUE(lines.last().startsWith(u"galloran-print: ")) << c.what;
        EXPECT_TRUE(lines.last().contains(c.says)) << c.what << ": " << lines.last().toStdString();
    }

    // A server that cannot be reached: the line says where the connection went and from
    // which settings file.
    ToolRun r = run(otherDb, false);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    for (const QString& part :
         {QStringLiteral("Cannot connect to database \"%1\" on %2 port 1 as user \"%3\"")
              .arg(unreachable.database, unreachable.host, unreachable.user),
          QStringLiteral("(settings: %1)").arg(badSettings)})
        EXPECT_TRUE(r.err.contains(part)) << part.toStdString() << " / " << r.err.toStdString();
    // A template missing from the database.
    testsupport::TestDb::rootSql(
        testsupport::TestDb::defaultName(),
        QStringLiteral("delete from reporttemplate where name = 'IPD-Meal-No-Order-1-korvan'"));
    // With that template deleted, a no-order run for all wards must fail with status 1 and name
    // the missing template.
    r = run(lunchArgs(QStringLiteral("all"), QStringLiteral("no-order"), to));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(u"IPD-Meal-No-Order-1-korvan")) << r.err.toStdString();
}

TEST_F(PrintTool, RunsOfOneUserAtTheSameTimeEachPrintTheirOwnDate)
{
    if (!BarcodeToolsInstalled() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils or zbar-tools are not installed";
    // A timer job beside another of the same user: two sticker runs for two days and a food
    // list for a third, started together. Each prints its own day on every sticker, in
    // every QR code and on its list, and nothing of theirs is left behind.
    struct Job {
        QString what;
        QDate day;
        QString pdf;
        std::unique_ptr<QProcess> process;
    };
    // A second round repeats the three jobs once the first round's runs have ended and its
    // leftovers have been checked.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Three different days, so any date printed in the wrong PDF is caught.
        Job jobs[] = {{QStringLiteral("stickers"), QDate(2024, 6, 12), {}, {}},
                      {QStringLiteral("stickers"), QDate(2024, 6, 13), {}, {}},
                      {QStringLiteral("foodlist"), QDate(2024, 6, 14), {}, {}}};
        // All three are started before any is waited on, so they run at the same time.
        for (Job& j : jobs) {
            j.pdf = m_temp.path() +
                    QStringLiteral("/%1-%2.pdf").arg(j.what, j.day.toString(Qt::ISODate));
            QStringList args =
                lunchArgs(QStringLiteral("all"), j.what, QStringLiteral("pdf:") + j.pdf);
            args[3] = j.day.toString(Qt::ISODate);
            j.process = start(args);
        }
        // The jobs are waited on in order; each wait may take up to four minutes.
        for (Job& j : jobs) {
            const ToolRun r = finish(*j.process);
            ASSERT_EQ(r.status, 0) << j.what.toStdString() << ": " << r.err.toStdString();
        }
        for (const Job& j : jobs) {
            SCOPED_TRACE(j.pdf.toStdString());
            const QString text = PdfText(j.pdf);
            // The stickers write the day short, the list in full.
            const QString format =
                j.what == u"stickers" ? QStringLiteral("d mmm yy") : QStringLiteral("d mmmm yyyy");
            // Each PDF must hold its own day in its format and none of the other two days.
            for (const Job& other : jobs) {
                const QString date =
                    galloran::FormatThaiDate(format, QDateTime(other.day, QTime(0, 0)));
                EXPECT_EQ(PdfHas(text, date), other.day == j.day) << date.toStdString();
            }
            if (j.what != u"stickers")
                continue;
            const QStringList codes = DecodePdfPage(j.pdf, 1, false);
            // At least 20 codes on the first sheet, so an empty decode cannot pass the loop below.
            ASSERT_GE(codes.size(), 20) << codes.join(u' ').toStdString();
            // The fourth '|'-separated field of each code is the day in ISO form. In
            // "a|b|c|2024-06-12|d", section(u'|', 3, 3) gives "2024-06-12".
            for (const QString& code : codes)
                EXPECT_EQ(code.section(u'|', 3, 3), j.day.toString(Qt::ISODate))
                    << code.toStdString();
        }
        // No print-* working folder of any of the six runs is left in the test's TMPDIR.
        EXPECT_EQ(QDir(m_temp.path()).entryList({QStringLiteral("print-*")}, QDir::Dirs),
                  QStringList());
    }
}

TEST_F(PrintTool, AFolderAnotherUserMadeInTheSharedTemporaryFolderStopsNoRun)
{
    // Another local user made "galloran-<user>" in the shared temporary folder before the
    // job starts; on a machine without runtime folders the job goes on in the user's
    // cache folder, and without that in a folder of its own that it removes at the end.
    QTemporaryDir shared;
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    // The user's name, as the planted folder "galloran-<user>" needs it.
    QString user;
    {
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-un")});
        id.waitForFinished();
        user = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    }
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(
        testsupport::PlantForeignFolder(shared.path() + QStringLiteral("/galloran-") + user));
    QProcessEnvironment env;
    env.insert(QStringLiteral("TMPDIR"), shared.path());
    // An empty XDG_RUNTIME_DIR gives the program no runtime folder, so it falls back to the cache
    // folder.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    // The first cache folder lies in the test's folder; the second lies under /nonexistent.
    // Between them they take the run through both fallbacks named above.
    for (const QString& cache :
         {m_temp.path() + QStringLiteral("/cache"), QStringLiteral("/nonexistent/cache")}) {
        SCOPED_TRACE(cache.toStdString());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        const ToolRun r = run(lunchArgs(QStringLiteral("01"), QStringLiteral("census"),
                                        QStringLiteral("pdf:") + pdf()),
                              true, env);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_GT(QFileInfo(pdf()).size(), 0);
        // The PDF is removed so the second pass must write a new one.
        QFile::remove(pdf());
        // Of the program's, only what the other user made is left in the shared folder.
        EXPECT_EQ(QDir(shared.path())
                      .entryList({QStringLiteral("galloran*")}, QDir::AllEntries | QDir::System),
                  QStringList{QStringLiteral("galloran-") + user});
    }
}

TEST_F(PrintTool, ATemplateThatAsksEndsWithOneLineAndStatusOne)
{
    // A program without windows cannot ask: a template whose first two parameters have
    // date defaults (the window asks a date range for it), or whose layout calls a
    // function that opens a dialog, ends the run with status 1 and one line naming the
    // template (and the function), never with a dialog or a crash.
    const QString db = testsupport::TestDb::defaultName();
    const QString census = QStringLiteral("IPD-Meal-Census-1-korvan");
    const QStringList args =
        lunchArgs(QStringLiteral("all"), QStringLiteral("census"), QStringLiteral("pdf:") + pdf());
    const auto lastLine = [](const ToolRun& r) {
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    };

    // Gives the census template two leading parameters, From and To, with date defaults.
    // substring_index(..., ':', -1) keeps only what followed the old list's last ':'.
    testsupport::TestDb::rootSql(
        db, QStringLiteral("update reporttemplate set sqlparam = concat('From^834-1^2024-06-01:To^"
                           "849-1^2024-06-30:', substring_index(sqlparam, ':', -1)) where name = "
                           "'IPD-Meal-Census-1-korvan'"));
    ToolRun r = run(args);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(lastLine(r).startsWith(QStringLiteral("galloran-print: Report \"%1\" asks for a "
                                                      "date range")
                                           .arg(census)))
        << r.err.toStdString();
    // The run ends before any PDF is written.
    EXPECT_FALSE(QFileInfo::exists(pdf()));

    // Each of these calls opens a window in the program with windows.
    const char* asking[] = {"GetPickupList('select name from meal')",
                            "InputQuery('title', 'label')",
                            "GetDateRangeDialog({})",
                            "GetDateTimeRangeDialog({})",
                            "GetMultipleList('select name from meal')",
                            "SearchOPDPatient()"};
    for (const char* call : asking) {
        SCOPED_TRACE(call);
        // A layout whose script only makes the call and which has no bands, so the call is what
        // ends the run.
        const QString layout = QStringLiteral(R"({"script": "var answer = %1;", "bands": []})")
                                   .arg(QString::fromLatin1(call));
        testsupport::TestDb::rootSql(
            db,
            QStringLiteral("update reporttemplate set sqlparam = '', template = '%1' where name = "
                           "'IPD-Meal-Census-1-korvan'")
                .arg(QString(layout).replace(u'\'', QStringLiteral("''"))));
        r = run(args);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        const QString line = lastLine(r);
        // The function's name is the text before '(', e.g. "InputQuery".
        const QString function = QString::fromLatin1(call).section(u'(', 0, 0);
        EXPECT_TRUE(line.startsWith(
            QStringLiteral("galloran-print: Script error in layout \"%1\"").arg(census)))
            << line.toStdString();
        EXPECT_TRUE(line.contains(function + QStringLiteral(": it asks the user")))
            << line.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf()));
    }
    // Reloads the database so tests after this one get the original census template.
    testsupport::TestDb::load(db);
}

TEST_F(PrintTool, HelpAndVersion)
{
    // Help and version need no settings. The help text on standard output must name each option,
    // and the version line must start with the program's name.
    ToolRun r = run({QStringLiteral("--help")}, false);
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--meal", "--date", "--wards", "--what", "--to"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(option))) << option;
    r = run({QStringLiteral("--version")}, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(u"galloran-print ")) << r.out.toStdString();
}

} // namespace
