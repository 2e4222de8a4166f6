/*
 * Tests the settings and workstation layer. It covers INI files read and written with Windows
 * rules and code page 874, and the protected password form. It also covers the choice of a private
 * temporary folder from TMPDIR, the runtime folder and the cache folder, per-object work folders,
 * file writes that replace links instead of following them, wildcard deletes, keyboard layouts,
 * config paths and the connection settings that TDSDM reads. Environment variables change only
 * inside EnvGuard scopes, so each test leaves the environment as it found it. The database test
 * leaves the module connected for the tests that follow.
 */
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
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace galloran;

namespace
{

// A file that cannot be opened reads as empty bytes, so a missing file compares as empty content.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE in a void helper only returns from the helper on failure; the calling test carries
// on but is marked as failed. Truncate makes a shorter text replace the whole file.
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
    // The guard records whether the variable was set, and its old value, before changing it. A
    // null value unsets the variable, while an empty non-null value sets it to empty; the
    // temporary-folder cases rely on that difference.
    EnvGuard(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restores the exact earlier state: a variable that was unset is unset again rather than left
    // empty.
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The guard keeps only the pointer, so the name must outlive it; every caller passes a string
    // literal.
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
    // Mixes CRLF and LF line ends, padded keys and values, quotes, an empty value, a duplicate key
    // in another case and a repeated section, so each rule checked below has its own line.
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
    // Section and key names match without regard to case, and the value loses its outer spaces.
    EXPECT_EQ(ini.readString("SECURITY", "DB_SERVER"), QString("10.0.0.1"));
    EXPECT_EQ(ini.readString("security", "LIST"), QString("a,b;c\\d"));
    // Matching outer quotes are stripped and the spaces inside them are kept.
    EXPECT_EQ(ini.readString("SECURITY", "quoted"), QString("  kept  "));
    // A lone opening quote stays part of the value.
    EXPECT_EQ(ini.readString("SECURITY", "half"), QString("\"open"));
    // A key that is present but empty gives the empty text, not the default.
    EXPECT_EQ(ini.readString("SECURITY", "empty", "dflt"), QString(""));
    EXPECT_EQ(ini.readString("SECURITY", "missing", "dflt"), QString("dflt"));
    EXPECT_EQ(ini.readString("SECURITY", "late", "dflt"), QString("dflt")); // first section only
    // The value is stored as code page 874 bytes under an LF-ended section header, and it comes
    // back as Unicode.
    EXPECT_EQ(ini.readString("OTHER", "thai"), QString("ข้าวต้ม"));
    EXPECT_EQ(ini.readString("nosection", "x", "d"), QString("d"));
    // A value that is not a number gives the default integer.
    EXPECT_EQ(ini.readInteger("SECURITY", "DB_SERVER", 3306), 3306);
    // Keys are listed in file order with their own spelling, and the duplicate DB_SERVER is
    // included even though reads return the first one.
    EXPECT_EQ(ini.readSection("security"),
              QStringList({"db_server", "list", "quoted", "half", "empty", "DB_SERVER"}));
    EXPECT_TRUE(ini.valueExists("Security", "EMPTY"));
    // A missing file behaves as an empty one instead of failing.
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
    // Sections and keys keep the order in which they were first written, and every line ends in
    // CRLF. Non-ASCII text is stored as code page 874 bytes.
    EXPECT_EQ(readBytes(path),
              "[SECURITY]\r\nDB_SERVER=other\r\nUSERNAME=" + IniFile::toCodePage874("ผู้ใช้") +
                  "\r\nDB_PORT=3307\r\n[LOGIN]\r\nUSERNAME=a;b,c\r\n");
    // A file that the writer creates is closed to group and other readers.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // Comments and blank separators survive a write.
    writeBytes(path, "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // A new key goes after the last key of its section, before the blank separator line.
    ASSERT_TRUE(ini.writeString("A", "z", "3"));
    ASSERT_TRUE(ini.deleteKey("B", "y"));
    EXPECT_EQ(readBytes(path), "; keep me\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\n");
    // Erasing a section matches its name without regard to case.
    ASSERT_TRUE(ini.eraseSection("a"));
    EXPECT_EQ(ini.readSections(), QStringList({"B"}));
}

TEST(IniFile, CodePage874IsTheWindowsTable)
{
    // 0x80 is the euro sign and 0x85 the ellipsis in the Windows table, not in IBM 874.
    EXPECT_EQ(IniFile::toCodePage874(QString::fromUtf8("€…กฮ๛")),
              QByteArray("\x80\x85\xa1\xce\xfb"));
    // Decoding is the inverse mapping, checked on one of the same bytes.
    EXPECT_EQ(IniFile::fromCodePage874("\x80\xa1"), QString::fromUtf8("€ก"));
}

// --- protected password ----------------------------------------------------------------------

TEST(PasswordProtect, MatchesTheStoredForm)
{
    // With the key variable unset, the built-in passphrase is used, so the stored forms below stay
    // fixed.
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
    // When the variable is set, the passphrase comes from it, so the same password gives another
    // stored form.
    EnvGuard key("GALLORAN_PASSWORD_KEY", "another passphrase");
    EXPECT_EQ(PasswordPassphrase(), QString("another passphrase"));
    const QString stored = EncryptPassword("secret");
    EXPECT_NE(stored, QString("Oq4fHYsg"));
    EXPECT_EQ(DecryptPassword(stored), QString("secret"));
    // An explicit passphrase argument takes the place of the environment key.
    EXPECT_EQ(DecryptPassword("Oq4fHYsg", "zeb.lantern.48213"), QString("secret"));
}

// --- workstation services ------------------------------------------------------------------

TEST(Workstation, ComputerNameIsTheShortHostName)
{
    // The name has no domain part: it contains no dot and is a prefix of the full host name.
    const QString name = GetLocalComputerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains('.'));
    EXPECT_TRUE(QSysInfo::machineHostName().startsWith(name));
}

// The places the temporary folder may come from, each set for one scope; a null value
// unsets the variable.
struct TempPlaces {
    // A default-constructed, null field unsets its variable; an empty non-null field sets it to
    // empty.
    QByteArray tmpdir, runtime, cache;
};

class TempPlacesGuard
{
public:
    // Each of the three variables has its own guard, and all three are restored when this object
    // goes out of scope.
    explicit TempPlacesGuard(const TempPlaces& p)
        : m_tmp("TMPDIR", p.tmpdir), m_runtime("XDG_RUNTIME_DIR", p.runtime),
          m_cache("XDG_CACHE_HOME", p.cache)
    {
    }

private:
    EnvGuard m_tmp, m_runtime, m_cache;
};

QByteArray nativeOf(const QString& path)
{
    return QFile::encodeName(path);
}

// lstat makes a link report its own mode rather than its target's. A path that cannot be examined
// gives 0, which fails every mode check.
mode_t modeOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(nativeOf(path).constData(), &st) == 0 ? st.st_mode : 0;
}

