#pragma once
// A one-sheet Excel workbook written with libxlsxwriter: a header row of captions and
// the data rows below it, each cell typed from its value (numbers stay numbers, dates
// and times become date cells with a date format, text is kept as UTF-8).
#include <QString>
#include <QVariantList>
#include <QVector>

namespace galloran
{

struct SheetColumn {
    QString caption;
    bool money = false;  // numbers shown with two decimals and thousands separators
    int widthPixels = 0; // 0 keeps the spreadsheet's default width
};

struct SheetData {
    QVector<SheetColumn> columns;
    QVector<QVariantList> rows; // one value per column; a NULL value leaves the cell blank
};

// Writes `sheet` to `path` (any file name: the content is always an xlsx workbook).
// Returns the empty text on success, otherwise the reason it failed.
QString WriteExcelWorkbook(const QString& path, const SheetData& sheet);

} // namespace galloran
