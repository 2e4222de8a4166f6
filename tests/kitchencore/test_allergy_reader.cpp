// Reading allergy notes: a table of real-looking notes (Thai, English, mixed) through
// galloran-print --read-allergy, as the dietitian runs it, with the traps of Thai text
// (ขนมปัง is not milk, ไข่มุก is not egg, squid is no fish, words a word breaker keeps
// whole); where the words are in the note; the dictionary in the kitchen store (a word a
// person maps once makes the unmapped notes read; two PCs filling a new shared store).
#include "TestSupport.h"

#include "data/IniFile.h"
#include "kitchen/core/allergy/AllergyReader.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

class AllergyReaderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_ini = m_temp.path() + QStringLiteral("/Kitchen-WIN32.INI");
        testsupport::TestDb::writeSettingsFile(
            m_ini, testsupport::TestDb::settings(testsupport::TestDb::defaultName()));
        IniFile(m_ini).writeString("KITCHEN", "STORE_FILE", m_temp.path() + QStringLiteral("/kitchen.sqlite"));
    }

    QProcess* start(const QString& ini, const QString& text) const
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_temp.path());
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-print"),
                 {QStringLiteral("--settings"), ini, QStringLiteral("--read-allergy"), text});
        return p;
    }
    static ToolRun finish(QProcess* p)
    {
        ToolRun r;
        p->waitForFinished(60000);
        r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.out = QString::fromUtf8(p->readAllStandardOutput());
        r.err = QString::fromUtf8(p->readAllStandardError());
        delete p;
        return r;
    }
    ToolRun read(const QString& text) const { return finish(start(m_ini, text)); }

    std::unique_ptr<KitchenStore> store() const
    {
        return OpenKitchenStore(ReadStoreSettings(m_ini));
    }

    QTemporaryDir m_temp;
    QString m_ini;
};

struct NoteCase {
    const char* note;
    const char* expected; // what --read-allergy prints, lines joined by spaces
};

const NoteCase kNotes[] = {
    // Plain allergies, Thai and English
    {"แพ้กุ้ง", "CRUSTACEANS"},
    {"Shrimp allergy", "CRUSTACEANS"},
    {"allergic to peanuts and eggs", "EGGS PEANUTS"},
    {"แพ้อาหารทะเล", "CRUSTACEANS FISH MOLLUSCS"},
    {"แพ้ถั่วลิสง งา", "PEANUTS SESAME"},
    {"Lactose intolerance", "MILK"},
    // Words a word breaker keeps whole, and the longer word winning
    {"แพ้นมวัว", "MILK"},
    {"แพ้กุ้งแห้ง", "CRUSTACEANS"},
    {"แพ้แป้งสาลี", "CEREALS_GLUTEN"},
    {"แพ้ปลาหมึก", "MOLLUSCS"},          // squid is a mollusc, not a fish
    {"ดื่มนมถั่วเหลืองไม่ได้ แพ้", "SOYBEANS"}, // soy milk is no cow's milk
    {"แพ้เต้าหู้ไข่", "EGGS SOYBEANS"},
    // Words that contain an allergen word but are not it
    {"แพ้ขนมปัง, ขนมจีนน้ำยา", "CEREALS_GLUTEN"},
    {"ชอบขนมไข่มุก", "NONE"},
    {"กุ้งยิงที่ตาขวา", "NONE"},           // a stye
    {"ข้าวต้มปลายข้าว", "NONE"},
    {"likes eggplant and coconut", "NONE"},
    // Negations stay in their own clause
    {"แพ้กุ้ง ไม่แพ้ปลา", "CRUSTACEANS"},
    {"ไม่แพ้ปลา แพ้กุ้ง", "CRUSTACEANS"},
    {"ปฏิเสธการแพ้อาหาร", "NONE"},
    {"NKA", "NONE"},
    {"No known allergies.", "NONE"},
    {"ไม่มีประวัติแพ้อาหาร; แพ้นม", "MILK"},
    // Drug and other non-food allergies are not food
    {"แพ้ยา penicillin", "NONE"},
    {"Penicillin allergy; แพ้ไข่", "EGGS"},
    {"แพ้ยาแก้ปวด แพ้ปู", "CRUSTACEANS"},
    {"NKDA", "NONE"},
    {"แพ้ฝุ่น แพ้อากาศ", "NONE"},
    {"ห้ามเค็ม", "NONE"},
    // An allergy the dictionary does not know is never clear
    {"แพ้อาหาร", "UNMAPPED"},
    {"แพ้ผักชี", "UNMAPPED"},
    {"แพ้กุ้ง แพ้ผักชี", "UNMAPPED CRUSTACEANS"},
    {"แพ้ผักชีกับกุ้ง", "UNMAPPED CRUSTACEANS"},
    {"allergic to shrimp, kiwi", "UNMAPPED CRUSTACEANS"},
    {"Shrimp allergy, mango allergy", "UNMAPPED CRUSTACEANS"},
    {"แพ้ไข่มุก", "UNMAPPED"},           // tapioca pearls: a person decides
    // What a keyboard and a copy from another program leave in the text
    {"เเพ้กุ้ง", "CRUSTACEANS"},           // two sara e typed for sara ae
    {"แพ้\u200bนม\u200bวัว", "MILK"},      // zero-width spaces of a word processor
    {"ＳＨＲＩＭＰ ALLERGY", "CRUSTACEANS"}, // full-width letters
    {"แพ้น้ำปลา", "FISH"},
    {"แพ้น\u0e49\u0e4d\u0e32ปลา", "FISH"},    // sara am typed as its two parts
    // Nothing to read
    {"", "NONE"},
    {"   \n\t ", "NONE"},
    {"ผู้ป่วยเบาหวาน ทานอาหารอ่อน", "NONE"},
};