TEST(Workstation, TempDirIsTheFirstPrivateFolderOfTmpdirRuntimeAndCache)
{
    // Each folder stands for one kind of candidate: private, world-writable and sticky,
    // group-writable, reached through a link, a usable runtime folder, a world-writable runtime
    // folder, and a cache folder.
    QTemporaryDir own, shared, group, linked, runtime, openRuntime, cache;
    ::chmod(nativeOf(shared.path()).constData(), 01777); // as /tmp
    ::chmod(nativeOf(group.path()).constData(), 0770);
    ::chmod(nativeOf(openRuntime.path()).constData(), 0777);
    const QString link = linked.path() + "/tmp-link";
    ASSERT_TRUE(QFile::link(own.path(), link));
    const QByteArray none = ""; // set but empty: no runtime folder
    // The runtime candidate gets a galloran subfolder and the cache candidate gets galloran/tmp.
    // Both end in a slash, as GetTempDir returns them.
    const QString inRuntime = runtime.path() + "/galloran/";
    const QString inCache = cache.path() + "/galloran/tmp/";
    // The candidates are tried in order. A rejected TMPDIR falls through to the runtime folder,
    // and a missing, empty or world-writable runtime folder falls through to the cache folder.
    const struct {
        const char* what;
        TempPlaces places;
        QString expected;
    } cases[] = {
        {"a private $TMPDIR",
         {nativeOf(own.path()), nativeOf(runtime.path()), {}},
         own.path() + '/'},
        {"with its slash", {nativeOf(own.path() + '/'), none, none}, own.path() + '/'},
        {"a shared $TMPDIR: the runtime folder",
         {nativeOf(shared.path()), nativeOf(runtime.path()), nativeOf(cache.path())},
         inRuntime},
        {"a group's $TMPDIR", {nativeOf(group.path()), nativeOf(runtime.path()), {}}, inRuntime},
        {"$TMPDIR a link", {nativeOf(link), nativeOf(runtime.path()), {}}, inRuntime},
        {"$TMPDIR relative", {"relative/dir", nativeOf(runtime.path()), {}}, inRuntime},
        {"$TMPDIR unset", {{}, nativeOf(runtime.path()), {}}, inRuntime},
        {"no runtime folder: the cache folder",
         {nativeOf(shared.path()), none, nativeOf(cache.path())},
         inCache},
        {"a runtime folder others may write to",
         {nativeOf(shared.path()), nativeOf(openRuntime.path()), nativeOf(cache.path())},
         inCache},
        {"a runtime folder that is not there",
         {nativeOf(shared.path()), "/nonexistent/run", nativeOf(cache.path())},
         inCache},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The guard is scoped inside the loop, so the environment is restored before the next
        // case.
        const TempPlacesGuard env(c.places);
        EXPECT_EQ(GetTempDir(), c.expected);
        EXPECT_EQ(GetTempDir(), c.expected); // found again
    }
    // The folders made are the user's own.
    EXPECT_EQ(modeOf(inRuntime) & 0777, 0700u);
    EXPECT_EQ(modeOf(inCache) & 0777, 0700u);
    // The galloran folder made inside the cache folder is private too, not only its tmp child.
    EXPECT_EQ(modeOf(cache.path() + "/galloran") & 0777, 0700u);

    // Neither runtime nor cache folder: a folder of this process alone, with a name nobody
    // could take first, the same for the whole run.
    const TempPlacesGuard env({nativeOf(shared.path()), none, "/nonexistent/cache"});
    const QString mine = GetTempDir();
    // The last fallback lives in the shared TMPDIR under a galloran- prefix.
    EXPECT_TRUE(mine.startsWith(shared.path() + "/galloran-")) << mine.toStdString();
    EXPECT_EQ(GetTempDir(), mine);
    EXPECT_EQ(modeOf(mine) & 0777, 0700u);
    // lstat must show a real folder, not a link to one.
    EXPECT_TRUE(S_ISDIR(modeOf(mine)));

    // A login file planted in the shared folder is not the one the program reads.
    writeBytes(shared.path() + "/AppLogin.INI", "[LOGIN]\r\nUSERNAME=intruder\r\n");
    EXPECT_FALSE(QFile::exists(GetTempDir() + "AppLogin.INI"));
}

