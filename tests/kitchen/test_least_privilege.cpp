// The database rights that README.md's deployment section gives a kitchen user (its SQL
// block: the counter function, then the GRANTs) carry a whole working session: the
// start-up with sign-in, system variables, access rights, the workstation's row and the
// counter function, then a sticker print. A new table the program reads or writes
// fails here until the README grants it.
#include "KitchenFixture.h"

#include "kitchen/BoardTab.h"
#include "kitchen/FoodPrinting.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/ModalSeam.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>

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

    // The session must write these rows back itself, with the rights it was given.
    sql(QStringLiteral("delete from sys_var where sys_name = 'applicationversion';"
                       "delete from accessoperation where rightname = 'ADMIN';"
                       "delete from comdep;"));
    sql(QStringLiteral("drop user if exists '") + user() + QStringLiteral("'@'127.0.0.1';\n") +
        block);

    const auto s = testsupport::TestDb::settings(dbName());
    QDir().mkpath(m_config.path() + QStringLiteral("/galloran"));
    IniFile ini(settingsFile());
    ini.writeString("SECURITY", "DB_SERVER", s.host);
    ini.writeString("SECURITY", "USERNAME", user());
    ini.writeString("SECURITY", "DB_NAME", s.database);
    ini.writeString("SECURITY", "PASSWORD", EncryptPassword(QStringLiteral("kitchen-pass")));
    ini.writeString("SECURITY", "DB_PORT", QString::number(s.port));
    writeAppLogin(QStringLiteral("kitchen"));

    InstallReportDialogs();
    Tstart_f* window = startWindow();
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
    EXPECT_EQ(count(QStringLiteral("sys_var where sys_name = 'applicationversion'")), "n=1");
    EXPECT_EQ(count(QStringLiteral("accessoperation where rightname = 'ADMIN'")), "n=1");
    EXPECT_EQ(count(QStringLiteral("comdep")), "n=1");
    EXPECT_EQ(count(QStringLiteral("serial where name = 'test' and serial_no > 0")), "n=1");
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

    sql(QStringLiteral("drop user '") + user() + QStringLiteral("'@'127.0.0.1'"));
}
