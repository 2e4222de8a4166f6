// The window's prints of stickers through the run protocol, in the real main window with
// the real print preview: a preview closed without printing records nothing (all-wards
// run, change-only run, the board's reprint, also when its start-label question is
// cancelled); what is recorded is what the pages showed; a scheduled job while the
// change-only preview is open prints nothing twice; another program holding the store
// does not freeze the window; the first tab's whole-ward print is recorded.
#include "KitchenFixture.h"

#include "kitchen/AllWardsTab.h"
#include "kitchen/BoardReprint.h"
#include "kitchen/BoardTab.h"
#include "kitchen/FoodPrinting.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/store/Ledger.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

using namespace galloran;

namespace
{

const QDate kDay(2024, 6, 12); // Wednesday: weekday "3"
const QString kLunch = QStringLiteral("2");

// Answers the print's dialogs as a person does: the start-label question (accepted or
// cancelled) and the preview (printed, or closed without printing). `whilePreview` runs
// while the preview is open.
void answerPrint(bool print, bool startLabel = true, std::function<void()> whilePreview = {})
{
    SetFallbackModalResponder([=](QDialog* d) {
        if (d->objectName() == u"StartLabelDialog")
            return int(startLabel ? QDialog::Accepted : QDialog::Rejected);
        if (d->objectName() == u"ReportPreview") {
            if (whilePreview)
                whilePreview();
            return int(print ? QDialog::Accepted : QDialog::Rejected);
        }
        ADD_FAILURE() << "unexpected dialog " << d->objectName().toStdString();
        return int(QDialog::Rejected);
    });
}

class WindowRuns : public kitchentest::KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        writeSettings();
        window = startWindow();
        board = window->board();
        tab = kitchentest::openTab<AllWardsTab>(window, QStringLiteral("ทุกหอผู้ป่วย"));
        ASSERT_TRUE(tab);
        ASSERT_TRUE(kitchentest::waitUntil([this] { return tab->census().rowCount() == 7; }));
        tab->allwards_date->setDate(kDay);
        tab->allwards_meal->selectRow(tab->allwards_meal->findText(QStringLiteral("กลางวัน")));
        // Ward 01 only.
        for (const QString& ward : tab->tickedWards())
            tab->setWardTicked(ward, ward == u"01");
        ASSERT_EQ(tab->tickedWards(), QStringList{QStringLiteral("01")});
    }

    QList<LedgerRow> ledger() { return WindowStore().ledger(kLunch, kDay); }
    // Rows of the ledger that count as printed or claimed.
    int held()
    {
        int n = 0;
        for (const LedgerRow& r : ledger())
            n += r.status != LedgerStatus::Released;
        return n;
    }

    QString changeDiet(const QString& an, const QString& item)
    {
        return sql(QStringLiteral("update ipt_food_menu set nutrition_items_id = '%2' where an = "
                                  "'%1' and meal = '2' and date_id = '3';")
                       .arg(an, item));
    }

    // The morning's run of ward 01, printed from the all-wards tab.
    void morningRun()
    {
        answerPrint(true);
        tab->print_stickers->click();
        ASSERT_GT(held(), 0);
    }

    void chooseBoardRow(const QString& an)
    {
        for (int r = 0; r < window->data().ward_cds.rowCount(); ++r)
            if (window->data().ward_cds.text(r, QStringLiteral("ward")) == u"01")
                board->ward_select->selectRow(r);
        board->date_select->setDate(kDay);
        board->meal_select->selectRow(board->meal_select->findText(QStringLiteral("กลางวัน")));
        const MemoryTable& rows = window->data().ipt_show_cds;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.text(r, QStringLiteral("an")) == an)
                board->cxGrid1->setCurrentRow(r);
    }

    static QList<TrayState> ward01()
    {
        QList<TrayState> out;
        for (const TrayState& t : CurrentTrays(kLunch, kDay, {QStringLiteral("01")}))
            if (!t.npo && !t.diet.isEmpty())
                out << t;
        return out;
    }

    Tstart_f* window = nullptr;
    BoardTab* board = nullptr;
    AllWardsTab* tab = nullptr;
};

TEST_F(WindowRuns, APreviewClosedWithoutPrintingRecordsNothing)
{
    const QList<TrayState> t = ward01();
    ASSERT_FALSE(t.isEmpty());
    auto* reprint = board->findChild<QAction*>(QStringLiteral("ReprintSticker1"));
    ASSERT_TRUE(reprint);

    // The whole-meal run: closed, nothing held; every tray is still new.
    answerPrint(false);
    tab->print_stickers->click();
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("01")), int(CurrentTrays(kLunch, kDay, {QStringLiteral("01")}).size()));

    morningRun();
    const int morning = held();
    changeDiet(t[0].an, QStringLiteral("31"));

    // The change-only run: closed, its change still counted.
    answerPrint(false);
    tab->print_changes->click();
    EXPECT_EQ(held(), morning);
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("01")), 1);

    // The board's reprint: its preview closed, then its start-label question cancelled.
    chooseBoardRow(t[0].an);
    for (const bool startLabel : {true, false}) {
        answerPrint(false, startLabel);
        reprint->trigger();
        EXPECT_EQ(held(), morning) << "start label answered: " << startLabel;
        EXPECT_EQ(MarkChangedRows(*board), QStringList{t[0].an});
    }
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(u'|').toStdString();

    // Printed at last: recorded.
    answerPrint(true);
    reprint->trigger();
    EXPECT_EQ(held(), morning + 1);
    EXPECT_TRUE(MarkChangedRows(*board).isEmpty());
}