TEST(Workstation, FoldersAnotherUserMadeArePassedByNeverFailedOn)
{
    // Another local user makes, before the program starts, the folder under the name
    // the program used to take in the shared /tmp ("galloran-<user>"), or one it takes
    // in a runtime or cache folder (only root could): the program neither uses it nor
    // stops; it takes the next private place.
    QTemporaryDir shared, runtime, cache, cache2;
    ::chmod(nativeOf(shared.path()).constData(), 01777);
    // The planted name uses the login name of the effective user, as getpwuid returns it for
    // geteuid.
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_TRUE(pw);
    const QString planted = shared.path() + "/galloran-" + QString::fromLocal8Bit(pw->pw_name);
    ASSERT_TRUE(testsupport::PlantForeignFolder(planted));
    const QByteArray none = "";

    {
        // No runtime folder (a job started while nobody is logged in): the cache folder.
        const TempPlacesGuard env({nativeOf(shared.path()), none, nativeOf(cache.path())});
        QString dir;
        // EXPECT_NO_THROW checks that meeting an unusable folder does not throw.
        EXPECT_NO_THROW(dir = GetTempDir());
        EXPECT_EQ(dir, cache.path() + "/galloran/tmp/");
    }
    {
        // Nothing in the home folder either: a folder of its own beside the planted one.
        const TempPlacesGuard env({nativeOf(shared.path()), none, "/nonexistent/cache"});
        QString dir;
        EXPECT_NO_THROW(dir = GetTempDir());
        // The program's own folder takes the planted name plus a dash and a suffix, so the two
        // never share a path.
        EXPECT_TRUE(dir.startsWith(planted + '-')) << dir.toStdString();
        struct stat st {
        };
        ASSERT_EQ(::lstat(nativeOf(dir).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The folder belongs to the running user, unlike the planted one.
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    // Planting inside folders that the user owns needs root, so this part runs only as root.
    if (::geteuid() == 0) {
        // In a runtime or cache folder only root can do it; the program still goes on.
        ASSERT_TRUE(testsupport::PlantForeignFolder(runtime.path() + "/galloran"));
        // The galloran folder in the second cache is the user's own and private, so only its tmp
        // child is foreign.
        ASSERT_TRUE(QDir().mkpath(cache2.path() + "/galloran"));
        ::chmod(nativeOf(cache2.path() + "/galloran").constData(), 0700);
        ASSERT_TRUE(testsupport::PlantForeignFolder(cache2.path() + "/galloran/tmp"));
        const TempPlacesGuard env(
            {nativeOf(shared.path()), nativeOf(runtime.path()), nativeOf(cache2.path())});
        QString dir;
        EXPECT_NO_THROW(dir = GetTempDir());
        // With the runtime and cache places both taken, the shared-folder fallback is used.
        EXPECT_TRUE(dir.startsWith(planted + '-')) << dir.toStdString();
    }
    // What the other user made is left as it was.
    EXPECT_TRUE(QFileInfo(planted).isDir());
}

TEST(Workstation, EachWorkFolderIsItsOwnAndGoesWithItsObject)
{
    QTemporaryDir temp;
    EnvGuard tmp("TMPDIR", nativeOf(temp.path()));
    QString first, second;
    {
        // Two objects made one after the other get distinct folders.
        const WorkFolder a;
        const WorkFolder b;
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        for (const QString& dir : {first, second}) {
            // Each folder sits directly under TMPDIR with a print- prefix, is private to the user,
            // and ends in a slash so names can be appended.
            EXPECT_TRUE(dir.startsWith(temp.path() + "/print-")) << dir.toStdString();
            EXPECT_TRUE(dir.endsWith('/'));
            EXPECT_EQ(modeOf(dir) & 0777, 0700u);
        }
        // A file left inside must not stop the folder from being removed along with its object.
        writeBytes(first + "KSK-param.txt", "1\r\n");

        // A working file is written in place: a shorter text replaces a longer one whole,
        // the file is the owner's alone, and a link at the name is refused, its target
        // left as it was.
        const auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        };
        // Writing the longer text first means a leftover tail would show if the rewrite did not
        // truncate.
        EXPECT_TRUE(a.writeFile("report.cds", "a longer first text"));
        EXPECT_TRUE(a.writeFile("report.cds", "short"));
        EXPECT_EQ(read(first + "report.cds"), QByteArray("short"));
        EXPECT_EQ(modeOf(first + "report.cds") & 0777, 0600u);
        const QString target = temp.path() + "/elsewhere.txt";
        writeBytes(target, "kept");
        // The link is made by hand in the work folder, so writeFile has to detect it itself.
        ASSERT_EQ(::symlink(nativeOf(target).constData(), nativeOf(first + "link.txt").constData()),
                  0);
        QString error;
        // A refused write returns false, and the error names the file.
        EXPECT_FALSE(a.writeFile("link.txt", "overwritten", &error));
        EXPECT_TRUE(error.contains("link.txt")) << error.toStdString();
        EXPECT_EQ(read(target), QByteArray("kept"));
    }
    // Leaving the scope destroyed both objects, which removed their folders together with the
    // files in them.
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));

    // A folder left by a process that is gone (a crash) goes when the next one is made,
    // once it is an hour old; a young one, or one of a live process, stays.
    const QString dead = temp.path() + "/print-999999999-AbCdEf";
    const QString young = temp.path() + "/print-999999998-AbCdEf";
    // The parent's id stands for a live process, since the parent outlives this test.
    const QString live = temp.path() + QStringLiteral("/print-%1-AbCdEf").arg(::getppid());
    for (const QString& dir : {dead, young, live}) {
        ASSERT_TRUE(QDir().mkpath(dir));
        writeBytes(dir + "/report.cds", "x");
    }
    // Sets both the access and the modification time two hours back, past the one-hour limit.
    const auto age = [](const QString& dir) {
        const timeval twoHoursAgo{::time(nullptr) - 7200, 0};
        const timeval times[2] = {twoHoursAgo, twoHoursAgo};
        ASSERT_EQ(::utimes(nativeOf(dir).constData(), times), 0);
    };
    // young keeps its fresh time, so its age alone protects it.
    age(dead);
    age(live);
    {
        // Making one WorkFolder sweeps stale folders, and its own folder goes again at the end of
        // the scope.
        const WorkFolder next;
    }
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(live));
}

