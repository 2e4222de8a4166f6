#pragma once
// Barcodes and two-dimensional codes for report items, encoded by libzint. The engine
// keeps only the module matrix; the renderer draws it into the item's box.
#include <QBitArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace galloran
{

struct BarcodeMatrix {
    int columns = 0;     // modules across
    int rows = 0;        // module rows (1 for a linear code)
    bool linear = false; // bars that take the box's height (Code 128) or square modules
    QBitArray modules;   // row by row; set = dark
    bool isSet(int row, int column) const { return modules.testBit(row * columns + column); }
};

// Rectangles, in modules, whose union is exactly the dark modules of a two-dimensional
// symbol (a linear code: one per bar). A printed symbol is drawn as one filled rectangle
// each, which renderers align to their pixels one by one; rectangles may overlap. Each
// dark module not yet covered starts the longer of its row's and its column's run of
// dark modules, widened across the following columns (or rows) as far as the whole run
// stays dark: about a quarter fewer rectangles than one per run in a row.
QList<QRect> DarkRectangles(const BarcodeMatrix& m);

// The symbologies a layout may name: "code128", "qr", "datamatrix".
QStringList BarcodeSymbologies();

// The quiet zone a symbology needs on each side, in modules (Code 128: 10, QR: 4,
// Data Matrix: 1).
int DefaultQuietZone(const QString& symbology);

// Encodes `data` (UTF-8 for the 2D codes) in the symbology; `errorCorrection` is the QR
// level "L", "M", "Q" or "H" (empty: the encoder's choice). Throws ReportError with the
// encoder's message when the data cannot be encoded (too long, characters the
// symbology cannot hold).
BarcodeMatrix EncodeBarcode(const QString& symbology, const QString& data,
                            const QString& errorCorrection = {});

} // namespace galloran