TEST_F(AllergyReaderTool, ReadsRealLookingNotesAsTheDietitianWould)
{
    for (const NoteCase& c : kNotes) {
        const QString note = QString::fromUtf8(c.note);
        SCOPED_TRACE(note.toStdString());
        const ToolRun r = read(note);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QString got = r.out.trimmed();
        got.replace(u'\n', u' ');
        EXPECT_EQ(got.toStdString(), c.expected) << r.err.toStdString();
    }
}

TEST_F(AllergyReaderTool, FindingsPointAtTheNotesOwnWords)
{
    const AllergyReader reader(SeedAllergyDictionary());
    const QString note = QStringLiteral("Pt. แพ้\u200bกุ้งแห้ง, SHRIMPS และ น\u0e49\u0e4d\u0e32ปลา");
    const AllergyReading r = reader.read(note);
    ASSERT_EQ(r.findings.size(), 3);
    EXPECT_EQ(r.words(), (QStringList{QStringLiteral("กุ้งแห้ง"), QStringLiteral("SHRIMPS"),
                                      QStringLiteral("น\u0e49\u0e4d\u0e32ปลา")}));
    for (const AllergyFinding& f : r.findings)
        EXPECT_EQ(note.mid(f.start, f.length), f.word);
    // A hostile note of many terms reads in one pass (no quadratic sweeps): 60,000
    // characters of allergens, exclusions and cues, all of them found.
    QString big;
    for (int i = 0; i < 4000; ++i)
        big += QStringLiteral("แพ้กุ้ง ขนมนม ");
    const AllergyReading many = reader.read(big);
    EXPECT_EQ(many.groups, (QStringList{QStringLiteral("CRUSTACEANS"), QStringLiteral("MILK")}));
    EXPECT_EQ(many.findings.size(), 8000);
}

TEST_F(AllergyReaderTool, AWordMappedOnceMakesEveryLaterNoteRead)
{
    const QString note = QStringLiteral("แพ้ผักชี กับ กุ้ง");
    {
        const auto s = store();
        const AllergyReader before(LoadAllergyDictionary(*s));
        ASSERT_TRUE(before.read(note).isUnmapped());
        NoteUnmapped(*s, {note, note, QStringLiteral("แพ้ดอกไม้จีน")});
        const QList<UnmappedNote> listed = UnmappedNotes(*s, before);
        ASSERT_EQ(listed.size(), 2);

        // The dietitian adds a group and maps the word, once.
        SaveAllergenGroup(*s, {QStringLiteral("CORIANDER"), QStringLiteral("ผักชี"),
                               QStringLiteral("Coriander")});
        SaveAllergyTerm(*s, {QStringLiteral("ผักชี"), TermKind::Allergen, {QStringLiteral("CORIANDER")}},
                        QStringLiteral("dietitian"));
        EXPECT_THROW(SaveAllergenGroup(*s, {QStringLiteral("bad code'"), {}, {}}), StoreError);

        const AllergyReader after(LoadAllergyDictionary(*s));
        EXPECT_NE(after.dictionaryFingerprint(), before.dictionaryFingerprint());
        const QList<UnmappedNote> still = UnmappedNotes(*s, after);
        ASSERT_EQ(still.size(), 1);
        EXPECT_EQ(still.first().text, QStringLiteral("แพ้ดอกไม้จีน"));
    }
    // Another process (another PC) reads with the word.
    const ToolRun r = read(QStringLiteral("allergic to ผักชี"));
    EXPECT_EQ(r.out.trimmed().toStdString(), "CORIANDER") << r.err.toStdString();
}

TEST_F(AllergyReaderTool, TwoPcsFillANewSharedStoreOnce)
{
    // A fresh MariaDB store schema; two PCs read a note at the same moment and both fill
    // the dictionary's seed: one does, the other reads it; neither reads the note wrong.
    const QString schema = testsupport::TestDb::defaultName() + QStringLiteral("_allergy");
    testsupport::TestDb::rootSql(QStringLiteral("mysql"),
                                 QStringLiteral("drop database if exists `%1`").arg(schema));
    IniFile(m_ini).writeString("KITCHEN", "STORE", "mariadb");
    IniFile(m_ini).writeString("KITCHEN", "STORE_SCHEMA", schema);
    QList<QProcess*> pcs;
    for (int i = 0; i < 3; ++i)
        pcs << start(m_ini, QStringLiteral("แพ้นมวัว และ shellfish"));
    for (QProcess* p : pcs) {
        const ToolRun r = finish(p);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), "CRUSTACEANS\nMILK\nMOLLUSCS\n") << r.err.toStdString();
    }
    const auto s = store();
    EXPECT_EQ(LoadAllergyDictionary(*s).groups.size(), SeedAllergyDictionary().groups.size());
    testsupport::TestDb::rootSql(QStringLiteral("mysql"),
                                 QStringLiteral("drop database if exists `%1`").arg(schema));
}

} // namespace
