// Two kitchen PCs on a three-node MariaDB Galera cluster (scripts/galera: three servers on
// loopback ports, started and stopped here), each PC on its own node with its own
// settings and folders: two change-only runs at once print each change once; a node
// killed in the middle of a run and restarted loses nothing, prints nothing twice, and
// the run's unconfirmed claims are listed by the next run.
#include "../reports/test_print_pdftext.h"
#include "TestSupport.h"

#include "data/IniFile.h"
#include "data/PasswordProtect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace
{

const QString kHospital = QStringLiteral("hos_galera");
const QString kStore = QStringLiteral("galloran_kitchen_galera");

QString script()
{
    return QStringLiteral(GALLORAN_SOURCE_DIR "/scripts/galera");
}

// scripts/galera with its arguments (stdin `input`); the output, or an error.
QString galera(const QStringList& args, int* status = nullptr, const QString& input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(script(), args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(400000);
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

int nodePort(int node)
{
    return galera({QStringLiteral("port"), QString::number(node)}).trimmed().toInt();
}

struct ToolRun {
    int status = -1;
    QString err;
};

// One kitchen PC: its settings (the hospital and the store on its node), its folders.
struct Pc {
    QTemporaryDir dir;
    QString settings() const { return dir.path() + QStringLiteral("/Kitchen-WIN32.INI"); }
    QString pdf(const QString& name) const { return dir.path() + u'/' + name + QStringLiteral(".pdf"); }

    void useNode(int node) const
    {
        const auto s = testsupport::TestDb::settings(kHospital);
        galloran::IniFile ini(settings());
        ini.writeString("SECURITY", "DB_SERVER", QStringLiteral("127.0.0.1"));
        ini.writeString("SECURITY", "DB_PORT", QString::number(nodePort(node)));
        ini.writeString("SECURITY", "DB_NAME", kHospital);
        ini.writeString("SECURITY", "USERNAME", s.user);
        ini.writeString("SECURITY", "PASSWORD", galloran::EncryptPassword(s.password));
        ini.writeString("SECURITY", "CONNECT_TIMEOUT", "3");
        ini.writeString("KITCHEN", "STORE", "mariadb");
        ini.writeString("KITCHEN", "STORE_SCHEMA", kStore);
    }

    QProcess* start(const QStringList& what, const QString& pdfName) const
    {
        QStringList args{QStringLiteral("--meal"),  QStringLiteral("2"),
                         QStringLiteral("--date"),  QStringLiteral("2024-06-12"),
                         QStringLiteral("--wards"), QStringLiteral("all"),
                         QStringLiteral("--to"),    QStringLiteral("pdf:") + pdf(pdfName),
                         QStringLiteral("--settings"), settings()};
        args << what;
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-print"), args);
        return p;
    }

    static ToolRun finish(QProcess* p)
    {
        ToolRun r;
        if (p->waitForFinished(180000))
            r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.err = QString::fromUtf8(p->readAllStandardError());
        delete p;
        return r;
    }
};

const QStringList kChanges{QStringLiteral("--changes-only")};
const QStringList kWhole{QStringLiteral("--what"), QStringLiteral("stickers")};

class Galera : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!QFile::exists(QStringLiteral("/usr/lib/galera/libgalera_smm.so")) ||
            QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty()) {
            s_skip = QStringLiteral("galera-4, mariadb-server or rsync is not installed "
                                    "(scripts/setup installs them)");
            return;
        }
        int status = 0;
        const QString out = galera({QStringLiteral("start")}, &status);
        if (status != 0) {
            s_failed = QStringLiteral("scripts/galera start failed:\n") + out;
            return;
        }
        galera({QStringLiteral("load"), kHospital}, &status);
        if (status != 0)
            s_failed = QStringLiteral("scripts/galera load failed");
    }
    static void TearDownTestSuite()
    {
        if (s_skip.isEmpty())
            galera({QStringLiteral("stop")});
    }

    void SetUp() override
    {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_failed.isEmpty()) << s_failed.toStdString();
        galera({QStringLiteral("sql"), QStringLiteral("1")}, nullptr,
               QStringLiteral("drop database if exists %1;").arg(kStore));
    }

    // A statement as root on a node (the hospital's database).
    static QString sql(int node, const QString& statement, const QString& db = kHospital)
    {
        return galera({QStringLiteral("sql"), QString::number(node), db}, nullptr, statement);
    }
    // The rows of a query on the store, one line each (no heading).
    static QStringList storeRows(int node, const QString& query)
    {
        QStringList lines = sql(node, query, kStore).split(u'\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }

    static QStringList lunchOrders(int limit)
    {
        QStringList lines =
            sql(1, QStringLiteral("select f.an from ipt_food_menu f join ipt i on i.an = f.an and "
                                  "i.dchstts is null where f.meal = '2' and f.date_id = '3' and "
                                  "f.nutrition_items_id in ('1', '2', '3') order by f.an limit %1")
                       .arg(limit))
                .split(u'\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }

    static inline QString s_skip;
    static inline QString s_failed;
};

TEST_F(Galera, TwoPcsOnTwoNodesPrintEachChangeOnceAndAKilledNodeLosesNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    Pc pc1, pc2;
    pc1.useNode(1);
    pc2.useNode(2);

    // The morning run on PC 1.
    ToolRun r = Pc::finish(pc1.start(kWhole, QStringLiteral("morning")));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    // Twenty trays change; both PCs run at once, each on its own node.
    QStringList changed = lunchOrders(20);
    ASSERT_EQ(changed.size(), 20);
    sql(3, QStringLiteral("update ipt_food_menu set nutrition_items_id = '31' where meal = '2' and "
                          "date_id = '3' and an in ('%1');")
               .arg(changed.join(QStringLiteral("','"))));
    QProcess* a = pc1.start(kChanges, QStringLiteral("a"));
    QProcess* b = pc2.start(kChanges, QStringLiteral("b"));
    const ToolRun ra = Pc::finish(a);
    const ToolRun rb = Pc::finish(b);
    for (const ToolRun* x : {&ra, &rb})
        EXPECT_TRUE(x->status == 0 || x->status == 3) << x->err.toStdString();
    const QString ta = QFile::exists(pc1.pdf("a")) ? NormalizeThaiPdfText(PdfText(pc1.pdf("a"))) : QString();
    const QString tb = QFile::exists(pc2.pdf("b")) ? NormalizeThaiPdfText(PdfText(pc2.pdf("b"))) : QString();
    for (const QString& an : changed)
        EXPECT_EQ(int(ta.contains(an)) + int(tb.contains(an)), 1) << an.toStdString();
    // Every node has the same ledger: each change once, printed.
    for (int node : {1, 2, 3})
        EXPECT_EQ(storeRows(node, QStringLiteral("select count(*), count(distinct an), "
                                                 "min(status), max(status) from kitchen_ledger "
                                                 "where cause = 'changed'")),
                  QStringList{QStringLiteral("20\t20\tprinted\tprinted")})
            << "node " << node;

    // Every tray of lunch changes; PC 2's run is stopped once its claims are in the
    // cluster, its node is killed, and the run goes on.
    sql(1, QStringLiteral("update ipt_food_menu set food_remark = 'ไม่เผ็ด' where meal = '2' and "
                          "date_id = '3' and nutrition_items_id <> '29';"));
    // Node 3 watched closely (a connection of its own): the claims show there as soon as
    // the cluster committed them.
    int claims = 0;
    {
        const auto s = testsupport::TestDb::settings(kStore);
        QSqlDatabase watch = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("watch"));
        watch.setHostName(QStringLiteral("127.0.0.1"));
        watch.setPort(nodePort(3));
        watch.setUserName(s.user);
        watch.setPassword(s.password);
        watch.setDatabaseName(kStore);
        ASSERT_TRUE(watch.open()) << watch.lastError().text().toStdString();
        QSqlQuery q(watch);
        QProcess* c = pc2.start(kChanges, QStringLiteral("c"));
        QElapsedTimer waited;
        waited.start();
        while (claims == 0 && waited.elapsed() < 60000 && c->state() != QProcess::NotRunning) {
            if (q.exec(QStringLiteral("select count(*) from kitchen_ledger where cause = "
                                      "'changed' and status = 'claimed'")) &&
                q.next())
                claims = q.value(0).toInt();
        }
        if (claims > 0)
            ::kill(pid_t(c->processId()), SIGSTOP);
        q.finish();
        watch.close();
        ASSERT_GT(claims, 20) << "the run's claims never showed on node 3";
        int status = 0;
        galera({QStringLiteral("kill"), QStringLiteral("2")}, &status);
        ASSERT_EQ(status, 0);
        ::kill(pid_t(c->processId()), SIGCONT);
        r = Pc::finish(c);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("watch"));
    // Stopped after the claims, the run lost its node either while it built the pages
    // (nothing printed) or after it printed them (it says so): it fails either way, and
    // cannot confirm.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_EQ(QFile::exists(pc2.pdf(QStringLiteral("c"))),
              r.err.contains(QStringLiteral("the pages were printed")))
        << r.err.toStdString();
    int status = 0;

    // The node rejoins; nothing was lost: the claims are on every node, unconfirmed.
    const QString rejoin = galera({QStringLiteral("restart"), QStringLiteral("2")}, &status);
    ASSERT_EQ(status, 0) << rejoin.toStdString();
    for (int node : {1, 2, 3})
        EXPECT_EQ(storeRows(node, QStringLiteral("select count(*) from kitchen_ledger where "
                                                 "cause = 'changed' and status = 'claimed'")),
                  QStringList{QString::number(claims)})
            << "node " << node;
    // Nothing is printed twice: the next run (PC 1) prints nothing and lists every
    // unconfirmed tray for a person to decide; so does PC 2 on its rejoined node.
    r = Pc::finish(pc1.start(kChanges, QStringLiteral("d")));
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pc1.pdf("d")));
    EXPECT_EQ(r.err.count(QStringLiteral("พิมพ์แล้วหรือไม่ ไม่ทราบ (เครื่อง ")), claims)
        << r.err.toStdString();
    r = Pc::finish(pc2.start(kChanges, QStringLiteral("e")));
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("พิมพ์แล้วหรือไม่ ไม่ทราบ")), claims);
}

} // namespace
