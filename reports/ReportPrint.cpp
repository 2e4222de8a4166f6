#include "reports/ReportPrint.h"

#include "data/BoundedQuery.h"
#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "reports/ReportPrintForm.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"
#include "reports/functions/ContextFunctions.h"
#include "reports/functions/ReportFunctions.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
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
    static SeamSlot<PrintInterceptor> slot;
    return slot.get();
}

PrintOutput& printOutput()
{
    static SeamSlot<PrintOutput> slot;
    return slot.get();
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

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A new file renamed over the name: a link planted there is replaced, not followed.
    QString error;
    if (!WriteFileReplacing(path, bytes, &error))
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

std::optional<QString> showPreview(const PageModel& pages, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFullPage(true); // positions are on the sheet, not the printable area
    ApplyPageLayout(pages, printer);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    dialog.setWindowTitle(title);
    // A bad calibration of the default printer stops the print before the preview.
    PrinterOffsetMm(printer.printerName());
    std::optional<QString> paintError;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // Exceptions must not cross Qt's event handling: keep the first
        // error and raise it once the preview has closed.
        try {
            // "Print to file" of the print dialog: the program's own PDF writer, which
            // replaces a link at the name and reports a file it could not write whole.
            if (target->outputFormat() == QPrinter::PdfFormat &&
                !target->outputFileName().isEmpty() &&
                target->paintEngine()->type() != QPaintEngine::Picture)
                WritePdf(pages, target->outputFileName());
            else
                PaintPages(pages, *target, PrinterOffsetMm(target->printerName()));
        } catch (const PdfWriteError& e) {
            if (!paintError)
                paintError = e.windowText();
        } catch (const std::exception& e) {
            if (!paintError)
                paintError = ErrorText(e);
        }
    });
    const int result = ExecModal(&dialog);
    if (paintError)
        throw ReportError(*paintError);
    // The preview accepts only after the user printed from it.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                         : printer.printerName();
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

// The values as "KSK-param.txt" holds them for GetUserParameter: ten lines, CR LF, code
// page 874.
void writeParamFile(const QString& temp, const QStringList& values)
{
    QString paramText;
    for (const QString& v : values)
        paramText += v + kCrLf;
    writeFile(temp + QStringLiteral("KSK-param.txt"), IniFile::toCodePage874(paramText));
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
    QStringList params;        // the declarations, as ReportParamList() had them
    QString sqlText;           // "KSK-Report.SQL" with CR LF line breaks
    QStringList writtenValues; // what "KSK-param.txt" holds
    std::unique_ptr<TRBuilderDM> dm;
    std::unique_ptr<ReportBuilder> builder;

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
        writeParamFile(temp, firstValues);
        writtenValues = firstValues;

        // The layouts call the library's functions (GetUserParameter and the rest): a print
        // started where the program's start-up did not register them registers them first.
        if (!functionRegistry().find(QStringLiteral("GetUserParameter")))
            RegisterReportFunctions();

        // 5.-7. Declarations and working files.
        ProcessMessages();
        auto form = std::make_unique<TReportPrintForm>();
        ProcessMessages();
        form->PrepareReport(name);
        params = ReportParamList();
        SaveTemplateToTempFiles(name, temp);

        // 8. The SQL text.
        sqlText = CrLfLineBreaks(ReadWorkingTextFile(temp + QStringLiteral("KSK-Report.SQL")));
    }

    // Steps 9 to 12 (4 again when the values changed) up to the built pages.
    BuiltReport build(const QStringList& values, const BuildOptions& buildOptions,
                      bool askStartLabel)
    {
        // The layout functions read this print's values, also when another print runs
        // inside this one (from a dialog's event loop) and ends before it.
        const UserParameterFolder parameters(temp);
        if (values != writtenValues) {
            writeParamFile(temp, values);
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
        if (buildOptions.prepareRows)
            buildOptions.prepareRows(data);
        data.clearChanges();
        if (!data.saveToFile(temp + QStringLiteral("report.cds")))
            throw ReportError(QStringLiteral("Cannot write the file %1")
                                  .arg(temp + QStringLiteral("report.cds")));
        // No rows: the window's print stops here (see printWithParams); a meal run decides
        // for itself what an empty ward prints.
        if (askStartLabel && data.rowCount() == 0) {
            BuiltReport empty;
            empty.name = name;
            return empty;
        }

        // 12. The report itself: the data module, the layout and the script engine of the
        // first build serve the later ones; each build starts with empty link pipelines.
        if (!dm) {
            auto module = std::make_unique<TRBuilderDM>();
            module->LoadTemplateFromFile(temp + QStringLiteral("KSK-Report.RTM"), name);
            builder = std::make_unique<ReportBuilder>(module->ppReport(), module->pipelines());
            dm = std::move(module);
        } else {
            for (int n = 1; n <= 10; ++n)
                dm->DBPipeLineLinkCDS(n) = MemoryTable();
        }
        dm->ReportCDS = data;
        BuildOptions options = buildOptions;
        options.imageFolder = site;
        options.runQuery = [](const QString& sql, MemoryTable& rows, qsizetype maxRows) {
            return GetSQLDataUpTo(sql, rows, maxRows);
        };
        BuiltReport built;
        built.name = name;
        built.rows = data.rowCount();
        built.data = data;
        built.layout = dm->ppReport();
        // A part-used sticker sheet: the user chooses the first label before the preview.
        if (askStartLabel && !printOutput() && built.layout.labels) {
            const int layoutStart = built.layout.labels->startAt;
            const std::optional<int> start = AskStartLabel(*built.layout.labels, layoutStart);
            if (!start) {
                built.cancelled = true; // nothing is printed
                return built;
            }
            if (*start != layoutStart)
                options.startLabel = *start;
        }
        built.pages = builder->build(options);
        return built;
    }
};

