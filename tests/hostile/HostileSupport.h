#pragma once
// Shared pieces of the hostile-input suite:
//
//  * the hostile values and their "twins": every ASCII punctuation character of a value
//    replaced by its own upper-case letter, so a twin takes the same way through the
//    program (same words, same length) without a character that could matter to SQL;
//  * a small MySQL lexer that turns a statement into its shape (keywords, names,
//    operators, comments) and its literals as the server decodes them;
//  * the server's general query log, read for the connections of the program only;
//  * a side connection for setting up and checking rows with bound values;
//  * a private server (privatedb.sh) that a test may stop, crash and log at will.
#include "TestSupport.h"

#include "data/DSDM.h"
#include "fuzz/SqlLiteralReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace hostile
{

struct Value {
    const char* label;
    QString text;
};

inline QString longValue()
{
    // 10,000 characters that carry every dangerous character many times over.
    const QString unit = QStringLiteral("long'text\"with\\all^^kinds%of_marks;-- #/* */ไทย ");
    QString s;
    while (s.size() < 10000)
        s += unit;
    s.truncate(10000);
    return s.trimmed() + QStringLiteral("z"); // no trailing blank: INI files trim values
}

// Letters, digits, blanks and Thai stand for themselves; no ":" (a word separator of the
// search and of the colon-part helpers) and no "." (cut from computer names).
inline const QVector<Value>& values()
{
    static const QVector<Value> v = {
        {"single quote", QStringLiteral("o'brien")},
        {"double quotes", QStringLiteral("say \"hi\"")},
        {"backslash", QStringLiteral("back\\slash")},
        {"trailing backslash", QStringLiteral("trail\\")},
        {"backslash quote", QStringLiteral("a\\'b\\\"c")},
        {"caret pair", QStringLiteral("a^^b")},
        {"caret and quote", QStringLiteral("x^\"^^^y")},
        {"percent", QStringLiteral("100%")},
        {"underscore", QStringLiteral("a_b")},
        {"semicolon", QStringLiteral("x;drop table ward")},
        {"double-quote injection", QStringLiteral("x\" or \"1\"=\"1")},
        {"single-quote injection", QStringLiteral("x' or '1'='1")},
        {"dash comment", QStringLiteral("x\"-- tail")},
        {"hash comment", QStringLiteral("x'# tail")},
        {"block comment", QStringLiteral("x/*\"*/y")},
        {"statement break-out", QStringLiteral("x\");delete from sys_var;#")},
        {"thai", QStringLiteral("หอผู้ป่วยชาย'ใหม่\"")},
        {"thai with caret", QStringLiteral("ข้าว^^ต้ม")},
        // A value's own line would be a statement of its own wherever a text is cut into
        // lines after the values are in (a report's SQL text).
        {"line breaks", QStringLiteral("t;\ndrop table t;\n")},
        {"carriage returns", QStringLiteral("x;\r\ndelete from sys_var;\r")},
        {"10k text", longValue()},
    };
    return v;
}

// The twin of a text: each ASCII punctuation character becomes its own upper-case
// letter. Hostile values use no upper-case letters of their own.
inline QString twin(const QString& s)
{
    static const QString punct = QStringLiteral("'\"\\^%_;=-#/*(),!<>|&@$`[]{}?+~");
    static const QString letters = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");
    QString out = s;
    for (QChar& c : out) {
        const qsizetype i = punct.indexOf(c);
        if (i >= 0)
            c = i < letters.size() ? letters.at(i) : QChar(char16_t(u'0' + (i - letters.size())));
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Statement shapes

struct Token {
    enum Kind { Word, Number, String, Name, Comment, Punct };
    Kind kind;
    QString text; // String: the value as the server reads it
};

// MySQL's reading of a statement (default sql_mode: "..." is a string, backslash escapes).
inline QVector<Token> lex(const QString& sql)
{
    QVector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == u'#' ||
            (c == u'-' && next == u'-' && (i + 2 >= n || sql.at(i + 2).unicode() <= 32))) {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out.push_back({Token::Comment, sql.mid(i, stop - i)});
            i = stop;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.push_back({Token::Comment, sql.mid(i, stop - i)});
            i = stop;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            const std::optional<fuzztargets::QuotedLiteral> literal =
                fuzztargets::readQuotedLiteral(sql, i);
            out.push_back(literal ? Token{Token::String, literal->value}
                                  : Token{Token::Punct, sql.mid(i)});
            i = literal ? literal->end : n;
            continue;
        }
        if (c == u'`') {
            const qsizetype end = sql.indexOf(u'`', i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out.push_back({Token::Name, sql.mid(i, stop - i)});
            i = stop;
            continue;
        }
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == u'.'))
                ++j;
            if (j < n && isWordChar(sql.at(j))) { // 1abc is a name
                while (j < n && isWordChar(sql.at(j)))
                    ++j;
                out.push_back({Token::Word, sql.mid(i, j - i).toUpper()});
            } else {
                out.push_back({Token::Number, sql.mid(i, j - i)});
            }
            i = j;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            out.push_back({Token::Word, sql.mid(i, j - i).toUpper()});
            i = j;
            continue;
        }
        out.push_back({Token::Punct, QString(c)});
        ++i;
    }
    return out;
}

