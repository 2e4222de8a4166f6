/*
 * Turns text into a module matrix with libzint and splits the matrix into filled rectangles for
 * drawing. EncodeBarcode maps a symbology name to a zint type and sets the QR error level when one
 * is given. It then encodes the data and unpacks zint's bit rows into a BarcodeMatrix.
 * DarkRectangles covers the dark modules, bar by bar for a linear code and greedily for a
 * two-dimensional one. BarcodeSymbologies and DefaultQuietZone work with the same three names.
 */
#include "reports/engine/Barcode.h"

#include "reports/engine/ReportError.h"

#include <zint.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace galloran
{

namespace
{

struct SymbolDeleter {
    // Lets unique_ptr free the zint symbol on every path out of EncodeBarcode, including each of
    // its throws.
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

int zintSymbology(const QString& name)
{
    if (name == u"code128")
        return BARCODE_CODE128;
    if (name == u"qr")
        return BARCODE_QRCODE;
    if (name == u"datamatrix")
        return BARCODE_DATAMATRIX;
    // 0 marks an unknown name, and EncodeBarcode turns it into a ReportError.
    return 0;
}

} // namespace

QList<QRect> DarkRectangles(const BarcodeMatrix& m)
{
    QList<QRect> out;
    if (m.columns <= 0 || m.rows <= 0)
        return out;
    const int w = m.columns, h = m.rows;
    if (m.linear) {
        // A linear code is read from row 0 only: modules 1101 give bars QRect(0,0,2,1) and
        // QRect(3,0,1,1).
        for (int c = 0; c < w;) {
            if (!m.isSet(0, c)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < w && m.isSet(0, end))
                ++end;
            out.append(QRect(c, 0, end - c, 1));
            c = end;
        }
        return out;
    }
    // 0: light, 1: dark, 2: dark and drawn already.
    std::vector<unsigned char> cell(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            cell[size_t(r) * w + c] = m.isSet(r, c);
    const auto row = [&](int r) { return cell.data() + size_t(r) * w; };
    const auto darkSpan = [&](int r, int c, int end) {
        const unsigned char* p = row(r);
        for (int x = c; x < end; ++x)
            if (!p[x])
                return false;
        return true;
    };
    out.reserve(w * h / 4);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // Only uncovered dark cells (value 1) start a rectangle; covered cells (2) still count
            // as dark when runs are measured, which is why rectangles may overlap.
            if (row(r)[c] != 1)
                continue;
            int right = c; // the run in the row, from here
            while (right < w && row(r)[right])
                ++right;
            int bottom = r; // the run in the column, from here
            while (bottom < h && row(bottom)[c])
                ++bottom;
            QRect q;
            // Ties go to the row, so a lone module gives a 1×1 rectangle. A row run of 3 and a
            // column run of 2 gives a rectangle 3 wide that grows downward while all three cells
            // below stay dark.
            if (right - c >= bottom - r) {
                int below = r + 1;
                while (below < h && darkSpan(below, c, right))
                    ++below;
                q = QRect(c, r, right - c, below - r);
            } else {
                int beside = c + 1;
                // Widens one column at a time while every cell of the column run stays dark; the
                // first light cell sets all to false and ends the loop.
                for (bool all = true; all && beside < w;) {
                    for (int y = r; all && y < bottom; ++y)
                        all = row(y)[beside];
                    if (all)
                        ++beside;
                }
                q = QRect(c, r, beside - c, bottom - r);
            }
            // QRect's bottom() and right() are inclusive, hence the +1; marking the cells 2 keeps
            // them from starting another rectangle.
            for (int y = q.top(); y <= q.bottom(); ++y)
                std::fill(row(y) + q.left(), row(y) + q.right() + 1, 2);
            out.append(q);
        }
    }
    return out;
}

QStringList BarcodeSymbologies()
{
    return {QStringLiteral("code128"), QStringLiteral("qr"), QStringLiteral("datamatrix")};
}

int DefaultQuietZone(const QString& symbology)
{
    if (symbology == u"code128")
        return 10;
    if (symbology == u"qr")
        return 4;
    return 1;
}

BarcodeMatrix EncodeBarcode(const QString& symbology, const QString& data,
                            const QString& errorCorrection)
{
    const int type = zintSymbology(symbology);
    if (type == 0)
        throw ReportError(QStringLiteral("unknown symbology \"%1\"").arg(symbology));
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw ReportError(QStringLiteral("the barcode encoder has no memory"));
    symbol->symbology = type;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    if (type == BARCODE_QRCODE && !errorCorrection.isEmpty()) {
        // The position in "LMQH" gives the level, stored 1 to 4 in option_1; because the text is
        // upper-cased, "m" is accepted. A longer text such as "LM" is found by indexOf but refused
        // by the size check.
        const int level = QStringLiteral("LMQH").indexOf(errorCorrection.toUpper());
        if (errorCorrection.size() != 1 || level < 0)
            throw ReportError(QStringLiteral("the QR error correction is L, M, Q or H"));
        symbol->option_1 = level + 1;
    }
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    // Codes below ZINT_ERROR are warnings, so encoding goes on with them.
    if (rc >= ZINT_ERROR)
        throw ReportError(QString::fromUtf8(symbol->errtxt));

    BarcodeMatrix m;
    m.columns = symbol->width;
    m.rows = symbol->rows;
    // Code 128 is reduced to one row because its bars take the box's full height.
    m.linear = type == BARCODE_CODE128;
    if (m.linear)
        m.rows = 1;
    m.modules.resize(m.columns * m.rows);
    // Each row is packed eight modules to a byte: column 10, for example, is bit 2 of byte 1.
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            // The encoder packs eight modules into a byte, the first in the lowest bit.
            if ((symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1)
                m.modules.setBit(r * m.columns + c);
    return m;
}

} // namespace galloran
