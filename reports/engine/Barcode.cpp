#include "reports/engine/Barcode.h"

#include "reports/engine/ReportError.h"

#include <zint.h>

#include <memory>
#include <vector>

namespace galloran
{

namespace
{

struct SymbolDeleter {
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
    std::vector<char> dark(size_t(w) * h), covered(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            dark[size_t(r) * w + c] = m.isSet(r, c);
    const auto at = [&](const std::vector<char>& v, int r, int c) { return v[size_t(r) * w + c]; };
    const auto cover = [&](const QRect& q) {
        for (int r = q.top(); r <= q.bottom(); ++r)
            for (int c = q.left(); c <= q.right(); ++c)
                covered[size_t(r) * w + c] = 1;
        out.append(q);
    };
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            if (!at(dark, r, c) || at(covered, r, c))
                continue;
            int right = c; // the run in the row, from here
            while (right < w && at(dark, r, right))
                ++right;
            int bottom = r; // the run in the column, from here
            while (bottom < h && at(dark, bottom, c))
                ++bottom;
            if (right - c >= bottom - r) {
                int rows = 1;
                for (bool all = true; all && r + rows < h;) {
                    for (int x = c; all && x < right; ++x)
                        all = at(dark, r + rows, x);
                    if (all)
                        ++rows;
                }
                cover(QRect(c, r, right - c, rows));
            } else {
                int columns = 1;
                for (bool all = true; all && c + columns < w;) {
                    for (int y = r; all && y < bottom; ++y)
                        all = at(dark, y, c + columns);
                    if (all)
                        ++columns;
                }
                cover(QRect(c, r, columns, bottom - r));
            }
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
        const int level = QStringLiteral("LMQH").indexOf(errorCorrection.toUpper());
        if (errorCorrection.size() != 1 || level < 0)
            throw ReportError(QStringLiteral("the QR error correction is L, M, Q or H"));
        symbol->option_1 = level + 1;
    }
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    if (rc >= ZINT_ERROR)
        throw ReportError(QString::fromUtf8(symbol->errtxt));

    BarcodeMatrix m;
    m.columns = symbol->width;
    m.rows = symbol->rows;
    m.linear = type == BARCODE_CODE128;
    if (m.linear)
        m.rows = 1;
    m.modules.resize(m.columns * m.rows);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            // The encoder packs eight modules into a byte, the first in the lowest bit.
            if ((symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1)
                m.modules.setBit(r * m.columns + c);
    return m;
}

} // namespace galloran
