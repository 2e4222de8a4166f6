#include "TestSupport.h"

#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace galloran;

namespace
{

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sets an environment variable for one scope.
class EnvGuard
{
public:
    EnvGuard(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// --- INI files ------------------------------------------------------------------------------

TEST(IniFile, ReadsWithWindowsRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    writeBytes(path, "; a comment\r\n"
                     "[Security]\r\n"
                     "  db_server = 10.0.0.1 \r\n"
                     "list=a,b;c\\d\r\n"
                     "quoted=\"  kept  \"\r\n"
                     "half=\"open\r\n"
                     "empty=\r\n"
                     "DB_SERVER=second wins not\r\n"
                     "[other]\n"
                     "thai=" +
                         IniFile::toCodePage874("ข้าวต้ม") +
                         "\n"
                         "[SECURITY]\r\n"
                         "late=ignored\r\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.readString("SECURITY", "DB_SERVER"), QString("10.0.0.1"));
    EXPECT_EQ(ini.readString("security", "LIST"), QString("a,b;c\\d"));
    EXPECT_EQ(ini.readString("SECURITY", "quoted"), QString("  kept  "));
    EXPECT_EQ(ini.readString("SECURITY", "half"), QString("\"open"));
    EXPECT_EQ(ini.readString("SECURITY", "empty", "dflt"), QString(""));
    EXPECT_EQ(ini.readString("SECURITY", "missing", "dflt"), QString("dflt"));
    EXPECT_EQ(ini.readString("SECURITY", "late", "dflt"), QString("dflt")); // first section only
    EXPECT_EQ(ini.readString("OTHER", "thai"), QString("ข้าวต้ม"));
    EXPECT_EQ(ini.readString("nosection", "x", "d"), QString("d"));
    EXPECT_EQ(ini.readInteger("SECURITY", "DB_SERVER", 3306), 3306);
    EXPECT_EQ(ini.readSection("security"),
              QStringList({"db_server", "list", "quoted", "half", "empty", "DB_SERVER"}));
    EXPECT_TRUE(ini.valueExists("Security", "EMPTY"));
    EXPECT_FALSE(IniFile(dir.filePath("none.ini")).valueExists("a", "b"));
}

TEST(IniFile, WritesInPlaceWithCrLfAndCodePage874)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/x.ini"); // the folder is created
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("SECURITY", "DB_SERVER", "host"));
    ASSERT_TRUE(ini.writeString("SECURITY", "USERNAME", "ผู้ใช้"));
    ASSERT_TRUE(ini.writeString("LOGIN", "USERNAME", "a;b,c"));
    ASSERT_TRUE(ini.writeString("security", "db_server", "other")); // replaced, spelling kept
    ASSERT_TRUE(ini.writeInteger("SECURITY", "DB_PORT", 3307));
    EXPECT_EQ(readBytes(path),
              "[SECURITY]\r\nDB_SERVER=other\r\nUSERNAME=" + IniFile::toCodePage874("ผู้ใช้") +
                  "\r\nDB_PORT=3307\r\n[LOGIN]\r\nUSERNAME=a;b,c\r\n");
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // Comments and blank separators survive a write.
    writeBytes(path, "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(ini.writeString("A", "z", "3"));
    ASSERT_TRUE(ini.deleteKey("B", "y"));
    EXPECT_EQ(readBytes(path), "; keep me\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\n");
    ASSERT_TRUE(ini.eraseSection("a"));
    EXPECT_EQ(ini.readSections(), QStringList({"B"}));
}

TEST(IniFile, CodePage874IsTheWindowsTable)
{
    // 0x80 is the euro sign and 0x85 the ellipsis in the Windows table, not in IBM 874.
    EXPECT_EQ(IniFile::toCodePage874(QString::fromUtf8("€…กฮ๛")),
              QByteArray("\x80\x85\xa1\xce\xfb"));
    EXPECT_EQ(IniFile::fromCodePage874("\x80\xa1"), QString::fromUtf8("€ก"));
}

// --- protected password ----------------------------------------------------------------------

TEST(PasswordProtect, MatchesTheStoredForm)
{
    EnvGuard noKey("GALLORAN_PASSWORD_KEY", QByteArray());
    EXPECT_EQ(EncryptPassword("secret"), QString("Oq4fHYsg"));
    EXPECT_EQ(DecryptPassword("Oq4fHYsg"), QString("secret"));
    EXPECT_EQ(EncryptPassword(QString::fromUtf8("รหัสผ่าน1")), QString("igCtpVK8Ezwp"));
    EXPECT_EQ(DecryptPassword("igCtpVK8Ezwp"), QString::fromUtf8("รหัสผ่าน1"));
    // Empty and too short values are the empty password; a broken last group is dropped.
    EXPECT_EQ(EncryptPassword(""), QString(""));
    EXPECT_EQ(DecryptPassword(""), QString(""));
    EXPECT_EQ(DecryptPassword("Oq4"), QString(""));
    EXPECT_EQ(DecryptPassword("Oq4fHYsgxy"), QString("secret"));
    // RC4 itself, a published test vector.
    EXPECT_EQ(Rc4("Key", "Plaintext").toHex(), QByteArray("bbf316e8d940af0ad3"));
}

TEST(PasswordProtect, PassphraseIsASetting)
{
    EnvGuard key("GALLORAN_PASSWORD_KEY", "another passphrase");
    EXPECT_EQ(PasswordPassphrase(), QString("another passphrase"));
    const QString stored = EncryptPassword("secret");
    EXPECT_NE(stored, QString("Oq4fHYsg"));
    EXPECT_EQ(DecryptPassword(stored), QString("secret"));
    EXPECT_EQ(DecryptPassword("Oq4fHYsg", "zeb.lantern.48213"), QString("secret"));
}

// --- workstation services ------------------------------------------------------------------

TEST(Workstation, ComputerNameIsTheShortHostName)
{
    const QString name = GetLocalComputerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains('.'));
    EXPECT_TRUE(QSysInfo::machineHostName().startsWith(name));
}

TEST(Workstation, TempDirComesFromTmpdirOrAPrivateFolder)
{
    {
        // A folder that does not exist: the private folder under /tmp.
        EnvGuard tmp("TMPDIR", "/some/where");
        EXPECT_EQ(GetTempDir(), PrivateTempDirUnder("/tmp"));
    }
    QTemporaryDir base;
    const QString dir = PrivateTempDirUnder(base.path());
    const QString name = QFileInfo(dir.chopped(1)).fileName();
    EXPECT_TRUE(dir.startsWith(base.path() + "/galloran-")) << dir.toStdString();
    EXPECT_TRUE(dir.endsWith('/'));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(PrivateTempDirUnder(base.path()), dir); // found again
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    EXPECT_EQ(PrivateTempDirUnder(base.path()), dir); // others may read, not write

    // A folder others may write to, a link or a file in its place is refused.
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    EXPECT_THROW(PrivateTempDirUnder(base.path()), WorkstationError);

    QTemporaryDir base2, target;
    ASSERT_TRUE(QFile::link(target.path(), base2.path() + '/' + name));
    EXPECT_THROW(PrivateTempDirUnder(base2.path()), WorkstationError);
    QTemporaryDir base3;
    writeBytes(base3.path() + '/' + name, "x");
    EXPECT_THROW(PrivateTempDirUnder(base3.path()), WorkstationError);
}

TEST(Workstation, TmpdirIsUsedOnlyWhenItIsPrivate)
{
    // $TMPDIR as set -> the folder the working files go to.
    QTemporaryDir own, shared, group, linked;
    const QByteArray sharedPath = QFile::encodeName(shared.path());
    ::chmod(sharedPath.constData(), 01777); // as /tmp
    ::chmod(QFile::encodeName(group.path()).constData(), 0770);
    const QString link = linked.path() + "/tmp-link";
    ASSERT_TRUE(QFile::link(own.path(), link));
    const struct {
        QString tmpdir;
        QString expected;
    } cases[] = {
        {own.path(), own.path() + '/'},
        {own.path() + '/', own.path() + '/'},
        {shared.path(), PrivateTempDirUnder(shared.path())},
        {group.path(), PrivateTempDirUnder(group.path())},
        {link, PrivateTempDirUnder(link)},
        {"relative/dir", PrivateTempDirUnder("/tmp")},
    };
    for (const auto& c : cases) {
        EnvGuard tmp("TMPDIR", c.tmpdir.toUtf8());
        EXPECT_EQ(GetTempDir(), c.expected) << c.tmpdir.toStdString();
    }
    // A login file planted in the shared folder is not the one the program reads.
    writeBytes(shared.path() + "/AppLogin.INI", "[LOGIN]\r\nUSERNAME=intruder\r\n");
    EnvGuard tmp("TMPDIR", sharedPath);
    EXPECT_FALSE(QFile::exists(GetTempDir() + "AppLogin.INI"));
}

TEST(Workstation, FilesAreWrittenNewAndRenamedNeverThroughALink)
{
    QTemporaryDir dir, elsewhere;
    const QString victim = elsewhere.filePath("victim.txt");
    writeBytes(victim, "precious");
    const QString path = dir.filePath("export.xls");
    ASSERT_TRUE(QFile::link(victim, path));

    QString error;
    ASSERT_TRUE(WriteFileReplacing(path, "fresh", &error)) << error.toStdString();
    EXPECT_EQ(readBytes(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readBytes(path), QByteArray("fresh"));
    struct stat st {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 1);

    // The settings files go the same way; a new one is its owner's only.
    const QString ini = dir.filePath("QYCUSTOM.ini");
    ASSERT_TRUE(QFile::link(victim, ini));
    ASSERT_TRUE(IniFile(ini).writeString("BEGIN", "Auto_close", "N"));
    EXPECT_EQ(readBytes(victim), QByteArray("precious"));
    ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder that cannot be written: false with the reason, nothing changed.
    EXPECT_FALSE(WriteFileReplacing("/nonexistent-folder/x", "y", &error));
    EXPECT_TRUE(error.contains("/nonexistent-folder/x")) << error.toStdString();
}

TEST(Workstation, TempDirOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    QTemporaryDir base, probe;
    const QString name = QFileInfo(PrivateTempDirUnder(probe.path()).chopped(1)).fileName();
    const QString dir = base.path() + '/' + name;
    ASSERT_TRUE(QDir().mkdir(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
    EXPECT_THROW(PrivateTempDirUnder(base.path()), WorkstationError);
}

TEST(Workstation, DeleteMatchingFiles)
{
    QTemporaryDir dir;
    auto touch = [&](const QString& name) { writeBytes(dir.filePath(name), "x"); };
    touch("QRLDLL.ini");
    touch("jpg_1.JPG");
    touch("JPG_2.jpg");
    touch("JPG_10.jpg");
    touch("keep.txt");
    ASSERT_TRUE(QDir(dir.path()).mkdir("JPG_3.jpg")); // a folder that matches

    EXPECT_FALSE(DeleteMatchingFiles(dir.filePath("nothing*.ini")));
    EXPECT_FALSE(DeleteMatchingFiles(dir.filePath("missing-folder/x.ini")));
    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("JPG_3.jpg"))); // only a folder: nothing deleted
    EXPECT_TRUE(QFileInfo(dir.filePath("JPG_3.jpg")).isDir());

    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("JPG_?.jpg"))); // any case, one character
    EXPECT_FALSE(QFile::exists(dir.filePath("jpg_1.JPG")));
    EXPECT_FALSE(QFile::exists(dir.filePath("JPG_2.jpg")));
    EXPECT_TRUE(QFile::exists(dir.filePath("JPG_10.jpg")));

    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("QRLDLL.ini")));
    EXPECT_FALSE(DeleteMatchingFiles(dir.filePath("QRLDLL.ini")));
    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("*.*")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"JPG_3.jpg"}));
}

