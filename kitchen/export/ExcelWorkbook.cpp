/*
 * Writes a SheetData to an xlsx file through libxlsxwriter. The workbook is first built in a
 * private temporary file beside the target, with each cell typed by writeCell, and the finished
 * file is then renamed over the target. Every step returns an error as text, which is empty on
 * success. If writing fails, the temporary file is removed.
 */
#include "kitchen/export/ExcelWorkbook.h"

#include "data/MemoryTable.h"
#include "data/Workstation.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <xlsxwriter.h>

namespace galloran
{

namespace
{

// Excel keeps at most this many characters in one cell; longer text is cut rather
// than losing the whole cell.
constexpr int kMaxCellText = 32767;

lxw_datetime toLxw(const QDate& d, const QTime& t)
{
    lxw_datetime dt{};
    dt.year = d.year();
    dt.month = d.month();
    dt.day = d.day();
    dt.hour = t.hour();
    dt.min = t.minute();
    // Milliseconds become the fractional part of the seconds: second 12 with 500 ms gives 12.5.
    dt.sec = t.second() + t.msec() / 1000.0;
    return dt;
}

// Excel's dates start in 1900; anything outside its range is written as text.
bool inExcelRange(const QDate& d)
{
    return d.isValid() && d.year() >= 1900 && d.year() <= 9999;
}

QByteArray cellText(QString text)
{
    if (text.size() > kMaxCellText) {
        text.truncate(kMaxCellText);
        // Cutting at 32767 characters can split a surrogate pair, so a lone high surrogate left at
        // the end is dropped to keep the UTF-8 valid.
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text.toUtf8();
}

struct Formats {
    lxw_format* header = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    lxw_format* time = nullptr;
    lxw_format* money = nullptr;
};

// A null leaves the cell unwritten. Numbers, booleans, dates, date-times and times become typed
// cells. A date outside 1900 to 9999, or any other type, falls through to its ValueText, and a
// cell whose text is empty is written as a blank.
lxw_error writeCell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const QVariant& v,
                    const SheetColumn& col, const Formats& f)
{
    if (IsNullValue(v))
        return LXW_NO_ERROR;
    if (IsNumericType(v.typeId()))
        return worksheet_write_number(ws, r, c, v.toDouble(), col.money ? f.money : nullptr);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return worksheet_write_boolean(ws, r, c, v.toBool(), nullptr);
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (inExcelRange(d)) {
            lxw_datetime dt = toLxw(d, QTime(0, 0));
            return worksheet_write_datetime(ws, r, c, &dt, f.date);
        }
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dtv = v.toDateTime();
        if (inExcelRange(dtv.date())) {
            lxw_datetime dt = toLxw(dtv.date(), dtv.time());
            return worksheet_write_datetime(ws, r, c, &dt, f.dateTime);
        }
        break;
    }
    case QMetaType::QTime: {
        // A time of day is the fraction of a day in Excel.
        const QTime t = v.toTime();
        if (t.isValid())
            return worksheet_write_number(ws, r, c, t.msecsSinceStartOfDay() / 86400000.0, f.time);
        return LXW_NO_ERROR;
    }
    default:
        break;
    }
    const QByteArray text = cellText(ValueText(v));
    if (text.isEmpty())
        return worksheet_write_blank(ws, r, c, nullptr);
    return worksheet_write_string(ws, r, c, text.constData(), nullptr);
}

QString errorText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

namespace
{
QString writeWorkbook(const QString& path, const SheetData& sheet);
} // namespace

QString WriteExcelWorkbook(const QString& path, const SheetData& sheet)
{
    // The workbook goes into a new private file beside `path`, which is then renamed
    // over it: a link planted under the name is replaced, never followed.
    QString temp;
    try {
        temp = CreatePrivateFileBeside(path);
    } catch (const WorkstationError& e) {
        return e.message();
    }
    const QString error = writeWorkbook(temp, sheet);
    if (!error.isEmpty()) {
        // A failed write leaves a partial temporary file behind, so it is removed before the error
        // is returned.
        QFile::remove(temp);
        return error;
    }
    QString renameError;
    if (!ReplaceFileWith(temp, path, &renameError))
        return renameError;
    return QString();
}

namespace
{
QString writeWorkbook(const QString& path, const SheetData& sheet)
{
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(fileName.constData());
    if (!wb)
        return QStringLiteral("cannot create the workbook");
    // A null name gives the sheet libxlsxwriter's default name.
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);

    Formats f;
    f.header = workbook_add_format(wb);
    format_set_bold(f.header);
    f.date = workbook_add_format(wb);
    format_set_num_format(f.date, "dd/mm/yyyy");
    f.dateTime = workbook_add_format(wb);
    format_set_num_format(f.dateTime, "dd/mm/yyyy hh:mm:ss");
    f.time = workbook_add_format(wb);
    format_set_num_format(f.time, "hh:mm:ss");
    f.money = workbook_add_format(wb);
    format_set_num_format(f.money, "#,##0.00");

    // The first write error is kept; the workbook is still closed so that no half-made
    // temporary files stay behind.
    lxw_error first = LXW_NO_ERROR;
    auto keep = [&first](lxw_error e) {
        if (first == LXW_NO_ERROR && e != LXW_NO_ERROR)
            first = e;
    };

    for (int c = 0; c < sheet.columns.size(); ++c) {
        const SheetColumn& col = sheet.columns.at(c);
        // The captions fill row 0, and each data row r is written to row r + 1.
        keep(worksheet_write_string(ws, 0, lxw_col_t(c), cellText(col.caption).constData(),
                                    f.header));
        if (col.widthPixels > 0)
            keep(worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c),
                                             uint32_t(col.widthPixels), nullptr));
    }
    // The header row is frozen so that the captions stay in view while the rows scroll.
    worksheet_freeze_panes(ws, 1, 0);

    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows.at(r);
        // A row shorter than the columns leaves its trailing cells empty, and values beyond the
        // last column are ignored.
        for (int c = 0; c < sheet.columns.size() && c < row.size(); ++c)
            keep(writeCell(ws, lxw_row_t(r + 1), lxw_col_t(c), row.at(c), sheet.columns.at(c), f));
    }

    // Closing writes the file and frees the workbook, so it runs even after a write error. An
    // error from closing is reported ahead of the first write error.
    const lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR)
        return errorText(closed);
    if (first != LXW_NO_ERROR)
        return errorText(first);
    return QString();
}

} // namespace

} // namespace galloran
