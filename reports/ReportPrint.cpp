#include "reports/ReportPrint.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/ModalSeam.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "reports/ReportPrintForm.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>

namespace galloran
{

namespace
{

TRBuilderDM*& runningModule()
{
    static TRBuilderDM* module = nullptr;
    return module;
}

PrintInterceptor& interceptor()
{
    static PrintInterceptor f;
    return f;
}

PrintOutput& printOutput()
{
    static PrintOutput f;
    return f;
}

const QString kCrLf = QStringLiteral("\r\n");

// Delphi's Trim: blanks and control characters at both ends.
QString trimControl(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= u' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

int toInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(
            QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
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

void showPreview(const PageModel& pages, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    ApplyPageLayout(pages, printer);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    dialog.setWindowTitle(title);
    std::optional<QString> paintError;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // Exceptions must not cross Qt's event handling: keep the first
        // error and raise it once the preview has closed.
        try {
            PaintPages(pages, *target);
        } catch (const std::exception& e) {
            if (!paintError)
                paintError = QString::fromUtf8(e.what());
        }
    });
    ExecModal(&dialog);
    if (paintError)
        throw ReportError(*paintError);
}

void runStatement(const QString& statement)
{
    TDSDM* dm = TDSDM::instance();
    if (!dm)
        throw DbError(QStringLiteral("No database connection"));
    QSqlQuery query(dm->DSDBConnection());
    if (!query.exec(statement))
        throw DbError(DbErrorText(query.lastError()));
}

void printWithParams(const QString& reportName, const QStringList& values)
{
    const QString temp = GetTempDir();

    // 1. Pictures of the previous print go first, also when the name has no row.
    for (int k = 1; k <= 10; ++k)
        DeleteMatchingFiles(temp + QStringLiteral("JPG_%1.jpg").arg(k));

    // 2. The template must exist.
    const QVariant count = GetSQLVariantData(
        QStringLiteral("select count(*) as cc from reporttemplate where name=\"") +
        SqlText(reportName) + QStringLiteral("\""));
    if (count.toInt() == 0) {
        // The message has two lines; Qt breaks lines at LF (a lone CR shows no break).
        ShowMessage(QStringLiteral("Report ") + reportName +
                    QStringLiteral(" Not found !!!!\nPlease contact system administrator"));
        return;
    }

    // 3. A row for this computer replaces the plain one.
    QString name = reportName;
    const QString variant = reportName + QStringLiteral("--") + GetLocalComputerName();
    const QVariant variantCount = GetSQLVariantData(
        QStringLiteral("select count(*) as cc from reporttemplate where name = \"") +
        SqlText(variant) + QStringLiteral("\""));
    if (variantCount.toInt() > 0)
        name = variant;

    // 4. The values for GetUserParameter: ten lines, CR LF, code page 874.
    QString paramText;
    for (const QString& v : values)
        paramText += v + kCrLf;
    writeFile(temp + QStringLiteral("KSK-param.txt"), IniFile::toCodePage874(paramText));

    // 5.-7. Declarations and working files.
    ProcessMessages();
    auto form = std::make_unique<TReportPrintForm>();
    ProcessMessages();
    form->PrepareReport(name);
    SaveTemplateToTempFiles(name);

    // 8.-10. The SQL text, its values and its statement lines.
    form->SqlEdit = ReadWorkingTextFile(temp + QStringLiteral("KSK-Report.SQL"));
    form->SqlEdit = SpliceReportParams(form->SqlEdit, ReportParamList(), values);
    const SplitSqlText split = SplitStatementLines(form->SqlEdit);
    for (const QString& statement : split.statements)
        runStatement(statement);

    // 11. The report data.
    MemoryTable& data = ReportTempCDS();
    data.clear();
    GetSQLData(split.remaining, data);
    data.clearChanges();
    if (!data.saveToFile(temp + QStringLiteral("report.cds")))
        throw ReportError(
            QStringLiteral("Cannot write the file %1").arg(temp + QStringLiteral("report.cds")));
    // No rows: a preview would only show (and print) a blank page.
    if (data.rowCount() == 0) {
        ShowMessage(QStringLiteral("ไม่มีข้อมูลสำหรับพิมพ์"));
        return;
    }

    // 12. The report itself; the data module goes on every way out.
    auto dm = std::make_unique<TRBuilderDM>();
    dm->ReportCDS = data;
    dm->LoadTemplateFromFile(temp + QStringLiteral("KSK-Report.RTM"), name);
    BuildOptions options;
    options.imageFolder = temp;
    const PageModel pages = dm->BuildPages(options);
    if (printOutput())
        printOutput()(pages);
    else
        showPreview(pages, name);
    // 13. The form goes with `form`.
}

} // namespace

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

// --- the print ---------------------------------------------------------------------------

void PrintReportWithParam(const QString& ReportName, const QString& P1, const QString& P2,
                          const QString& P3, const QString& P4, const QString& P5,
                          const QString& P6, const QString& P7, const QString& P8,
                          const QString& P9, const QString& P10)
{
    const QStringList values{P1, P2, P3, P4, P5, P6, P7, P8, P9, P10};
    if (interceptor() && interceptor()(ReportName, values))
        return;
    try {
        printWithParams(ReportName, values);
    } catch (const WorkstationError& e) {
        throw ReportError(e.message());
    }
}

void SaveTemplateToTempFiles(const QString& ReportName)
{
    TDSDM* dm = TDSDM::instance();
    if (!dm)
        throw DbError(QStringLiteral("No database connection"));
    GetSQLData(QStringLiteral("select * from reporttemplate where name=\"") + SqlText(ReportName) +
                   QStringLiteral("\" "),
               dm->fcds);
    struct Work {
        const char* column;
        const char* file;
        bool utf8;
    };
    static const Work works[] = {{"template", "KSK-Report.RTM", true},
                                 {"sqltext", "KSK-Report.SQL", false},
                                 {"script", "KSK-Script.pas", false},
                                 {"script_dfm", "KSK-Script.dfm", false}};
    try {
        if (dm->fcds.rowCount() > 0) {
            const QString temp = GetTempDir();
            for (const Work& w : works) {
                const int column = dm->fcds.columnIndex(QString::fromLatin1(w.column));
                const QByteArray bytes =
                    column < 0 ? QByteArray() : columnBytes(dm->fcds.value(0, column), w.utf8);
                writeFile(temp + QString::fromLatin1(w.file), bytes);
                writeFile(temp + QLatin1Char('o') + QString::fromLatin1(w.file), bytes);
            }
        }
    } catch (...) {
        dm->fcdsClose();
        throw;
    }
    dm->fcdsClose();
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

SplitSqlText SplitStatementLines(const QString& splicedText)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = splicedText.split(lineBreak);
    // A final line break ends the last line; it does not start another one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SplitSqlText result;
    for (QString& line : lines) {
        const QString trimmed = trimControl(line);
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

PrintInterceptor SetPrintInterceptor(PrintInterceptor f)
{
    PrintInterceptor previous = std::move(interceptor());
    interceptor() = std::move(f);
    return previous;
}

PrintOutput SetPrintOutput(PrintOutput output)
{
    PrintOutput previous = std::move(printOutput());
    printOutput() = std::move(output);
    return previous;
}

PrintOutput PdfPrintOutput(const QString& path)
{
    return [path](const PageModel& pages) { WritePdf(pages, path); };
}

} // namespace galloran