using LiteralCanon = std::function<QString(const QString& literal)>;

// A LIKE pattern as it matches: "\x" matches x.
inline QString likePattern(const QString& literal)
{
    QString plain;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal.at(i) == u'\\' && i + 1 < literal.size())
            ++i;
        plain += literal.at(i);
    }
    return plain;
}

// The shape of a statement with each literal written as canon(value) (default: its twin);
// a literal after LIKE is compared by what it matches.
inline QString canonical(const QString& sql, const LiteralCanon& canon = {})
{
    QStringList parts;
    const QVector<Token> tokens = lex(sql);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens.at(i);
        switch (t.kind) {
        case Token::String: {
            const bool like =
                i > 0 && tokens.at(i - 1).kind == Token::Word && tokens.at(i - 1).text == u"LIKE";
            const QString value = like ? likePattern(t.text) : t.text;
            parts << QStringLiteral("'") + (canon ? canon(value) : twin(value)) +
                         QStringLiteral("'");
            break;
        }
        case Token::Comment:
            parts << QStringLiteral("<comment ") + t.text + QStringLiteral(">");
            break;
        default:
            parts << t.text;
        }
    }
    return parts.join(u' ');
}

// Statements for messages: long ones shortened.
inline std::string shortText(const QString& s, int max = 400)
{
    return (s.size() > max ? s.left(max) + QStringLiteral("…(%1 chars)").arg(s.size()) : s)
        .toStdString();
}

// ---------------------------------------------------------------------------------------
// A side connection that sets up and checks rows with bound values.

class SideConnection
{
public:
    explicit SideConnection(const testsupport::DbSettings& s)
    {
        m_name = QStringLiteral("hostile_side_%1").arg(reinterpret_cast<quintptr>(this));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(s.database);
        if (!db.open())
            throw std::runtime_error("side connection: " + db.lastError().text().toStdString());
        exec(QStringLiteral("SET NAMES utf8mb4"));
    }
    ~SideConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs a statement with bound values ("?" marks); returns the first column of every row.
    QStringList exec(const QString& sql, const QVariantList& binds = {})
    {
        QSqlQuery q(db());
        auto fail = [&] {
            throw std::runtime_error("side connection: " + q.lastError().text().toStdString() +
                                     " in " + sql.toStdString());
        };
        if (binds.isEmpty()) {
            // Without values the text runs as it stands (LOCK TABLES cannot be prepared).
            if (!q.exec(sql))
                fail();
        } else {
            if (!q.prepare(sql))
                fail();
            for (const QVariant& b : binds)
                q.addBindValue(b);
            if (!q.exec())
                fail();
        }
        QStringList rows;
        while (q.isSelect() && q.next())
            rows << q.value(0).toString();
        return rows;
    }
    QString one(const QString& sql, const QVariantList& binds = {})
    {
        const QStringList r = exec(sql, binds);
        return r.isEmpty() ? QString() : r.first();
    }

private:
    QString m_name;
};

// ---------------------------------------------------------------------------------------
// A private server of this test executable (tests/hostile/privatedb.sh) on a free port,
// with its own data folder under .work/hostile-db; removed when the object goes.

