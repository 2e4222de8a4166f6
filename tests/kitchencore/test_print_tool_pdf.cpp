// galloran-print writing its PDF: a full disk, a folder it cannot write, a link planted at
// the name. A PDF that is not whole is never reported as produced, and no run is recorded.
#include "FullDisk.h"
#include "TestSupport.h"

#include "kitchen/core/store/Ledger.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

struct ToolRun {
    int status = -1;
    QString err;
    QString lastLine() const
    {
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    }
};

class PrintToolPdf : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::TestDb::load(testsupport::TestDb::defaultName()); }

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        const testsupport::DbSettings s =
            testsupport::TestDb::settings(testsupport::TestDb::defaultName());
        testsupport::TestDb::writeSettingsFile(settings(), s);
    }

    QString settings() const { return m_temp.filePath(QStringLiteral("Kitchen-WIN32.INI")); }
    QString record() const { return m_temp.filePath(QStringLiteral("runs.sqlite")); }

    // Lunch stickers of ward 01 (30 stickers, two sheets) to `pdf`.
    ToolRun stickers(const QString& pdf) const
    {
        const QStringList args{QStringLiteral("--meal"),       QStringLiteral("กลางวัน"),
                               QStringLiteral("--date"),       QStringLiteral("2024-06-12"),
                               QStringLiteral("--wards"),      QStringLiteral("01"),
                               QStringLiteral("--what"),       QStringLiteral("stickers"),
                               QStringLiteral("--to"),         QStringLiteral("pdf:") + pdf,
                               QStringLiteral("--settings"),   settings(),
                               QStringLiteral("--run-record"), record()};
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-print"), args);
        ToolRun r;
        if (!p.waitForFinished(120000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The trays the kitchen store holds as printed (or claimed) for the lunch of that day.
    int recordedTrays() const
    {
        if (!QFileInfo::exists(record()))
            return 0;
        const QString lunch = testsupport::TestDb::rootSql(
                                  testsupport::TestDb::defaultName(),
                                  QStringLiteral("select meal from meal where name='กลางวัน'"))
                                  .section(u'\n', 1, 1)
                                  .trimmed();
        galloran::StoreSettings store;
        store.file = record();
        return int(galloran::LedgerView(
                       galloran::OpenKitchenStore(store)->ledger(lunch, QDate(2024, 6, 12)))
                       .printed()
                       .size());
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_temp;
};

// A disk that fills up while the PDF is written: exit 1 with the file named and what to
// do, the PDF that was there before untouched, no half file left, no run recorded. The
// same run to a disk with room succeeds and records the stickers.
TEST_F(PrintToolPdf, AFullDiskFailsTheRunNamesTheFileAndRecordsNothing)
{
    testsupport::FullDisk disk;
    ASSERT_TRUE(disk.valid());
    if (!disk.mounted())
        GTEST_SKIP() << "no full disk for another program: mounting the small tmpfs needs root "
                        "(CI runs as root)";
    const QString pdf = disk.path(QStringLiteral("lunch.pdf"));
    {
        QFile before(pdf);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("yesterday's PDF");
    }
    const ToolRun r = stickers(pdf);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u"pages sent")) << r.err.toStdString();
    const QString line = r.lastLine();
    EXPECT_TRUE(line.startsWith(QStringLiteral("galloran-print: Cannot write the PDF file ") + pdf + QStringLiteral(": ")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(u"No space left on device"))
        << line.toStdString();
    EXPECT_TRUE(line.contains(u"free space on that disk or choose another folder"))
        << line.toStdString();
    EXPECT_EQ(bytesOf(pdf), "yesterday's PDF");
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("lunch.pdf")}) << "no half-written file";
    EXPECT_EQ(recordedTrays(), 0);

    const QString roomy = m_temp.filePath(QStringLiteral("lunch.pdf"));
    const ToolRun ok = stickers(roomy);
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_TRUE(bytesOf(roomy).startsWith("%PDF-"));
    EXPECT_TRUE(bytesOf(roomy).trimmed().endsWith("%%EOF"));
    EXPECT_EQ(recordedTrays(), 30);
}

// A folder that does not exist, a folder under the name, a folder without write
// permission: exit 1, the file and the cause named, nothing recorded.
TEST_F(PrintToolPdf, AnUnwritablePlaceFailsTheRunAndNamesTheFile)
{
    const QString locked = m_temp.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    struct Case {
        const char* what;
        QString pdf;
        QString says;
        bool skipAsRoot;
    };
    const Case cases[] = {
        {"missing folder", m_temp.filePath(QStringLiteral("no-such-folder/lunch.pdf")),
         QStringLiteral("No such file or directory. Nothing was saved under that name; choose "
                        "a folder that exists, then print again."),
         false},
        {"a folder under the name", m_temp.path(),
         QStringLiteral("Is a directory. Nothing was saved under that name; choose a file "
                        "name, not a folder, then print again."),
         false},
        {"read-only folder", locked + QStringLiteral("/lunch.pdf"),
         QStringLiteral("Permission denied. Nothing was saved under that name; choose a folder "
                        "you may write to, then print again."),
         true},
    };
    for (const Case& c : cases) {
        if (c.skipAsRoot && ::geteuid() == 0)
            continue; // root writes anywhere
        const ToolRun r = stickers(c.pdf);
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.lastLine(), QStringLiteral("galloran-print: Cannot write the PDF file ") + c.pdf + QStringLiteral(": ") +
                                    c.says)
            << c.what;
        EXPECT_EQ(recordedTrays(), 0) << c.what;
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A link planted under the PDF's name is replaced by the PDF; the file it pointed to is
// untouched. A PDF that replaces a regular file keeps that file's permissions.
TEST_F(PrintToolPdf, ALinkAtTheNameIsReplacedNotFollowed)
{
    const QString victim = m_temp.filePath(QStringLiteral("settings-of-someone.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString pdf = m_temp.filePath(QStringLiteral("lunch.pdf"));
    ASSERT_TRUE(QFile::link(victim, pdf));
    ToolRun r = stickers(pdf);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo(pdf).isSymLink());
    EXPECT_TRUE(bytesOf(pdf).startsWith("%PDF-"));
    EXPECT_EQ(bytesOf(victim), "keep me");

    ASSERT_TRUE(QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner |
                                               QFile::ReadGroup));
    r = stickers(pdf);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QFile::Permissions ownerGroupOther(0x7077); // not the "user" bits
    EXPECT_EQ(QFileInfo(pdf).permissions() & ownerGroupOther,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(QDir(m_temp.path()).entryList({QStringLiteral("lunch.pdf*")}, QDir::Files),
              QStringList{QStringLiteral("lunch.pdf")})
        << "no temporary file left";
}

} // namespace
