// The database rights that README.md's deployment section gives a kitchen user (its SQL
// block: the counter functions, the fixed rows, then the GRANTs) carry a whole working
// session: the start-up with sign-in, system variables, access rights, the workstation
// and the counter check, then a sticker print. A new table the program reads or writes
// fails here until the README grants it. And they give no more than that: the user
// cannot advance a hospital counter, set a system variable's value, or add access
// rights or workstations.
#include "KitchenFixture.h"

#include "data/IniFile.h"
#include "kitchen/BoardTab.h"
#include "kitchen/FoodPrinting.h"
#include "kitchen/core/store/KitchenStore.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/ModalSeam.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace galloran;

namespace
{

// The first ```sql block of the README's section "Deploying in a hospital".
QString readmeGrantBlock()
{
    QFile f(QStringLiteral(GALLORAN_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("## Deploying in a hospital"));
    if (section < 0)
        return {};
    const qsizetype start = text.indexOf(QStringLiteral("```sql\n"), section);
    const qsizetype end = text.indexOf(QStringLiteral("```"), start + 7);
    if (start < 0 || end < 0)
        return {};
    return text.mid(start + 7, end - start - 7);
}

// The ```sql block of the README's section "Several kitchen PCs": the kitchen user's
// rights on the kitchen store's schema.
QString readmeStoreGrantBlock()
{
    QFile f(QStringLiteral(GALLORAN_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("Several kitchen PCs\n"));
    const qsizetype start = text.indexOf(QStringLiteral("```sql\n"), section);
    const qsizetype end = text.indexOf(QStringLiteral("```"), start + 7);
    if (section < 0 || start < 0 || end < 0)
        return {};
    return text.mid(start + 7, end - start - 7);
}

void answerPick(const QString& answer)
{
    PushModalResponder([answer](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("dxPickEdit1"))->setEditText(answer);
        return int(QDialog::Accepted);
    });
}

} // namespace

class LeastPrivilege : public kitchentest::KitchenFixture
{
protected:
    // One server may hold the databases of several build folders: the user is named
    // after this one's database.
    QString user() const { return QStringLiteral("k_") + dbName().right(6); }

    // A count read as root ("n=<count>").
    QString count(const QString& from)
    {
        return sql(QStringLiteral("select concat('n=', count(*)) from ") + from)
            .section(u'\n', 1, 1);
    }
};

TEST_F(LeastPrivilege, TheReadmesGrantsCarryAStartUpAndAPrint)
{
    QString block = readmeGrantBlock();
    ASSERT_TRUE(block.contains(QStringLiteral("GRANT SELECT ON hos.ipt TO")))
        << block.toStdString();
    block.replace(QStringLiteral(" hos."), QStringLiteral(" `") + dbName() + QStringLiteral("`."))
        .replace(QStringLiteral("'kitchen'@'192.168.10.%'"),
                 QStringLiteral("'") + user() + QStringLiteral("'@'127.0.0.1'"));
    ASSERT_FALSE(block.contains(QStringLiteral("192.168.10.%")));

    // A variable the session writes back itself, with the rights it was given; the
    // access right it checks comes from the block; a workstation it may not register.
    sql(QStringLiteral("delete from sys_var where sys_name = 'applicationversion';"
                       "delete from accessoperation where rightname = 'ADMIN';"
                       "delete from comdep;"));
    sql(QStringLiteral("drop user if exists '") + user() + QStringLiteral("'@'127.0.0.1';\n") +
        block);

    // The kitchen store on the server, made by the administrator's SQL file, with the
    // README's rights on it.
    const QString store = dbName() + QStringLiteral("_store");
    QString storeGrants = readmeStoreGrantBlock();
    ASSERT_TRUE(storeGrants.contains(QStringLiteral("ON galloran_kitchen.* TO")))
        << storeGrants.toStdString();
    storeGrants.replace(QStringLiteral(" galloran_kitchen."), QStringLiteral(" `") + store + QStringLiteral("`."))
        .replace(QStringLiteral("'kitchen'@'192.168.10.%'"),
                 QStringLiteral("'") + user() + QStringLiteral("'@'127.0.0.1'"));
    sql(QStringLiteral("drop database if exists `%1`;\n").arg(store) +
        StoreAdministratorSql(store) + storeGrants);

    auto s = testsupport::TestDb::settings(dbName());
    s.user = user();
    s.password = QStringLiteral("kitchen-pass");
    QDir().mkpath(m_config.path() + QStringLiteral("/galloran"));
    testsupport::TestDb::writeSettingsFile(settingsFile(), s);
    IniFile ini(settingsFile());
    ini.writeString("KITCHEN", "STORE", "mariadb");
    ini.writeString("KITCHEN", "STORE_SCHEMA", store);
    writeAppLogin(QStringLiteral("kitchen"));

    InstallReportDialogs();
    Tstart_f* window = startWindow();
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
    EXPECT_EQ(count(QStringLiteral("sys_var where sys_name = 'applicationversion'")), "n=1");
    EXPECT_EQ(count(QStringLiteral("accessoperation where rightname = 'ADMIN'")), "n=1");
    EXPECT_EQ(count(QStringLiteral("comdep")), "n=0");
    // The check after sign-in went through the function that serves "test" only.
    EXPECT_EQ(count(QStringLiteral("serial where name = 'test' and serial_no = 2")), "n=1");
    ASSERT_GT(window->data().ipt_show_cds.rowCount(), 0);

    PageModel printed;
    const PrintOutput previous = SetPrintOutput([&printed](const PageModel& p) { printed = p; });
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("ALL"));
    cxButton1Click(*window->board());
    SetPrintOutput(previous);
    EXPECT_FALSE(printed.pages.isEmpty());
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
    // The stickers went into the shared ledger.
    EXPECT_NE(count(QStringLiteral("`%1`.kitchen_ledger where status = 'printed'").arg(store)),
              "n=0");

