#include "reports/core/ReportBuild.h"

#include "data/BoundedQuery.h"
#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "reports/core/ReportDeclarations.h"
#include "reports/core/functions/ContextFunctions.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/engine/ReportError.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

namespace galloran
{

namespace
{

TRBuilderDM*& runningModule()
{
    static TRBuilderDM* module = nullptr;
    return module;
}

const QString kCrLf = QStringLiteral("\r\n");

int toInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// A template's working file, in a folder the caller names (SaveTemplateToTempFiles).
void writeFile(const QString& path, const QByteArray& bytes)
{
    // A new file renamed over the name: a link planted there is replaced, not followed.
    // Not waited onto the disk: the print reads it back and removes it.
    QString error;
    if (!WriteFileReplacing(path, bytes, &error, FileSync::None))
        throw ReportError(QStringLiteral("Cannot write the file %1: %2").arg(path, error));
}

// The bytes of a column as they go into a working file. Binary columns are copied
// unchanged. Text columns are written in code page 874, which the SQL text is read back
// in; text that code page cannot hold is written as UTF-8 with a byte-order mark, which
// the reader recognises, so nothing is lost.
QByteArray columnBytes(const QVariant& value, bool utf8)
{
    if (IsNullValue(value))
        return {};
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    const QString text = value.toString();
    if (utf8)
        return text.toUtf8();
    const QByteArray cp874 = IniFile::toCodePage874(text);
    if (IniFile::fromCodePage874(cp874) == text)
        return cp874;
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

void runStatement(const QString& statement)
{
    QSqlQuery query(TDSDM::require().DSDBConnection());
    if (!query.exec(statement))
        throw DbError(DbErrorText(query.lastError()));
}

// 1. Pictures of the previous print go first (from the user's temporary folder, where
//    the layouts look pictures up), also when the name has no row.
// 2. True when a template row has the name.
bool prepareTemplate(const QString& site, const QString& reportName)
{
    for (int k = 1; k <= 10; ++k)
        DeleteMatchingFiles(site + QStringLiteral("JPG_%1.jpg").arg(k));
    const QVariant count = GetSQLVariantData(
        QStringLiteral("select count(*) as cc from reporttemplate where name=\"") +
        SqlText(reportName) + QStringLiteral("\""));
    return count.toInt() != 0;
}

// P1..P10: missing values are empty, values beyond the tenth are dropped.
QStringList tenValues(const QStringList& values)
{
    QStringList ten = values.mid(0, 10);
    while (ten.size() < 10)
        ten << QString();
    return ten;
}

// A working file of the print in its own folder.
void writeWorkFile(const WorkFolder& work, const QString& name, const QByteArray& bytes)
{
    QString error;
    if (!work.writeFile(name, bytes, &error))
        throw ReportError(
            QStringLiteral("Cannot write the file %1: %2").arg(work.path() + name, error));
}

// The values as "KSK-param.txt" holds them for GetUserParameter: ten lines, CR LF, code
// page 874.
void writeParamFile(const WorkFolder& work, const QStringList& values)
{
    QString paramText;
    for (const QString& v : values)
        paramText += v + kCrLf;
    writeWorkFile(work, QStringLiteral("KSK-param.txt"), IniFile::toCodePage874(paramText));
}

} // namespace

// --- PreparedReport ------------------------------------------------------------------------

struct PreparedReport::Impl {
    QString site; // the user's temporary folder: pictures
    // The working files of this print ("KSK-param.txt", "KSK-Report.RTM", ...) lie in a
    // folder of its own: another print at the same time, in this process or another one,
    // cannot overwrite them. It goes when the print is done.
    std::unique_ptr<WorkFolder> work;
    QString temp; // work's path
    QString name;
    QStringList params;         // the declarations, as ReportParamList() had them
    bool asksDateRange = false; // slots 1 and 2 carry date-shaped defaults
    QString sqlText;            // "KSK-Report.SQL" with CR LF line breaks
    QStringList writtenValues;  // what "KSK-param.txt" holds
    MemoryTable rows;           // the report data of the last load()
    std::unique_ptr<TRBuilderDM> dm;
    std::unique_ptr<ReportBuilder> builder;
    bool built = false; // paginated before: the link pipelines start empty again

    // Steps 3 to 8.
    void prepare(const QString& reportName, const QStringList& firstValues)
    {
        work = std::make_unique<WorkFolder>();
        temp = work->path();
        // 3. A row for this computer replaces the plain one.
        name = reportName;
        const QString variant = reportName + QStringLiteral("--") + GetLocalComputerName();
        const QVariant variantCount = GetSQLVariantData(
            QStringLiteral("select count(*) as cc from reporttemplate where name = \"") +
            SqlText(variant) + QStringLiteral("\""));
        if (variantCount.toInt() > 0)
            name = variant;

        // 4. The values for GetUserParameter.
        writeParamFile(*work, firstValues);
        writtenValues = firstValues;

        // The layouts call the library's functions (GetUserParameter and the rest): a print
        // started where the program's start-up did not register them registers them first.
        if (!functionRegistry().find(QStringLiteral("GetUserParameter")))
            RegisterReportFunctions();

        // 5.-7. Declarations and working files. Whether the template asks for a date
        // range is only noted: the caller asks, before it loads.
        ProcessMessages();
        const ParamDeclarations declarations = ReadReportDeclarations(name);
        params = declarations.params;
        asksDateRange = declarations.askDateRange;
        SaveTemplateToTempFiles(name, temp);

        // 8. The SQL text.
        sqlText = CrLfLineBreaks(ReadWorkingTextFile(temp + QStringLiteral("KSK-Report.SQL")));
    }