class PrivateServer
{
public:
    explicit PrivateServer(const QString& tag)
        : m_dir(QStringLiteral(GALLORAN_SOURCE_DIR "/.work/hostile-db/%1-%2")
                    .arg(tag)
                    .arg(QCoreApplication::applicationPid())),
          m_port(freePort())
    {
        script({QStringLiteral("start"), m_dir, QString::number(m_port)});
    }
    ~PrivateServer()
    {
        try {
            script({QStringLiteral("remove"), m_dir});
        } catch (...) {
        }
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    int port() const { return m_port; }
    QString generalLog() const { return m_dir + QStringLiteral("/general.log"); }
    testsupport::DbSettings settings(const QString& database) const
    {
        return {QStringLiteral("127.0.0.1"), m_port, QStringLiteral("galloran"),
                QStringLiteral("galloran"), database};
    }

    void load(const QString& database) { script({QStringLiteral("load"), m_dir, database}); }
    void crash() { script({QStringLiteral("crash"), m_dir}); }
    void stop() { script({QStringLiteral("stop"), m_dir}); }
    void restart() { script({QStringLiteral("restart"), m_dir, QString::number(m_port)}); }
    QString sql(const QString& database, const QString& statements)
    {
        return script({QStringLiteral("sql"), m_dir, database}, statements.toUtf8());
    }

    // Connects the program's data module to `database` on this server.
    galloran::TDSDM* connectProgram(const QString& database)
    {
        return testsupport::TestDb::connect(settings(database));
    }

private:
    static int freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("no free port");
        return probe.serverPort();
    }
    QString script(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(GALLORAN_SOURCE_DIR "/tests/hostile/privatedb.sh"), args);
        p.waitForStarted();
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(180000) || p.exitCode() != 0)
            throw std::runtime_error("privatedb.sh " + args.join(u' ').toStdString() + ": " +
                                     p.readAll().toStdString());
        return QString::fromUtf8(p.readAll());
    }

    QString m_dir;
    int m_port;
};

// ---------------------------------------------------------------------------------------
// The server's general query log, read for a set of connections.

class StatementLog
{
public:
    StatementLog(SideConnection& side, QString path) : m_side(side), m_path(std::move(path))
    {
        m_side.exec(QStringLiteral("SET GLOBAL general_log=1"));
    }
    ~StatementLog()
    {
        try {
            m_side.exec(QStringLiteral("SET GLOBAL general_log=0"));
        } catch (...) {
        }
    }

    // The connections whose statements are collected (the program's connections).
    void watch(const QList<QSqlDatabase>& connections)
    {
        m_threads.clear();
        for (const QSqlDatabase& c : connections) {
            if (!c.isOpen())
                continue;
            QSqlQuery q(c);
            if (q.exec(QStringLiteral("select connection_id()")) && q.next())
                m_threads << q.value(0).toLongLong();
        }
        m_probe = connections.isEmpty() ? QSqlDatabase() : connections.first();
    }

    // Starts a capture: statements from here on.
    void mark()
    {
        QFile f(m_path);
        m_offset = f.exists() ? f.size() : 0;
    }

    // The statements the watched connections ran since mark(): Query, Prepare and Execute
    // entries in order. A marker statement on the first connection tells where to stop.
    QStringList take()
    {
        const QString sentinel = QStringLiteral("hostile-sentinel-%1").arg(++m_serial);
        {
            QSqlQuery q(m_probe);
            q.exec(QStringLiteral("select '") + sentinel + QStringLiteral("'"));
        }
        static const QRegularExpression head(QStringLiteral(
            R"(^(?:\d{6}\s+\d{1,2}:\d{2}:\d{2})?\t+\s*(\d+) ([A-Za-z][A-Za-z ]*?)\t(.*)$)"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QFile f(m_path);
            if (f.open(QIODevice::ReadOnly) && f.seek(m_offset)) {
                const QString text = QString::fromUtf8(f.readAll());
                QStringList out;
                bool watched = false, keep = false, done = false;
                QString current;
                auto flush = [&] {
                    if (keep)
                        out << current;
                    current.clear();
                    keep = false;
                };
                for (const QString& line : text.split(u'\n')) {
                    const auto m = head.match(line);
                    if (!m.hasMatch()) {
                        if (keep)
                            current += u'\n' + line;
                        continue;
                    }
                    flush();
                    watched = m_threads.contains(m.captured(1).toLongLong());
                    const QString cmd = m.captured(2);
                    if (!watched)
                        continue;
                    if (m.captured(3).contains(sentinel)) {
                        done = true;
                        break;
                    }
                    if (cmd == u"Query" || cmd == u"Prepare" || cmd == u"Execute") {
                        keep = true;
                        current = m.captured(3);
                    }
                }
                if (done)
                    return out;
            }
            QThread::msleep(20);
        }
        throw std::runtime_error("the general query log did not show the capture's end; is "
                                 "general_log switched off by someone else?");
    }

private:
    SideConnection& m_side;
    QString m_path;
    QList<qint64> m_threads;
    QSqlDatabase m_probe;
    qint64 m_offset = 0;
    int m_serial = 0;
};

} // namespace hostile