// The window's print: the template known to exist, and the start-label question.
class PreparedReportAccess
{
public:
    static std::unique_ptr<PreparedReport>
    prepareFound(const QString& site, const QString& reportName, const QStringList& values)
    {
        auto impl = std::make_unique<PreparedReport::Impl>();
        impl->site = site;
        impl->prepare(reportName, values);
        return std::unique_ptr<PreparedReport>(new PreparedReport(std::move(impl)));
    }
    static BuiltReport build(PreparedReport& report, const QStringList& values,
                             const BuildOptions& options, bool askStartLabel)
    {
        return report.d->build(values, options, askStartLabel);
    }
};

PreparedReport::PreparedReport(const QString& ReportName, const QStringList& firstValues)
    : d(std::make_unique<Impl>())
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

PreparedReport::PreparedReport(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

PreparedReport::~PreparedReport() = default;

const QString& PreparedReport::name() const
{
    return d->name;
}

const QString& PreparedReport::workFolder() const
{
    return d->temp;
}

BuiltReport PreparedReport::build(const QStringList& values, const BuildOptions& options)
{
    try {
        return d->build(tenValues(values), options, false);
    } catch (const WorkstationError& e) {
        throw ReportError(e.message());
    }
}

namespace
{

BuiltReport buildAsking(const QString& reportName, const QStringList& values,
                        const BuildOptions& options)
{
    const QString site = GetTempDir();
    if (!prepareTemplate(site, reportName)) {
        // The message has two lines; Qt breaks lines at LF (a lone CR shows no break).
        ShowMessage(QStringLiteral("Report ") + reportName +
                    QStringLiteral(" Not found !!!!\nPlease contact system administrator"));
        BuiltReport none;
        none.name = reportName;
        return none;
    }
    BuiltReport built =
        PreparedReportAccess::build(*PreparedReportAccess::prepareFound(site, reportName, values),
                                    values, options, /*askStartLabel=*/true);
    // No rows: a preview would only show (and print) a blank page.
    if (built.rows == 0)
        ShowMessage(QStringLiteral("ไม่มีข้อมูลสำหรับพิมพ์"));
    return built;
}

void printWithParams(const QString& reportName, const QStringList& values)
{
    const BuiltReport built = buildAsking(reportName, values, {});
    if (built.rows == 0 || built.cancelled)
        return;
    ShowReportPages(built.pages, built.name);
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

BuiltReport BuildReportWithParam(const QString& ReportName, const QStringList& values,
                                 const BuildOptions& options)
{
    const QStringList ten = tenValues(values);
    try {
        PreparedReport report(ReportName, ten);
        return PreparedReportAccess::build(report, ten, options, false);
    } catch (const WorkstationError& e) {
        throw ReportError(e.message());
    }
}

BuiltReport BuildReportAsking(const QString& ReportName, const QStringList& values,
                              const BuildOptions& options)
{
    const QStringList ten = tenValues(values);
    if (interceptor() && interceptor()(ReportName, ten)) {
        BuiltReport intercepted;
        intercepted.name = ReportName;
        intercepted.cancelled = true;
        return intercepted;
    }
    try {
        return buildAsking(ReportName, ten, options);
    } catch (const WorkstationError& e) {
        throw ReportError(e.message());
    }
}

std::optional<QString> ShowReportPages(const PageModel& pages, const QString& title)
{
    if (printOutput()) {
        printOutput()(pages);
        return QString();
    }
    return showPreview(pages, title);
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

QPointF PrinterOffsetMm(const QString& printerName)
{
    if (printerName.isEmpty())
        return {};
    const QString file = DefaultConnectionIniFile();
    const QString value =
        IniFile(file).readString(QStringLiteral("PRINTER-OFFSET"), printerName).simplified();
    if (value.isEmpty())
        return {};
    const QStringList parts = value.split(u' ');
    bool okX = false, okY = false;
    const double x = parts.size() == 2 ? parts.at(0).toDouble(&okX) : 0;
    const double y = parts.size() == 2 ? parts.at(1).toDouble(&okY) : 0;
    // "nan", "inf" and more than a few centimetres are typing errors, not a calibration:
    // printing on with them (or with none) would put every label off its place.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y) || qAbs(x) > kMaxPrinterOffsetMm ||
        qAbs(y) > kMaxPrinterOffsetMm)
        throw ReportError(
            QStringLiteral("The printer offset setting [PRINTER-OFFSET] %1=%2 in %3 is not valid: "
                           "it must be two numbers of millimetres between -%4 and %4, right "
                           "then down (for example \"-1.5 0.8\"). Nothing was printed; correct "
                           "or remove the setting, then print again.")
                .arg(printerName, value, file)
                .arg(kMaxPrinterOffsetMm));
    return {x, y};
}

bool SetPrinterOffsetMm(const QString& printerName, QPointF offsetMm)
{
    return IniFile(DefaultConnectionIniFile())
        .writeString(QStringLiteral("PRINTER-OFFSET"), printerName,
                     QString::number(offsetMm.x()) + u' ' + QString::number(offsetMm.y()));
}

std::optional<int> AskStartLabel(const LabelGrid& labels, int current)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("StartLabelDialog"));
    dialog.setWindowTitle(QStringLiteral("เริ่มพิมพ์ที่ดวงที่"));
    auto* spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("startLabel"));
    spin->setRange(1, labels.cellsPerPage());
    spin->setValue(std::clamp(current, 1, labels.cellsPerPage()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("เริ่มที่ดวงที่ (1-%1)").arg(labels.cellsPerPage()), spin);
    form->addRow(buttons);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return spin->value();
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
