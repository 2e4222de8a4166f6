// Loading db/templates.sql (the kitchen's report templates) with the mariadb client, as
// an administrator loads it after each package update, on a private server:
//
//  * under a global sql_mode some hospitals run (backslashes taken literally, double
//    quotes naming columns, || joining texts) the rows come out exactly as a load in the
//    default mode gives them, and the file touches no other template;
//  * a load that stops in the middle (a statement that fails) leaves the rows that were
//    there before, on a transactional table and on a MyISAM one alike, and the next
//    complete load leaves nothing behind.
#include "HostileSupport.h"

#include <QFile>
#include <QProcess>

namespace
{

const QString kTemplates = QStringLiteral(GALLORAN_SOURCE_DIR "/db/templates.sql");

const char* const kKitchenNames =
    "('IPD-WARD-FOOD-STICKER-1-korvan', 'IPD-WARD-FOOD-STICKER-1-korvan-รายคน', "
    "'IPD-Nutrition-List-Summary-1-korvan', 'IPD-Meal-Census-1-korvan', "
    "'IPD-Meal-No-Order-1-korvan', 'IPD-Meal-Changes-Summary-1-korvan', "
    "'IPD-Meal-Changes-Sticker-1-korvan')";

QByteArray fileText()
{
    QFile f(kTemplates);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read db/templates.sql");
    return f.readAll();
}

} // namespace

class TemplatesLoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = new hostile::PrivateServer(QStringLiteral("templates"));
        s_server->load(db());
        // The hospital's own rows beside the kitchen's: a per-computer variant and a
        // template of its own, neither of which a load may touch.
        root(QStringLiteral("INSERT INTO reporttemplate (name, template, sqltext, sqlparam) "
                            "SELECT concat(name, '--KITCHEN2'), template, 'select 2', sqlparam "
                            "FROM reporttemplate WHERE name = 'IPD-WARD-FOOD-STICKER-1-korvan';"
                            "INSERT INTO reporttemplate (name, template, sqltext) "
                            "VALUES ('OPD-Receipt', '{}', 'select 1');"));
        s_reference = new QString(rows());
    }
    static void TearDownTestSuite()
    {
        delete s_reference;
        s_reference = nullptr;
        delete s_server;
        s_server = nullptr;
    }
    void TearDown() override { root(QStringLiteral("SET GLOBAL sql_mode = DEFAULT")); }

    static QString db() { return testsupport::TestDb::defaultName(); }
    static QString root(const QString& sql) { return s_server->sql(db(), sql); }

    // Every row of the table, as the prints would read them.
    static QString rows()
    {
        return root(QStringLiteral(
            "SELECT name, md5(template), md5(sqltext), md5(sqlparam), script IS NULL, "
            "script_dfm IS NULL FROM reporttemplate ORDER BY name, md5(template), md5(sqltext)"));
    }

    // Runs `text` through the mariadb client as the application user, as the README
    // tells an administrator to; returns the client's exit status and output.
    static std::pair<int, QString> load(const QByteArray& text, bool force = false)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const auto s = s_server->settings(db());
        QStringList args = {QStringLiteral("--no-defaults"),
                            QStringLiteral("-h"),
                            s.host,
                            QStringLiteral("-P"),
                            QString::number(s.port),
                            QStringLiteral("-u"),
                            s.user,
                            QStringLiteral("-p") + s.password,
                            s.database};
        if (force)
            args << QStringLiteral("--force");
        p.start(QStringLiteral("mariadb"), args);
        p.waitForStarted();
        p.write(text);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    // The kitchen's rows made recognisably old.
    static void makeOld()
    {
        root(QStringLiteral("UPDATE reporttemplate SET sqltext = concat('old ', name) "
                            "WHERE name IN ") +
             QString::fromUtf8(kKitchenNames));
    }

    static hostile::PrivateServer* s_server;
    static QString* s_reference;
};

hostile::PrivateServer* TemplatesLoad::s_server = nullptr;
QString* TemplatesLoad::s_reference = nullptr;

TEST_F(TemplatesLoad, AnyServerModeGivesTheSameRows)
{
    ASSERT_EQ(s_reference->count(QStringLiteral("korvan")), 10 + 1) << s_reference->toStdString();
    for (const char* mode :
         {"NO_BACKSLASH_ESCAPES,ANSI_QUOTES,PIPES_AS_CONCAT,ONLY_FULL_GROUP_BY,STRICT_ALL_TABLES",
          "NO_BACKSLASH_ESCAPES", "ANSI", "TRADITIONAL"}) {
        SCOPED_TRACE(mode);
        makeOld();
        root(QStringLiteral("SET GLOBAL sql_mode = '%1'").arg(QLatin1String(mode)));
        const auto [status, output] = load(fileText());
        EXPECT_EQ(status, 0) << output.toStdString();
        EXPECT_EQ(rows().toStdString(), s_reference->toStdString());
        root(QStringLiteral("SET GLOBAL sql_mode = DEFAULT"));
    }
}

TEST_F(TemplatesLoad, ALoadThatStopsMidwayLeavesTheOldRows)
{
    const QByteArray file = fileText();
    // Where the fourth of the ten rows goes in.
    qsizetype at = -1;
    for (int i = 0; i < 4; ++i)
        at = file.indexOf("\nINSERT INTO reporttemplate (", at + 1);
    ASSERT_GT(at, 0);
    const struct {
        const char* label;
        QByteArray text;
        bool force; // the client goes on after an error
    } cases[] = {
        {"a failing statement after three rows",
         QByteArray(file).insert(at, "\nSELECT galloran_no_such_function();"), false},
        {"the fourth row fails and the client goes on (--force)",
         QByteArray(file).replace(at, 28, "\nINSERT INTO galloran_no_such_table ("), true},
    };

    for (const char* engine : {"InnoDB", "MyISAM"}) {
        root(QStringLiteral("ALTER TABLE reporttemplate ENGINE = %1").arg(QLatin1String(engine)));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(engine) + ": " + c.label);
            makeOld();
            ASSERT_EQ(rows().count(QStringLiteral("korvan")), 10 + 1);

            const auto [status, output] = load(c.text, c.force);
            if (!c.force) // with --force the client's status is the last statement's
                EXPECT_NE(status, 0);
            EXPECT_TRUE(output.contains(QStringLiteral("galloran_no_such_")))
                << output.toStdString();
            // What a print finds: the old rows, each once.
            const QString kitchen = QStringLiteral(" FROM reporttemplate WHERE name IN ") +
                                    QString::fromUtf8(kKitchenNames) +
                                    QStringLiteral(" ORDER BY name");
            EXPECT_EQ(root(QStringLiteral("SELECT name, sqltext") + kitchen).toStdString(),
                      root(QStringLiteral("SELECT name, concat('old ', name) AS sqltext") + kitchen)
                          .toStdString());
            EXPECT_EQ(root(QStringLiteral("SELECT count(*)") + kitchen).toStdString(),
                      "count(*)\n7\n");

            // The next complete load replaces them and leaves nothing of the stopped one.
            const auto [again, text] = load(file);
            EXPECT_EQ(again, 0) << text.toStdString();
            EXPECT_EQ(rows().toStdString(), s_reference->toStdString());
        }
    }
    root(QStringLiteral("ALTER TABLE reporttemplate ENGINE = InnoDB"));
}
