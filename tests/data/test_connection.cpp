// The main connection under faults: a connect that failed, a statement on a closed
// connection, a server that does not answer, and the session every connect prepares.
#include "TestSupport.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/QueryHelpers.h"
#include "ui/ModalSeam.h"

#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace galloran;

namespace
{

// A port on 127.0.0.1 that accepts connections (the kernel completes them) and never
// says a word, as a frozen server does.
class SilentPort
{
public:
    // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. If
    // any step fails, port() stays 0, and the test checks for that before using it.
    SilentPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // With a listen backlog, the kernel completes incoming handshakes without any accept, so a
        // client gets a connected socket that never sends a greeting.
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~SilentPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Shares one connected data module across the suite. Each test starts with no recorded messages
// and ends by reconnecting with the suite's settings, since several tests connect elsewhere or
// shorten the timeouts.
class Connection : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { dm = testsupport::TestDb::freshAndConnect(); }
    void SetUp() override { testsupport::clearShownMessages(); }
    void TearDown() override { dm->ConnectWith(settings()); }

    static ConnectionSettings settings()
    {
        const auto s = testsupport::TestDb::settings(testsupport::TestDb::defaultName());
        return ConnectionSettings{s.host, s.database, s.user, s.password, s.port};
    }
    // Returns the DbError message f threw, or a marker text when it threw nothing; other exception
    // types pass through.
    static QString messageOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const DbError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
    static void root(const QString& sql)
    {
        // The statement's output is dropped; a failure still throws from rootSql.
        testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(), sql);
    }

    static inline TDSDM* dm = nullptr;
};

} // namespace

TEST_F(Connection, AConnectThatFailedIsMadeAgainBeforeTheNextStatement)
{
    // The user must not exist yet, so the connect below is refused; IF EXISTS keeps a clean start
    // from failing.
    root("DROP USER IF EXISTS 'galloran_late'@'127.0.0.1';");
    ConnectionSettings late = settings();
    late.user = QStringLiteral("galloran_late");
    late.password = QStringLiteral("pw-7731x");
    // The refused connect throws and leaves the module disconnected.
    EXPECT_THROW(dm->ConnectWith(late), DbError);
    EXPECT_FALSE(dm->isConnected());

    // A statement on the closed connection says so, where it went and the server's reason.
    const QString message = messageOf([] { GetSQLVariantData("select 1"); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot connect to database \"%1\" on %2 port %3 "
                                                  "as user \"galloran_late\"")
                                       .arg(late.database, late.server)
                                       .arg(late.port)))
        << message.toStdString();
    EXPECT_TRUE(message.contains("Access denied")) << message.toStdString();
    // The password must never appear in the message.
    EXPECT_FALSE(message.contains(late.password)) << message.toStdString();

    // Once the server lets the user in, the next statement connects and runs.
    root("CREATE USER 'galloran_late'@'127.0.0.1' IDENTIFIED BY 'pw-7731x';"
         "GRANT SELECT ON `" +
         testsupport::TestDb::defaultName() + "`.* TO 'galloran_late'@'127.0.0.1';");
    // There is no explicit reconnect: this statement connects again using the stored settings.
    EXPECT_EQ(GetSQLVariantData("select current_user()").toString(),
              QString("galloran_late@127.0.0.1"));
    EXPECT_TRUE(dm->isConnected());
    root("DROP USER 'galloran_late'@'127.0.0.1';");
}

TEST_F(Connection, EverySessionRunsInTheProgramsOwnSqlMode)
{
    // Also after the connection was dropped and made again.
    EXPECT_EQ(GetSQLVariantData("select @@SESSION.sql_mode").toString(),
              QString::fromLatin1(kSessionSqlMode));
    const qlonglong id = GetSQLVariantData("select connection_id()").toLongLong();
    // Kills the session from the server side by its connection id.
    root(QStringLiteral("KILL %1").arg(id));
    // The first statement afterwards can fail while it finds the connection gone; that error is
    // expected and ignored.
    try {
        GetSQLVariantData("select 1"); // the statement that finds the connection gone
    } catch (const DbError&) {
    }
    EXPECT_EQ(GetSQLVariantData("select @@SESSION.sql_mode").toString(),
              QString::fromLatin1(kSessionSqlMode));
    // A different id shows this is a new session, and its sql_mode was set again when it
    // connected.
    EXPECT_NE(GetSQLVariantData("select connection_id()").toLongLong(), id);
}

TEST_F(Connection, AnErrorBoxNeverShowsAnEmptyText)
{
    // An empty text and a whitespace-only text must both still give a box mentioning F1.
    ShowErrorBox(QString());
    ShowErrorBox(QStringLiteral("  \n"));
    ASSERT_EQ(testsupport::shownMessages().size(), 2);
    for (const QString& m : testsupport::shownMessages())
        EXPECT_TRUE(m.contains("F1")) << m.toStdString();
}

TEST_F(Connection, TimeoutsComeFromTheSettingsFileWithSoundDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Kitchen-WIN32.INI");
    IniFile ini(path);
    ini.writeString("SECURITY", "DB_SERVER", "db.host");
    ConnectionSettings s = TDSDM::ReadConnectionSettings(path);
    // With the timeout keys absent, the defaults are 10 s to connect and 60 s to read and write.
    EXPECT_EQ(s.connectTimeout, 10);
    EXPECT_EQ(s.readTimeout, 60);
    EXPECT_EQ(s.writeTimeout, 60);
    ini.writeString("SECURITY", "CONNECT_TIMEOUT", "3");
    ini.writeString("SECURITY", "READ_TIMEOUT", "120");
    ini.writeString("SECURITY", "WRITE_TIMEOUT", "0"); // below 1: the default
    s = TDSDM::ReadConnectionSettings(path);
    EXPECT_EQ(s.connectTimeout, 3);
    EXPECT_EQ(s.readTimeout, 120);
    EXPECT_EQ(s.writeTimeout, 60);
}

TEST_F(Connection, AServerThatDoesNotAnswerEndsTheConnectWithAClearMessage)
{
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    ConnectionSettings s = settings();
    s.port = silent.port();
    // The TCP connect itself succeeds on the silent port, so the one-second limit has to cover the
    // wait for the server's first reply.
    s.connectTimeout = 1;
    const QString message = messageOf([&] { dm->ConnectWith(s); });
    // Only the text after the colon is checked, leaving free whatever prefix ConnectWith puts in
    // front.
    EXPECT_TRUE(message.contains(": The database server did not answer within 1 s"))
        << message.toStdString();
}

TEST_F(Connection, AStatementWithoutAnAnswerEndsWithAClearMessageAndTheNextOneWorks)
{
    ConnectionSettings s = settings();
    s.readTimeout = 1;
    // Reconnects with a one-second read timeout; TearDown restores the normal settings.
    dm->ConnectWith(s);
    // sleep(5) outlasts the one-second read timeout.
    const QString message = messageOf([] { GetSQLVariantData("select sleep(5)"); });
    EXPECT_TRUE(message.startsWith("The database server did not answer within 1 s"))
        << message.toStdString();
    // After the timeout, the next statement must work again.
    EXPECT_EQ(GetSQLVariantData("select 2").toInt(), 2);
}