TEST_F(WindowRuns, AnOrderChangedWhileThePreviewIsOpenIsStillToPrint)
{
    const QList<TrayState> t = ward01();
    ASSERT_GE(t.size(), 2);
    answerPrint(true, true, [&] { changeDiet(t[0].an, QStringLiteral("31")); });
    tab->print_stickers->click();
    const QHash<QString, TrayState> printed = LedgerView(ledger()).printed();
    EXPECT_EQ(printed.value(TrayKey(t[0].an, 1)).diet, t[0].diet);
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("01")), 1);
}

TEST_F(WindowRuns, AScheduledJobWhileTheChangePreviewIsOpenPrintsNothingTwice)
{
    morningRun();
    const QList<TrayState> t = ward01();
    changeDiet(t[0].an, QStringLiteral("31"));
    int jobStatus = -1;
    const QString jobPdf = tempDir() + QStringLiteral("job.pdf");
    answerPrint(true, true, [&] {
        // The kitchen PC's timer job, the same account, at the same moment.
        QProcess job;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        job.setProcessEnvironment(env);
        job.start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-print"),
                  {QStringLiteral("--meal"), kLunch, QStringLiteral("--date"),
                   QStringLiteral("2024-06-12"), QStringLiteral("--wards"), QStringLiteral("01"),
                   QStringLiteral("--changes-only"), QStringLiteral("--to"),
                   QStringLiteral("pdf:") + jobPdf, QStringLiteral("--settings"), settingsFile()});
        job.waitForFinished(120000);
        jobStatus = job.exitCode();
    });
    tab->print_changes->click();
    EXPECT_EQ(jobStatus, 3) << "the job found the change taken by the window";
    EXPECT_FALSE(QFile::exists(jobPdf));
    int printedChanges = 0;
    for (const LedgerRow& r : ledger())
        printedChanges += r.cause == u"changed" && r.status == LedgerStatus::Printed;
    EXPECT_EQ(printedChanges, 1);
}

// Another process holding the store's write lock (run by this test program itself).
TEST(StoreLockHolder, HoldsTheStoreWhenAsked)
{
    const QString file = qEnvironmentVariable("GALLORAN_HOLD_STORE");
    if (file.isEmpty())
        GTEST_SKIP() << "run by WindowRuns.AnotherProgramHoldingTheStoreDoesNotFreezeTheWindow";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hold"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("begin immediate"))) << q.lastError().text().toStdString();
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(3000);
        ASSERT_TRUE(q.exec(QStringLiteral("commit")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hold"));
}

TEST_F(WindowRuns, AnotherProgramHoldingTheStoreDoesNotFreezeTheWindow)
{
    morningRun();
    changeDiet(ward01()[0].an, QStringLiteral("31"));
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GALLORAN_HOLD_STORE"), DefaultStoreFile());
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=StoreLockHolder.*")});
    ASSERT_TRUE(kitchentest::waitUntil(
        [&] { return holder.readAllStandardOutput().contains("locked"); }, 30000));

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    answerPrint(true);
    tab->print_changes->click(); // waits for the store, the window painting meanwhile
    timer.stop();
    EXPECT_GT(ticks, 10) << "the window froze while the store was busy";
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(u'|').toStdString();
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("01")), 0);
    holder.waitForFinished(30000);
}

TEST_F(WindowRuns, TheFirstTabsWholeWardPrintIsRecorded)
{
    InstallReportDialogs();
    chooseBoardRow(QString());
    ASSERT_EQ(MarkChangedRows(*board).size(),
              CurrentTrays(kLunch, kDay, {QStringLiteral("01")}).size());
    // "พิมพ์สติกเกอร์ ทั้งหมด": meal and bed type from the pick lists, then the print.
    const auto pick = [](const QString& answer) {
        PushModalResponder([answer](QDialog* d) {
            d->findChild<QComboBox*>(QStringLiteral("dxPickEdit1"))->setEditText(answer);
            return int(QDialog::Accepted);
        });
    };
    pick(QStringLiteral("กลางวัน"));
    pick(QStringLiteral("ALL"));
    answerPrint(true);
    cxButton1Click(*board);
    EXPECT_TRUE(MarkChangedRows(*board).isEmpty()) << "its rows are no longer new";
    EXPECT_EQ(held(), int(CurrentTrays(kLunch, kDay, {QStringLiteral("01")}).size()));
}

} // namespace