    // Steps 9 to 11 (4 again when the values changed): the rows.
    int load(const QStringList& values, const ReportAnswers& answers)
    {
        if (asksDateRange && !answers.dateRange)
            throw ReportError(QStringLiteral("Report \"%1\" asks for a date range (its first two "
                                             "parameters have date defaults), and this print "
                                             "cannot ask")
                                  .arg(name));
        if (values != writtenValues) {
            writeParamFile(*work, values);
            writtenValues = values;
        }
        // 9.-10. The values and the statement lines.
        const SplitSqlText split = SplitStatementLines(SpliceReportParams(sqlText, params, values));
        for (const QString& statement : split.statements)
            runStatement(statement);

        // 11. The report data.
        MemoryTable& data = ReportTempCDS();
        data.clear();
        GetSQLData(split.remaining, data);
        data.clearChanges();
        const QByteArray saved = data.savedBytes();
        if (saved.isEmpty())
            throw ReportError(QStringLiteral("Cannot write the file %1")
                                  .arg(temp + QStringLiteral("report.cds")));
        writeWorkFile(*work, QStringLiteral("report.cds"), saved);
        rows = data;
        return rows.rowCount();
    }

    // 12. The report data module with the layout: the data module, the layout and the
    // script engine of the first build serve the later ones.
    const ReportLayout& layout()
    {
        if (!dm) {
            auto module = std::make_unique<TRBuilderDM>();
            module->LoadTemplateFromFile(temp + QStringLiteral("KSK-Report.RTM"), name);
            builder = std::make_unique<ReportBuilder>(module->ppReport(), module->pipelines());
            dm = std::move(module);
        }
        return dm->ppReport();
    }