TEST(Workstation, FilesAreWrittenNewAndRenamedNeverThroughALink)
{
    QTemporaryDir dir, elsewhere;
    const QString victim = elsewhere.filePath("victim.txt");
    writeBytes(victim, "precious");
    const QString path = dir.filePath("export.xls");
    // The target name starts out as a link to a file in another folder.
    ASSERT_TRUE(QFile::link(victim, path));

    QString error;
    // The write puts a new regular file in place of the link instead of writing through it.
    ASSERT_TRUE(WriteFileReplacing(path, "fresh", &error)) << error.toStdString();
    EXPECT_EQ(readBytes(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readBytes(path), QByteArray("fresh"));
    struct stat st {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    // The new file is private to its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 1);

    // The settings files go the same way; a new one is its owner's only.
    const QString ini = dir.filePath("QYCUSTOM.ini");
    ASSERT_TRUE(QFile::link(victim, ini));
    // IniFile writes take the same replacing path, so the link is replaced and the victim is left
    // unchanged.
    ASSERT_TRUE(IniFile(ini).writeString("BEGIN", "Auto_close", "N"));
    EXPECT_EQ(readBytes(victim), QByteArray("precious"));
    ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder that cannot be written: false with the reason, nothing changed.
    EXPECT_FALSE(WriteFileReplacing("/nonexistent-folder/x", "y", &error));
    EXPECT_TRUE(error.contains("/nonexistent-folder/x")) << error.toStdString();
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

    // A pattern that matches nothing returns false.
    EXPECT_FALSE(DeleteMatchingFiles(dir.filePath("nothing*.ini")));
    // A missing folder also returns false rather than raising an error.
    EXPECT_FALSE(DeleteMatchingFiles(dir.filePath("missing-folder/x.ini")));
    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("JPG_3.jpg"))); // only a folder: nothing deleted
    EXPECT_TRUE(QFileInfo(dir.filePath("JPG_3.jpg")).isDir());

    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("JPG_?.jpg"))); // any case, one character
    EXPECT_FALSE(QFile::exists(dir.filePath("jpg_1.JPG")));
    EXPECT_FALSE(QFile::exists(dir.filePath("JPG_2.jpg")));
    // ? matches exactly one character, so the two-digit name stays.
    EXPECT_TRUE(QFile::exists(dir.filePath("JPG_10.jpg")));

    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("QRLDLL.ini")));
    // A second delete of the same name finds nothing and returns false.
    EXPECT_FALSE(DeleteMatchingFiles(dir.filePath("QRLDLL.ini")));
    // *.* removes every file but leaves the folder that matches.
    EXPECT_TRUE(DeleteMatchingFiles(dir.filePath("*.*")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"JPG_3.jpg"}));
}

