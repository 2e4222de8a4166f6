/*
 * Opens the start window, then captures from the server's log the statements that the window's
 * main connection sends while the board, the summary and the census tab run on ward 01. It picks
 * out the statements of interest by their opening text and writes a Markdown report. For each
 * statement the report gives the median time, the text, the EXPLAIN rows, and for each index the
 * plan used, the plan and time with that index ignored, plus the slowdown. Each statement is run
 * on a separate raw connection, so the window's caches do not affect the timing.
 */
#include "bench/Explain.h"

#include "bench/StatementLog.h"
#include "kitchen/BoardTab.h"
#include "kitchen/StartForm.h"
#include "kitchen/SummaryTab.h"
#include "ui/LookupComboBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace bench
{

namespace
{

// One statement to report: its heading label and its text exactly as the server logged it.
struct Statement {
    QString label;
    QByteArray text;
};

QString labelOf(const QByteArray& s, int& countLine)
{
    if (s.startsWith("select spclty.ill_visit"))
        return QStringLiteral("Board: inpatient query");
    if (s.startsWith("select an from ipt"))
        return QStringLiteral("Counts: admission list");
    if (s.startsWith("select count(m.nutrition_items_id)"))
        return QStringLiteral("Counts: line %1").arg(++countLine);
    if (s.startsWith("select count(*)as cc"))
        return QStringLiteral("Counts: total");
    if (s.startsWith("select (select count("))
        return QStringLiteral("Counts: the seven counts in one statement");
    if (s.startsWith("select s.name,count("))
        return QStringLiteral("Summary");
    if (s.startsWith("select w.ward, w.name as ward_name"))
        return QStringLiteral("Census refresh: the census");
    if (s.startsWith("select i.ward, w.name as ward_name"))
        return QStringLiteral("Census refresh: the \"no order yet\" list");
    if (s.startsWith("select i.an, i.hn, concat("))
        return QStringLiteral("Census refresh: the trays of every ward (change counts)");
    return QString();
}

// The statement with `index` of the table reference named `alias` ignored.
QByteArray ignoringIndex(const QByteArray& sql, const QString& alias, const QString& index)
{
    // Captures the table after each from or join, plus an optional alias, unless the next word is
    // a keyword. "from ipt i where" gives table ipt and alias i, while "from ipt where" gives ipt
    // alone because "where" is excluded. The pattern is static, so it is compiled only once.
    static const QRegularExpression ref(
        QStringLiteral(
            R"(\b(?:from|join)\s+(\w+)(?:\s+(?!(?:on|left|right|inner|outer|join|where|group|order)\b)(\w+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(sql);
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The alias is preferred because EXPLAIN's table column shows the alias when there is one,
        // and the caller passes that column.
        const QString name = m.captured(2).isEmpty() ? m.captured(1) : m.captured(2);
        if (name == alias) {
            QString out = text;
            // The hint goes right after the first reference whose name matches. If no reference
            // matches, the result is empty and the caller skips that index.
            out.insert(m.capturedEnd(), QStringLiteral(" IGNORE INDEX (`%1`)").arg(index));
            return out.toUtf8();
        }
    }
    return {};
}

double timeStatement(RawConnection& raw, const QByteArray& sql, int reps)
{
    std::vector<double> t;
    // One untimed run first, so the first run's cold-cache cost stays out of the median.
    raw.run(sql); // warm
    for (int i = 0; i < reps; ++i)
        t.push_back(TimeMs([&] { raw.run(sql); }));
    return Median(t);
}

QString cell(const QByteArray& v)
{
    // SQL NULL is shown as an en dash, and a '|' is replaced so it cannot split a Markdown table
    // cell.
    return v.isNull() ? QStringLiteral("–") : QString::fromUtf8(v).replace(u'|', u'/');
}

QString fmt(double ms)
{
    // Times of 100 ms or more get no decimals and shorter ones get two: 123.4 becomes "123" and
    // 5.678 becomes "5.68".
    return ms >= 100 ? QString::number(ms, 'f', 0) : QString::number(ms, 'f', 2);
}

} // namespace

int WriteExplain(const Options& opt)
{
    std::unique_ptr<galloran::Tstart_f> window = StartWindow(false);
    Drain(50);
    RawConnection admin(opt.db), raw(opt.db);
    // The log capture is filtered to this connection id, so the raw connections' own statements
    // stay out of it.
    const quint64 thread = MainConnectionThread(*window);
    galloran::BoardTab* board = window->board();
    galloran::SummaryTab* sum = window->summary();
    galloran::KitchenData& data = window->data();
    int ward01 = -1;
    // If several rows have the code "01", the last one wins. A database without that ward fails
    // before anything is captured.
    for (int r = 0; r < data.ward_cds.rowCount(); ++r)
        if (data.ward_cds.text(r, QStringLiteral("ward")) == u"01")
            ward01 = r;
    if (ward01 < 0)
        throw std::runtime_error("the bench database has no ward \"01\": run scripts/bench");

    QList<QPair<QString, QByteArray>> variants; // summary variant names
    // Each Timer_sum.stop() and Timer_sumTimer() pair cancels the pending timer and calls its
    // handler at once. This makes each of the three summary settings run inside the capture, in
    // the order of summaryNames.
    const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(), [&] {
        board->ward_select->selectRow(ward01);
        board->ward_selectPropertiesChange();
        sum->ward_check->selectRow(ward01);
        sum->date_week_select->selectRow(0);
        sum->meal_check->selectRow(0);
        sum->no_dch->setChecked(true);
        sum->Timer_sum.stop();
        sum->Timer_sumTimer();
        sum->no_dch->setChecked(false);
        sum->ds1->setDate(QDate(2024, 5, 1));
        sum->ds2->setDate(QDate(2024, 5, 31));
        sum->Timer_sum.stop();
        sum->Timer_sumTimer();
        sum->no_dch->setChecked(true);
        sum->date_week_select->selectRow(-1);
        sum->meal_check->selectRow(-1);
        sum->Timer_sum.stop();
        sum->Timer_sumTimer();
        // The census refresh of the all-wards tab (its first one comes with the tab).
        window->cxPageControl1->setCurrentIndex(2);
    });
    // These names are handed out in log order. A fourth summary statement, if logged, keeps the
    // plain label "Summary" through value()'s default.
    const QStringList summaryNames = {
        QStringLiteral("Summary: current patients, one weekday, one meal"),
        QStringLiteral("Summary: admitted 2024-05-01..31, one weekday, one meal"),
        QStringLiteral("Summary: current patients, every weekday and meal")};

    QList<Statement> statements;
    int countLine = 0, summaryNo = 0;
    for (const LoggedStatement& s : log) {
        // Only entries of the Query command type are statements; other log entries such as
        // connects are dropped.
        if (s.command != "Query")
            continue;
        QString label = labelOf(s.text, countLine);
        if (label.isEmpty())
            continue;
        if (label == u"Summary")
            label = summaryNames.value(summaryNo++, QStringLiteral("Summary"));
        statements << Statement{label, s.text};
    }

    QString md;
    md += QStringLiteral("Plans on database `%1` (ward 01: %2 admitted patients), MariaDB %3. "
                         "Times are medians of the raw client running the statement; "
                         "\"without\" runs it with that index ignored (`IGNORE INDEX`).\n\n")
              .arg(opt.db.database)
              .arg(QString::fromUtf8(
                  raw.firstValue("select count(*) from ipt where ward='01' and dchstts is null")))
              .arg(QString::fromUtf8(raw.firstValue("select version()")));
    // Progress goes to stderr so it does not mix with the report.
    for (const Statement& st : statements) {
        std::fprintf(stderr, "bench: explain %s\n", qPrintable(st.label));
        const double ms = timeStatement(raw, st.text, 7);
        md += QStringLiteral("#### %1 (%2 ms)\n\n").arg(st.label, fmt(ms));
        md += QStringLiteral(
                  "<details><summary>statement</summary>\n\n```sql\n%1\n```\n</details>\n\n")
                  .arg(QString::fromUtf8(st.text).left(4000));
        const auto plan = raw.rows("EXPLAIN " + st.text);
        md += QStringLiteral(
            "| id | select_type | table | type | key | key_len | ref | rows | Extra |\n"
            "|---|---|---|---|---|---|---|---:|---|\n");
        QList<QPair<QString, QString>> used;
        for (const auto& r : plan) {
            // id, select_type, table, type, possible_keys, key, key_len, ref, rows, Extra
            QString ref = cell(r.value(7));
            if (ref.size() > 40)
                ref = ref.left(37) + QStringLiteral("...");
            md += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |\n")
                      .arg(cell(r.value(0)), cell(r.value(1)), cell(r.value(2)), cell(r.value(3)),
                           cell(r.value(5)), cell(r.value(6)), ref, cell(r.value(8)),
                           cell(r.value(9)));
            // Records each key a row uses, together with its table. Tables shown as "<…>" (derived
            // tables and unions) cannot take a hint, so they are skipped. An index merge lists
            // several keys separated by commas, and each key gets its own row.
            if (!r.value(5).isNull() && !r.value(2).startsWith('<'))
                for (const QByteArray& key : r.value(5).split(','))
                    used << qMakePair(QString::fromUtf8(r.value(2)), QString::fromUtf8(key));
        }
        md += u'\n';
        if (!used.isEmpty()) {
            md += QStringLiteral("| without index | plan of that table then | rows | time | × |\n"
                                 "|---|---|---:|---:|---:|\n");
            for (const auto& [table, key] : used) {
                const QByteArray variant = ignoringIndex(st.text, table, key);
                if (variant.isEmpty())
                    continue;
                QString planText, rows;
                // If the table appears in more than one plan row, the last row's plan and row
                // estimate are shown.
                for (const auto& r : raw.rows("EXPLAIN " + variant))
                    if (QString::fromUtf8(r.value(2)) == table) {
                        planText = cell(r.value(3)) + QStringLiteral(" / ") + cell(r.value(5));
                        rows = cell(r.value(8));
                    }
                // Each variant gets only 3 timed runs, against 7 for the statement itself.
                const double without = timeStatement(raw, variant, 3);
                md += QStringLiteral("| `%1` on %2 | %3 | %4 | %5 ms | %6 |\n")
                          .arg(key, table, planText, rows, fmt(without))
                          .arg(ms > 0 ? without / ms : 0, 0, 'f', 1);
            }
            md += u'\n';
        }
    }
    QFile out(opt.explainFile);
    // The report is built fully in memory before the file is opened, so a failure to write loses
    // every result.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + opt.explainFile.toStdString());
    out.write(md.toUtf8());
    // The window is destroyed before the final Drain.
    window.reset();
    Drain();
    return 0;
}

} // namespace bench