    // 12. The pages of the rows loaded last; each build starts with empty link pipelines.
    BuiltReport paginate(const BuildOptions& buildOptions)
    {
        // The layout functions read this print's values, also when another print runs
        // inside this one (from a dialog's event loop) and ends before it.
        const UserParameterFolder parameters(temp);
        layout();
        if (built)
            for (int n = 1; n <= 10; ++n)
                dm->DBPipeLineLinkCDS(n) = MemoryTable();
        built = true;
        // The caller may complete the rows before the pages are built from them.
        if (buildOptions.prepareRows) {
            buildOptions.prepareRows(rows);
            rows.clearChanges();
        }
        dm->ReportCDS = rows;
        BuildOptions options = buildOptions;
        options.imageFolder = site;
        options.runQuery = [](const QString& sql, MemoryTable& out, qsizetype maxRows) {
            return GetSQLDataUpTo(sql, out, maxRows);
        };
        BuiltReport result;
        result.name = name;
        result.rows = rows.rowCount();
        result.layout = dm->ppReport();
        result.pages = builder->build(options);
        result.data = rows;
        return result;
    }
};

PreparedReport::PreparedReport() : d(std::make_unique<Impl>()) {}

PreparedReport::PreparedReport(const QString& ReportName, const QStringList& firstValues)
    : PreparedReport()
{
    try {
        d->site = GetTempDir();
        if (!prepareTemplate(d->site, ReportName))
            throw ReportNotFoundError(QStringLiteral("Report ") + ReportName +
                                      QStringLiteral(" Not found !!!!"));
        d->prepare(ReportName, tenValues(firstValues));
    } catch (const WorkstationError& e) {
        throw ReportError(e.message());
    }
}

std::unique_ptr<PreparedReport> PreparedReport::prepareIfFound(const QString& ReportName,
                                                               const QStringList& firstValues)
{
    try {
        const QString site = GetTempDir();
        if (!prepareTemplate(site, ReportName))
            return nullptr;
        std::unique_ptr<PreparedReport> report(new PreparedReport());
        report->d->site = site;
        report->d->prepare(ReportName, tenValues(firstValues));
        return report;
    } catch (const WorkstationError& e) {
        throw ReportError(e.message());
    }
}

PreparedReport::~PreparedReport() = default;

const QString& PreparedReport::name() const
{
    return d->name;
}

const QString& PreparedReport::workFolder() const
{
    return d->temp;
}

bool PreparedReport::asksDateRange() const
{
    return d->asksDateRange;
}

int PreparedReport::load(const QStringList& values, const ReportAnswers& answers)
{
    try {
        return d->load(tenValues(values), answers);
    } catch (const WorkstationError& e) {
        throw ReportError(e.message());
    }
}

const ReportLayout& PreparedReport::layout()
{
    return d->layout();
}

BuiltReport PreparedReport::paginate(const BuildOptions& options)
{
    return d->paginate(options);
}

BuiltReport PreparedReport::build(const QStringList& values, const BuildOptions& options,
                                  const ReportAnswers& answers)
{
    load(values, answers);
    return paginate(options);
}

BuiltReport BuildReportWithParam(const QString& ReportName, const QStringList& values,
                                 const BuildOptions& options, const ReportAnswers& answers)
{
    PreparedReport report(ReportName, values);
    return report.build(values, options, answers);
}

// --- TRBuilderDM -------------------------------------------------------------------------

TRBuilderDM::TRBuilderDM()
{
    m_pipelines.set(QStringLiteral("DBPipeline"), &ReportCDS);
    for (int n = 1; n <= 10; ++n)
        m_pipelines.set(QStringLiteral("DBPipeLineLink%1").arg(n), &m_links[n - 1]);
    // Default page until a template is loaded: A4 portrait, margins 6.35 mm.
    m_layout.name = QStringLiteral("ppReport");
    m_previous = runningModule();
    runningModule() = this;
}

TRBuilderDM::~TRBuilderDM()
{
    if (runningModule() == this)
        runningModule() = m_previous;
}

TRBuilderDM* TRBuilderDM::running()
{
    return runningModule();
}

MemoryTable& TRBuilderDM::DBPipeLineLinkCDS(int n)
{
    if (n < 1 || n > 10)
        throw ReportError(QStringLiteral("There is no link pipeline %1").arg(n));
    return m_links[n - 1];
}

void TRBuilderDM::LoadTemplateFromFile(const QString& path, const QString& reportName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Cannot open the report template %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    m_layout = ReportLayout::fromJson(bytes, reportName);
}

PageModel TRBuilderDM::BuildPages(const BuildOptions& options)
{
    return BuildReport(m_layout, m_pipelines, options);
}

void SaveTemplateToTempFiles(const QString& ReportName, const QString& folder)
{
    const ScratchTable fcds;
    GetSQLData(QStringLiteral("select * from reporttemplate where name=\"") + SqlText(ReportName) +
                   QStringLiteral("\" "),
               *fcds);
    struct Work {
        const char* column;
        const char* file;
        bool utf8;
    };
    static const Work works[] = {{"template", "KSK-Report.RTM", true},
                                 {"sqltext", "KSK-Report.SQL", false},
                                 {"script", "KSK-Script.pas", false},
                                 {"script_dfm", "KSK-Script.dfm", false}};
    if (fcds->rowCount() > 0) {
        const QString& temp = folder;
        for (const Work& w : works) {
            const int column = fcds->columnIndex(QString::fromLatin1(w.column));
            const QByteArray bytes =
                column < 0 ? QByteArray() : columnBytes(fcds->value(0, column), w.utf8);
            writeFile(temp + QString::fromLatin1(w.file), bytes);
            writeFile(temp + QLatin1Char('o') + QString::fromLatin1(w.file), bytes);
        }
    }
}

MemoryTable& ReportTempCDS()
{
    static MemoryTable table;
    return table;
}

QString SpliceReportParams(const QString& sqlText, const QStringList& params,
                           const QStringList& values)
{
    QString text = sqlText;
    for (int j = int(params.size()); j >= 1; --j) {
        const QString position =
            ReplaceStr(GetColonPart(params.at(j - 1), 2), QStringLiteral("-"), QStringLiteral(":"));
        const int start = toInteger(GetColonPart(position, 1));
        const int length = toInteger(GetColonPart(position, 2));
        // Like a memo's selection: a start past the end selects at the end, a length past
        // the end stops there.
        const qsizetype from = std::clamp<qsizetype>(start, 0, text.size());
        const qsizetype count = std::clamp<qsizetype>(length, 0, text.size() - from);
        text.replace(from, count, j - 1 < values.size() ? values.at(j - 1) : QString());
    }
    return text;
}

QString CrLfLineBreaks(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return QString(text).replace(lineBreak, kCrLf);
}

SplitSqlText SplitStatementLines(const QString& splicedText)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = splicedText.split(lineBreak);
    // A final line break ends the last line; it does not start another one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SplitSqlText result;
    for (QString& line : lines) {
        const QString trimmed = TrimBlanksAndControls(line).toString();
        if (!trimmed.isEmpty() && trimmed.endsWith(u';')) {
            result.statements << ConvertSQLQuotes(trimmed).replace(u'"', u'\'');
            line = QStringLiteral("   ");
        }
    }
    result.remaining = lines.join(kCrLf) + (lines.isEmpty() ? QString() : kCrLf);
    return result;
}

QString ReadWorkingTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Cannot open the file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding); // drops the byte-order mark
        return decoder(bytes);
    }
    return IniFile::fromCodePage874(bytes);
}

} // namespace galloran
