// Sign-in and the hospital configuration snapshot against the test database.
#include "KitchenFixture.h"

#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/ConfigSnapshot.h"
#include "kitchen/SignIn.h"

#include <QLabel>

using namespace galloran;

class SignInTest : public kitchentest::KitchenFixture
{
protected:
    // Runs the base fixture first, then reloads the demo database so every test starts from the
    // same rows. It puts the login file in the fixture's temporary directory and sets the
    // session's computer name to this machine, which the onlineuser rows below are written with.
    void SetUp() override
    {
        KitchenFixture::SetUp();
        dm = testsupport::TestDb::freshAndConnect(); // loads the demo database again
        dm->applogin_ini_file = tempDir() + QStringLiteral("AppLogin.INI");
        session().ComputerName = GetLocalComputerName();
    }
    // Returns the first value of a statement's result as text, so counts compare as strings such
    // as "1".
    QString value(const QString& statement) { return GetSQLVariantData(statement).toString(); }
    TDSDM* dm = nullptr;
};

// An onlineuser row for this computer decides LoginName even though the login file names another
// user. The file's user is still kept as AppLoginUser, and SignIn returns the online user's full
// name from the test data.
TEST_F(SignInTest, OnlineUserAtThisComputerWinsOverLoginFile)
{
    writeAppLogin(QStringLiteral("kitchen"));
    sql(QStringLiteral("insert into onlineuser (kskloginname, servername) values ('admin', '%1');")
            .arg(GetLocalComputerName()));
    EXPECT_EQ(SignIn(*dm), QStringLiteral("นายสมศักดิ์ ดูแลระบบ"));
    EXPECT_EQ(session().LoginName, QStringLiteral("admin"));
    EXPECT_EQ(session().AppLoginUser, QStringLiteral("kitchen"));
}

TEST_F(SignInTest, EmptyOrNullOnlineNameFallsBackToLoginFile)
{
    writeAppLogin(QStringLiteral("kitchen"));
    // Both an empty string and SQL NULL in kskloginname count as no online user. Each is pasted
    // into the statement as raw SQL, hence the quoted '' literal, and the delete leaves one row
    // per pass.
    for (const char* stored : {"''", "NULL"}) {
        sql(QStringLiteral("delete from onlineuser; insert into onlineuser (kskloginname, "
                           "servername) values (%1, '%2');")
                .arg(QString::fromLatin1(stored), GetLocalComputerName()));
        EXPECT_EQ(SignIn(*dm), QStringLiteral("นางมาลี ครัวดี")) << stored;
        EXPECT_EQ(session().LoginName, QStringLiteral("kitchen")) << stored;
    }
}

TEST_F(SignInTest, NoUserAnywhereLeavesNameEmptyAndWorkGoesOn)
{
    // With neither an online row nor a login file, SignIn gives an empty name and leaves both
    // session names empty instead of failing.
    EXPECT_EQ(SignIn(*dm), QString());
    EXPECT_EQ(session().LoginName, QString());
    EXPECT_EQ(session().AppLoginUser, QString());
    // The window signs on the same way and still loads its lists.
    writeSettings();
    Tstart_f* w = startWindow();
    // The third status panel stays empty without a user, and the board still loads its 30 demo
    // rows.
    EXPECT_EQ(w->statusPanel(3)->text(), QString());
    EXPECT_EQ(w->data().ipt_show_cds.rowCount(), 30);
}