    sql(QStringLiteral("drop user '") + user() + QStringLiteral("'@'127.0.0.1'; drop database `%1`")
            .arg(store));
}

TEST_F(LeastPrivilege, TheReadmesGrantsGiveNoMoreThanTheKitchenWrites)
{
    QString block = readmeGrantBlock();
    block.replace(QStringLiteral(" hos."), QStringLiteral(" `") + dbName() + QStringLiteral("`."))
        .replace(QStringLiteral("'kitchen'@'192.168.10.%'"),
                 QStringLiteral("'") + user() + QStringLiteral("'@'127.0.0.1'"));
    sql(QStringLiteral("drop user if exists '") + user() + QStringLiteral("'@'127.0.0.1';\n") +
        block + QStringLiteral("\nupdate serial set serial_no = 41 where name = 'hn';"));

    const auto s = testsupport::TestDb::settings(dbName());
    const QString name = QStringLiteral("least_privilege_probe");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(user());
        db.setPassword(QStringLiteral("kitchen-pass"));
        db.setDatabaseName(s.database);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // Each statement as the kitchen user: whether the server lets it run.
        auto runs = [&db](const QString& statement) {
            QSqlQuery q(db);
            return q.exec(statement);
        };
        const struct {
            const char* statement;
            bool allowed;
        } cases[] = {
            // The counter: "test" through the kitchen's function, no other name at all.
            {"select galloran_serialnumber_test()", true},
            {"select get_serialnumber('hn')", false},
            {"select get_serialnumber('kitchen_new_counter')", false},
            {"update serial set serial_no = 1 where name = 'hn'", false},
            // A missing variable's name, never a value.
            {"insert into sys_var (sys_name) values ('kitchen_probe')", true},
            {"insert into sys_var (sys_name, sys_value) values ('kitchen_probe2', 'Y')", false},
            {"update sys_var set sys_value = 'Y' where sys_name = 'kitchen_probe'", false},
            {"delete from sys_var where sys_name = 'kitchen_probe'", false},
            // Access rights and workstations are the administrator's.
            {"insert into accessoperation (rightname, accessname) values ('X', 'Access_X')", false},
            {"insert into comdep (computer, depcode) values ('PHARMACY1', '123')", false},
            {"insert into reporttemplate (name) values ('x')", false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(runs(QString::fromLatin1(c.statement)), c.allowed) << c.statement;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);

    EXPECT_EQ(count(QStringLiteral("serial where name = 'hn' and serial_no = 41")), "n=1");
    EXPECT_EQ(count(QStringLiteral("serial where name = 'kitchen_new_counter'")), "n=0");
    EXPECT_EQ(count(QStringLiteral("sys_var where sys_name = 'kitchen_probe' and sys_value is "
                                   "null")),
              "n=1");
    sql(QStringLiteral("drop user '") + user() + QStringLiteral("'@'127.0.0.1'"));
}