TEST(Workstation, KeyboardLanguage)
{
    SetKeyboardLanguage("thai");
    EXPECT_EQ(CurrentKeyboardLayout(), QString("0000041e"));
    SetKeyboardLanguage("ENGLISH");
    EXPECT_EQ(CurrentKeyboardLayout(), QString("00000409"));
    SetKeyboardLanguage("THAI");
    SetKeyboardLanguage("lao");
    EXPECT_EQ(CurrentKeyboardLayout(), QString("00000409"));
}

TEST(Workstation, ConfigFolderFollowsXdg)
{
    {
        EnvGuard xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(DefaultConnectionIniFile(), QString("/cfg/galloran/Kitchen-WIN32.INI"));
    }
    EnvGuard xdg("XDG_CONFIG_HOME", QByteArray());
    EXPECT_EQ(GetConfigDir(), QDir::homePath() + "/.config/galloran/");
}

// --- connection settings file and CheckConnection -------------------------------------------

TEST(ConnectionSettingsFile, MissingKeysTakeTheirDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Kitchen-WIN32.INI");
    writeBytes(path, "[SECURITY]\r\nDB_SERVER=db.host\r\nPASSWORD=Oq4fHYsg\r\n");
    EnvGuard noKey("GALLORAN_PASSWORD_KEY", QByteArray());
    ConnectionSettings s = TDSDM::ReadConnectionSettings(path);
    EXPECT_EQ(s.server, QString("db.host"));
    EXPECT_EQ(s.database, QString("hos"));
    EXPECT_EQ(s.user, QString("sa"));
    EXPECT_EQ(s.password, QString("secret"));
    EXPECT_EQ(s.port, 3306);

    writeBytes(path, "[SECURITY]\r\nDB_PORT=abc\r\n");
    s = TDSDM::ReadConnectionSettings(path);
    EXPECT_EQ(s.server, QString("127.0.0.1"));
    EXPECT_EQ(s.password, QString(""));
    EXPECT_EQ(s.port, 3306);
    writeBytes(path, "[SECURITY]\r\nDB_PORT=3417\r\n");
    EXPECT_EQ(TDSDM::ReadConnectionSettings(path).port, 3417);
}

