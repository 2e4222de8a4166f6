// A run of many wards prepares its template once: the working files are written once,
// while each ward still gets its own values and rows.
#include "TestSupport.h"

#include "data/Notify.h"
#include "data/Workstation.h"
#include "kitchen/core/MealRun.h"
#include "reports/core/ReportBuild.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/engine/ScriptEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace galloran;

namespace
{

class PreparedRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterReportFunctions(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        testsupport::TestDb::freshAndConnect();
        SetClockOverride(QDateTime(QDate(2024, 6, 11), QTime(9, 0)));
    }
    void TearDown() override { SetClockOverride(QDateTime()); }

    static ino_t inodeOf(const QString& path)
    {
        struct stat st {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // Every text drawn on the pages but the ward separators, page by page.
    static QStringList stickerTexts(const QList<Page>& pages)
    {
        QStringList out;
        for (const Page& page : pages)
            for (const Primitive& p : page.items)
                if (!p.itemName.startsWith(QStringLiteral("separator")))
                    out << p.itemName + u'=' + p.text;
        return out;
    }

    QTemporaryDir m_temp;
};

} // namespace

TEST_F(PreparedRun, WorkingFilesOnceValuesAndRowsPerWard)
{
    MealRunRequest r;
    r.kind = MealRunKind::Stickers;
    r.meal = QStringLiteral("2");
    r.weekday = QStringLiteral("3");
    r.date = QDate(2024, 6, 12);
    r.wards = WardsByCode({QStringLiteral("01"), QStringLiteral("04"), QStringLiteral("06")});

    QList<ino_t> layoutFiles, sqlFiles;
    QStringList wardValues;
    const int enginesBefore = ScriptEngine::createdCount();
    const MealRunResult run = BuildMealRun(r, [&](const QString&) {
        // Each ward is built when its progress line comes. The run's working files are
        // in the one working folder of its print.
        const QStringList folders =
            QDir(GetTempDir()).entryList({QStringLiteral("print-*")}, QDir::Dirs);
        ASSERT_EQ(folders.size(), 1);
        const QString temp = GetTempDir() + folders.first() + u'/';
        layoutFiles << inodeOf(temp + QStringLiteral("KSK-Report.RTM"));
        sqlFiles << inodeOf(temp + QStringLiteral("oKSK-Report.SQL"));
        QFile param(temp + QStringLiteral("KSK-param.txt"));
        EXPECT_TRUE(param.open(QIODevice::ReadOnly));
        wardValues << QString::fromLatin1(param.readAll().split('\n').value(2).trimmed());
    });
    EXPECT_EQ(ScriptEngine::createdCount() - enginesBefore, 1);
    ASSERT_EQ(layoutFiles.size(), 3);
    // A file written again is a new file under the name: the same file throughout.
    EXPECT_NE(layoutFiles[0], ino_t(0));
    EXPECT_EQ(layoutFiles, (QList<ino_t>{layoutFiles[0], layoutFiles[0], layoutFiles[0]}));
    EXPECT_EQ(sqlFiles, (QList<ino_t>{sqlFiles[0], sqlFiles[0], sqlFiles[0]}));
    EXPECT_EQ(wardValues, (QStringList{"01", "04", "06"}));
    EXPECT_EQ(run.printedWards, (QStringList{"01", "04"}));
    // The working folder went with the run.
    EXPECT_EQ(QDir(GetTempDir()).entryList({QStringLiteral("print-*")}, QDir::Dirs),
              QStringList());
    ASSERT_EQ(run.pages.pages.size(), 3); // 01: 30 stickers after the separator; 04: 15

    // Each ward's stickers are those of a print of that ward alone (the kitchen fills each
    // row's order fingerprint in, as every sticker print does).
    BuildOptions options;
    options.startLabel = 2;
    options.prepareRows = FillOrderFingerprints;
    const QString day = r.date.toString(Qt::ISODate);
    const BuiltReport ward01 = BuildReportWithParam(
        MealRunTemplate(r.kind), {r.meal, r.weekday, QStringLiteral("01"), "%", "", day}, options);
    const BuiltReport ward04 = BuildReportWithParam(
        MealRunTemplate(r.kind), {r.meal, r.weekday, QStringLiteral("04"), "%", "", day}, options);
    EXPECT_EQ(stickerTexts(run.pages.pages.mid(0, 2)), stickerTexts(ward01.pages.pages));
    EXPECT_EQ(stickerTexts(run.pages.pages.mid(2)), stickerTexts(ward04.pages.pages));
    EXPECT_EQ(ward01.rows, 30);
}
