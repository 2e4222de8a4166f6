// Rows read straight from SQLite under the Qt driver come out as the driver's own rows do.
#include "data/SqliteRows.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace galloran
{
namespace
{

struct SeenRow {
    bool first = false;
    QStringList texts;
    QList<bool> nulls;
    QList<int> numbers;
    QList<bool> same;
};

std::function<void(const ResultRow&)> collect(QList<SeenRow>& out, int columns)
{
    return [&out, columns](const ResultRow& row) {
        SeenRow r;
        r.first = row.first();
        for (int c = 0; c < columns; ++c) {
            r.texts << row.text(c);
            r.nulls << row.isNull(c);
            r.numbers << row.number(c);
            r.same << row.sameAsPrevious(c);
        }
        out << r;
    };
}

TEST(SqliteRows, RowsComeOutAsTheDriverGivesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(dir.filePath(QStringLiteral("rows.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "create table t (k integer, label text, day char(10), n integer, data blob)")));
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into t values (?, ?, ?, ?, ?)")));
        // Texts of every kind (Thai, quotes, a backslash, a line break, more than three
        // bytes a letter, empty), NULL beside the empty text, numbers and bytes; rows that
        // repeat the row before and rows that do not.
        const QVariantList rows[] = {
            {1, QStringLiteral("ข้าวต้ม 'ปลา' \\ ไม่ใส่\nผัก"), QStringLiteral("2024-06-12"), 42,
             QByteArray("bytes")},
            {2, QStringLiteral("ข้าวต้ม 'ปลา' \\ ไม่ใส่\nผัก"), QStringLiteral("2024-06-12"), -7,
             QByteArray()},
            {3, QString(""), QVariant(), QVariant(), QByteArray("\xE0\xB8\x81", 3)},
            {4, QVariant(), QStringLiteral("2024-06-13"), qint64(9007199254740993LL),
             QByteArray("x")},
            {5, QStringLiteral("🍚 rice"), QStringLiteral("2024-06-13"), 0, QVariant()},
            {6, QStringLiteral("skipped"), QStringLiteral("2024-06-13"), 1, QVariant()},
        };
        for (const QVariantList& r : rows) {
            for (const QVariant& v : r)
                q.addBindValue(v);
            ASSERT_TRUE(q.exec());
        }

        // Bound values of each kind the store passes: a number, a text, a date's text.
        const QString sql = QStringLiteral(
            "select k, label, day, n, data from t where k >= ? and coalesce(label, '') <> ? "
            "and coalesce(day, '') <= ? order by k");
        const QVariantList values{1, QStringLiteral("skipped"), QStringLiteral("2024-06-13")};
        QList<SeenRow> driver, direct;
        QSqlQuery viaDriver(db);
        viaDriver.setForwardOnly(true);
        ASSERT_TRUE(viaDriver.prepare(sql));
        for (const QVariant& v : values)
            viaDriver.addBindValue(v);
        ASSERT_TRUE(viaDriver.exec());
        ForEachQueryRow(viaDriver, collect(driver, 5));
        QSqlError error;
        ASSERT_EQ(ForEachSqliteRow(db, sql, values, collect(direct, 5), &error), StreamedRead::Done)
            << error.text().toStdString();
        ASSERT_EQ(direct.size(), 5);
        ASSERT_EQ(direct.size(), driver.size());
        for (qsizetype i = 0; i < direct.size(); ++i) {
            EXPECT_EQ(direct[i].first, driver[i].first) << "row " << i;
            EXPECT_EQ(direct[i].texts, driver[i].texts) << "row " << i;
            EXPECT_EQ(direct[i].nulls, driver[i].nulls) << "row " << i;
            if (i != 3) // the driver cuts a number beyond int to its low bits
                EXPECT_EQ(direct[i].numbers, driver[i].numbers) << "row " << i;
            EXPECT_EQ(direct[i].same, driver[i].same) << "row " << i;
        }
        EXPECT_TRUE(direct[0].first);
        EXPECT_FALSE(direct[1].first);
        EXPECT_TRUE(direct[1].same[1]);  // the same label as the row before
        EXPECT_FALSE(direct[1].same[3]); // another number
        EXPECT_TRUE(direct[2].nulls[2]);
        EXPECT_FALSE(direct[2].nulls[1]); // the empty text is no NULL
        EXPECT_EQ(direct[3].texts[3], QStringLiteral("9007199254740993"));
        EXPECT_EQ(direct[3].numbers[3], 0); // no int: no number, as the MariaDB rows give it

        // A statement SQLite refuses fails with SQLite's result code, as the driver's does.
        QList<SeenRow> none;
        EXPECT_EQ(ForEachSqliteRow(db, QStringLiteral("select x from nowhere"), {},
                                   collect(none, 1), &error),
                  StreamedRead::Failed);
        EXPECT_EQ(error.nativeErrorCode(), QStringLiteral("1")); // SQLITE_ERROR
        EXPECT_TRUE(error.databaseText().contains(QStringLiteral("nowhere")))
            << error.databaseText().toStdString() << " / " << error.driverText().toStdString();
        EXPECT_TRUE(none.isEmpty());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));

    // Another driver is left to the caller.
    QList<SeenRow> none;
    QSqlError error;
    EXPECT_EQ(
        ForEachSqliteRow(QSqlDatabase(), QStringLiteral("select 1"), {}, collect(none, 1), &error),
        StreamedRead::Unsupported);
}

} // namespace
} // namespace galloran