TEST(Workstation, KeyboardLanguage)
{
    // Language names match without regard to case.
    SetKeyboardLanguage("thai");
    EXPECT_EQ(CurrentKeyboardLayout(), QString("0000041e"));
    SetKeyboardLanguage("ENGLISH");
    EXPECT_EQ(CurrentKeyboardLayout(), QString("00000409"));
    SetKeyboardLanguage("THAI");
    // After the Thai layout is chosen, an unknown language gives the English layout rather than
    // keeping the Thai one.
    SetKeyboardLanguage("lao");
    EXPECT_EQ(CurrentKeyboardLayout(), QString("00000409"));
}

TEST(Workstation, ConfigFolderFollowsXdg)
{
    {
        EnvGuard xdg("XDG_CONFIG_HOME", "/cfg");
        // With XDG_CONFIG_HOME set, the connection file lies under its galloran folder.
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
    // Keys missing from the file take defaults for the database, user and port. The password is
    // decrypted from its stored form with the built-in passphrase.
    ConnectionSettings s = TDSDM::ReadConnectionSettings(path);
    EXPECT_EQ(s.server, QString("db.host"));
    EXPECT_EQ(s.database, QString("hos"));
    EXPECT_EQ(s.user, QString("sa"));
    EXPECT_EQ(s.password, QString("secret"));
    EXPECT_EQ(s.port, 3306);

    // A port that is not a number falls back to 3306, and an absent server falls back to the
    // loopback address.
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
    // Needs a reachable test database; freshAndConnect returns the connected module.
    TDSDM* dm = testsupport::TestDb::freshAndConnect();
    const auto db = testsupport::TestDb::settings(testsupport::TestDb::defaultName());
    QTemporaryDir dir;
    const QString path = dir.filePath("Kitchen-WIN32.INI");
    // The settings file is written with the test database's own values, with the password in
    // protected form.
    IniFile ini(path);
    ini.writeString("SECURITY", "DB_SERVER", db.host);
    ini.writeString("SECURITY", "USERNAME", db.user);
    ini.writeString("SECURITY", "DB_NAME", db.database);
    ini.writeString("SECURITY", "PASSWORD", EncryptPassword(db.password));
    ini.writeString("SECURITY", "DB_PORT", QString::number(db.port));
    dm->connection_ini_file = path;
    testsupport::clearShownMessages();
    // CheckConnection reads connection_ini_file and opens both connections checked below.
    dm->CheckConnection();
    EXPECT_TRUE(dm->isConnected());
    EXPECT_TRUE(dm->myconnection1().isOpen());
    EXPECT_TRUE(dm->zconnection1().isOpen());
    EXPECT_EQ(GetSQLVariantData("select database()").toString(), db.database);
    // The connection uses utf8mb4, so the Thai text in the next query makes the round trip
    // unchanged.
    EXPECT_EQ(GetSQLVariantData("select @@character_set_connection").toString(),
              QString("utf8mb4"));
    EXPECT_EQ(GetSQLVariantData("select 'ข้าว'").toString(), QString("ข้าว"));

    ini.writeString("SECURITY", "PASSWORD", EncryptPassword("wrong"));
    // A refused login throws DbError with the server's text and shows no message box.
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
    // Reuses the module from earlier tests when one exists, so this test also runs on its own.
    TDSDM* dm = TDSDM::instance() ? TDSDM::instance() : new TDSDM();
    QTemporaryDir dir;
    dm->applogin_ini_file = dir.filePath("AppLogin.INI");
    // A missing login file leaves the login user empty.
    dm->CheckApplogin();
    EXPECT_EQ(session().AppLoginUser, QString(""));
    // The section and key are lowercase here and the value is code page 874, so reading must
    // ignore case and decode the bytes.
    writeBytes(dm->applogin_ini_file,
               "[login]\r\nusername=" + IniFile::toCodePage874("ครัว1") + "\r\n");
    dm->CheckApplogin();
    EXPECT_EQ(session().AppLoginUser, QString("ครัว1"));
}