TEST_F(SignInTest, SnapshotRegistersWorkstationOnceAndCreatesSystemVariables)
{
    session().LoginName = QStringLiteral("kitchen");
    // The workstation is looked up in upper case, as the snapshot registers it.
    const QString computer = GetLocalComputerName().toUpper();
    // Taken twice, so the count of 1 below shows that a second snapshot adds no second comdep row.
    TakeConfigSnapshot(*dm);
    TakeConfigSnapshot(*dm);
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from comdep where computer = '%1'").arg(computer)),
        "1");
    // A newly registered workstation gets department 000.
    EXPECT_EQ(
        value(QStringLiteral("select depcode from comdep where computer = '%1'").arg(computer)),
        "000");

    const QStringList names = {"depcode_ipd_rx",
                               "depcode_opd_finance",
                               "depcode_ipd_finance",
                               "unknown_lab_service_code",
                               "home_income",
                               "depcode_anc",
                               "depcode_baby",
                               "depcode_fp",
                               "check_icd_vwxy",
                               "no_nurse_edit_other_user_cc",
                               "finance_style",
                               "ipd_drug_income",
                               "opd_transfer_drug_income",
                               "dm_clinic_code",
                               "doctor_fee_icode1",
                               "doctor_fee_icode2",
                               "check_chronic_visit",
                               "disable_vn_lock",
                               "run_resync_vn_script",
                               "vn_lock_timeout",
                               "hn_digit",
                               "ht_clinic_code",
                               "base_web_url",
                               "drug_nc_paidst",
                               "hide_item_price",
                               "lock_vn_when_paid",
                               "alert_arrear_opd",
                               "new_patient_fee_icode",
                               "print_nondrug_sticker",
                               "NURSE_SERVICE_INCOME",
                               "non_drug_account_income",
                               "lab_link_bloodgr",
                               "SEPARATE_IMAGE_DATABASE",
                               "SEPARATE_IMAGE_SERVER"};
    // Each system variable must exist exactly once after the snapshot; a missing one or a
    // duplicate fails with its name.
    for (const QString& n : names)
        EXPECT_EQ(
            value(QStringLiteral("select count(*) from sys_var where sys_name = '%1'").arg(n)), "1")
            << n.toStdString();
    // Drug income codes stay in their quoted, comma-separated form, and the first code is also
    // kept without quotes.
    EXPECT_EQ(session().DrugIncomeCodes, QStringLiteral("\"01\",\"02\""));
    EXPECT_EQ(session().FirstDrugIncome, QStringLiteral("01"));
    EXPECT_EQ(session().NonDrugIncomeCodes, QStringLiteral("\"03\""));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
}

TEST_F(SignInTest, EmptyStartNumberStopsTheSettingsBlockEvenForAdmin)
{
    session().LoginName = QStringLiteral("admin");
    // An empty anstartnumber stops the snapshot with one message, so the bad income_drug set here
    // is never reported, not even to admin.
    sql("update opdconfig set anstartnumber = '', income_drug = '\"XX\"';");
    TakeConfigSnapshot(*dm);
    EXPECT_EQ(testsupport::shownMessages(),
              QStringList{QStringLiteral("Error While Init Start HN and AN Number")});
}

// Settings errors are shown only when the login name is admin; the same bad income codes give the
// kitchen user no message.
TEST_F(SignInTest, AdminSeesSettingsErrorsPlainUserDoesNot)
{
    sql("update opdconfig set income_drug = '\"X1\",\"X2\"';");
    session().LoginName = QStringLiteral("kitchen");
    TakeConfigSnapshot(*dm);
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();

    session().LoginName = QStringLiteral("admin");
    TakeConfigSnapshot(*dm);
    EXPECT_EQ(
        testsupport::shownMessages(),
        QStringList{QStringLiteral("Fatal system setting error : ไม่พบรหัสค่ายา (\"X1\",\"X2\") ")});
    // After the error the first code is still taken from the invalid list, so "X1","X2" gives X1.
    EXPECT_EQ(session().FirstDrugIncome, QStringLiteral("X1"));
}

TEST_F(SignInTest, AdminSeesEmptyNameChecks)
{
    // An empty doctor name and a NULL drug item name each give admin their own message, in this
    // order.
    sql("update doctor set name = '' limit 1; update drugitems set name = NULL limit 1;");
    session().LoginName = QStringLiteral("admin");
    TakeConfigSnapshot(*dm);
    EXPECT_EQ(testsupport::shownMessages(),
              (QStringList{QStringLiteral("ข้อมูลแพทย์มีชื่อว่าง"),
                           QStringLiteral("Found invalid drugitems name")}));
}

TEST_F(SignInTest, HnDigitCount)
{
    const struct {
        const char* stored;
        int expected;
    } cases[] = {{"'9'", 9}, {"''", 7}, {"NULL", 7}, {"'abc'", 7}};
    for (const auto& c : cases) {
        // The stored value is pasted as raw SQL, so NULL reaches the column as a real NULL rather
        // than as text.
        sql(QStringLiteral("update sys_var set sys_value = %1 where sys_name = 'hn_digit';")
                .arg(QString::fromLatin1(c.stored)));
        TakeConfigSnapshot(*dm);
        EXPECT_EQ(session().HNDigitCount, c.expected) << c.stored;
    }
}
