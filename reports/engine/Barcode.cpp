#include "reports/engine/Barcode.h"

#include "reports/engine/ReportError.h"

#include <zint.h>

#include <memory>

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