TEST(ConnectionSettingsFile, CheckConnectionConnectsOrRaisesTheServersMessage)
{
    TDSDM* dm = testsupport::TestDb::freshAndConnect();
    const auto db = testsupport::TestDb::settings(testsupport::TestDb::defaultName());
    QTemporaryDir dir;
    const QString path = dir.filePath("Kitchen-WIN32.INI");
    IniFile ini(path);
    ini.writeString("SECURITY", "DB_SERVER", db.host);
    ini.writeString("SECURITY", "USERNAME", db.user);
    ini.writeString("SECURITY", "DB_NAME", db.database);
    ini.writeString("SECURITY", "PASSWORD", EncryptPassword(db.password));
    ini.writeString("SECURITY", "DB_PORT", QString::number(db.port));
    dm->connection_ini_file = path;
    testsupport::clearShownMessages();
    dm->CheckConnection();
    EXPECT_TRUE(dm->isConnected());
    EXPECT_TRUE(dm->myconnection1().isOpen());
    EXPECT_TRUE(dm->zconnection1().isOpen());
    EXPECT_EQ(GetSQLVariantData("select database()").toString(), db.database);
    EXPECT_EQ(GetSQLVariantData("select @@character_set_connection").toString(),
              QString("utf8mb4"));
    EXPECT_EQ(GetSQLVariantData("select 'ข้าว'").toString(), QString("ข้าว"));

    ini.writeString("SECURITY", "PASSWORD", EncryptPassword("wrong"));
    try {
        dm->CheckConnection();
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("Access denied")) << e.message().toStdString();
    }
    EXPECT_FALSE(dm->isConnected());
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());

    // Leave the module connected for later tests.
    dm->ConnectWith(ConnectionSettings{db.host, db.database, db.user, db.password, db.port});
    EXPECT_TRUE(dm->isConnected());
}

TEST(ConnectionSettingsFile, AppLoginUserComesFromTheLoginFile)
{
    TDSDM* dm = TDSDM::instance() ? TDSDM::instance() : new TDSDM();
    QTemporaryDir dir;
    dm->applogin_ini_file = dir.filePath("AppLogin.INI");
    dm->CheckApplogin();
    EXPECT_EQ(session().AppLoginUser, QString(""));
    writeBytes(dm->applogin_ini_file,
               "[login]\r\nusername=" + IniFile::toCodePage874("ครัว1") + "\r\n");
    dm->CheckApplogin();
    EXPECT_EQ(session().AppLoginUser, QString("ครัว1"));
}
