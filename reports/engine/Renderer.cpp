/*
 * Paints page models onto paged devices, images and PDF files. PaintPage walks a page's primitives
 * in order and hands each kind to its painter in device pixels, `f` pixels per millimetre.
 * PaintPages checks the offset, sets the paper through ApplyPageLayout and paints every page
 * shifted by that offset. WritePdf points a QPdfWriter at a PdfFileDevice over a temporary file
 * beside the target, then drains, syncs, closes and renames it, turning every failure into a
 * PdfWriteError with its errno. RenderPageImage paints one page onto a white image.
 */
#include "reports/engine/Renderer.h"

#include "reports/engine/ReportError.h"
#include "reports/engine/TextMetrics.h"

#include <QFile>
#include <QIODevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QtMath>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace galloran
{

namespace
{

// Scales every coordinate by `f`: with f = 600/25.4, a 10 mm width becomes about 236 pixels.
QRectF toPx(const QRectF& mm, double f)
{
    return QRectF(mm.left() * f, mm.top() * f, mm.width() * f, mm.height() * f);
}

// The width never drops below one device pixel, so a 0.1 mm hairline at 150 dpi (about 0.59 px)
// still prints as 1 px; flat caps end the line at its exact coordinates instead of extending it by
// half the width.
QPen penMm(const QColor& color, double widthMm, double f)
{
    QPen pen(color);
    pen.setWidthF(qMax(widthMm * f, 1.0));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Background first, then only the border sides that are set, then the text inside the box shrunk
// by the padding on all four sides, so the text is drawn over both.
void paintText(QPainter& painter, const Primitive& p, double f)
{
    const QRectF box = toPx(p.rect, f);
    if (p.background.isValid())
        painter.fillRect(box, p.background);
    if (p.border.any()) {
        painter.setPen(penMm(p.border.color, p.border.width, f));
        if (p.border.top)
            painter.drawLine(box.topLeft(), box.topRight());
        if (p.border.bottom)
            painter.drawLine(box.bottomLeft(), box.bottomRight());
        if (p.border.left)
            painter.drawLine(box.topLeft(), box.bottomLeft());
        if (p.border.right)
            painter.drawLine(box.topRight(), box.bottomRight());
    }
    const double pad = p.padding * f;
    DrawTextBox(painter, box.adjusted(pad, pad, -pad, -pad), p.text, p.font, p.align, p.wordWrap);
}

// A barcode in its box: the human-readable line (when asked for) at the bottom, the
// symbol with its quiet zone centred above it. Modules are whole device pixels where the
// device has them to spare (a 203 dpi label printer) and are drawn without smoothing,
// so every bar prints as sharp as the printer can.
void paintBarcode(QPainter& painter, const Primitive& p, double f)
{
    // An empty matrix draws nothing, not even its human-readable text.
    const BarcodeMatrix& m = p.barcode;
    if (m.columns <= 0 || m.rows <= 0)
        return;
    QRectF box = toPx(p.rect, f);
    // The text's measured height is capped at half the box, so the symbol keeps at least the upper
    // half.
    if (p.humanReadable) {
        const double textPx =
            qMin(box.height() / 2, TextHeightMm(p.text, p.font, p.rect.width(), false) * f);
        DrawTextBox(painter, QRectF(box.left(), box.bottom() - textPx, box.width(), textPx), p.text,
                    p.font, Qt::AlignHCenter | Qt::AlignVCenter, false);
        box.setBottom(box.bottom() - textPx);
    }
    // The quiet zone counts on both sides: a 95-module symbol with a 10-module quiet zone needs
    // 115 modules across.
    const int wide = m.columns + 2 * p.quietZone;
    const int tall = m.rows + 2 * p.quietZone;
    // A fixed module size wins; otherwise the width decides, and a matrix symbol must also fit the
    // height: a 230 × 100 px box for a 21 × 21 symbol with quiet zone 4 gives min(230/29, 100/29)
    // ≈ 3.45 px.
    double module = p.moduleSize > 0 ? p.moduleSize * f : box.width() / wide;
    if (!m.linear && p.moduleSize <= 0)
        module = qMin(module, box.height() / tall);
    // Whole pixels when at least one fits, so 3.45 becomes 3; below one pixel the fraction is kept
    // so the symbol still fits its box.
    if (module >= 1)
        module = std::floor(module);
    const double symbolW = m.columns * module;
    // Only the symbol's own columns are centred, so the quiet zone is simply the space left around
    // it; rounding puts the first bar on a pixel edge.
    const double left = std::round(box.left() + (box.width() - symbolW) / 2);
    double top, barH;
    // A linear symbol's rectangles are scaled vertically by the full remaining box height; a
    // matrix symbol is centred vertically with square modules.
    if (m.linear) {
        top = std::round(box.top());
        barH = box.height();
    } else {
        const double symbolH = m.rows * module;
        top = std::round(box.top() + (box.height() - symbolH) / 2);
        barH = module;
    }
    // Saving and restoring keeps the antialiasing switch, pen and brush local to the barcode,
    // because PaintPage turned smoothing on for everything else.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // One filled rectangle each (not one path of many): a rasteriser such as poppler's
    // aligns a lone rectangle's edges to its pixels, which keeps the modules sharp.
    for (const QRect& q : DarkRectangles(m))
        painter.drawRect(QRectF(left + q.x() * module, top + q.y() * barH, q.width() * module,
                                q.height() * barH));
    painter.restore();
}

} // namespace

void ApplyPageLayout(const PageModel& model, QPagedPaintDevice& device)
{
    // An empty model still gets an A4 portrait sheet (210 × 297 mm).
    const QSizeF size = model.pages.isEmpty() ? QSizeF(210, 297) : model.pages.first().size;
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    // The size is given as portrait with the orientation passed separately: a 297 × 210 page
    // becomes a 210 × 297 size marked landscape; ExactMatch keeps a custom label size from being
    // snapped to a nearby standard size.
    const QPageSize pageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(pageSize,
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

// Primitives are painted in page order, so later ones cover earlier ones; the saved state keeps
// these render hints from leaking to the caller.
void PaintPage(QPainter& painter, const Page& page, double f)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Primitive& p : page.items) {
        switch (p.kind) {
        case Primitive::Kind::Text:
            paintText(painter, p, f);
            break;
        case Primitive::Kind::Line:
            // A line runs from the rect's top-left to its bottom-right corner, so a rect of zero
            // height draws a horizontal line.
            painter.setPen(penMm(p.lineColor, p.lineWidth, f));
            painter.drawLine(QPointF(p.rect.left() * f, p.rect.top() * f),
                             QPointF(p.rect.right() * f, p.rect.bottom() * f));
            break;
        case Primitive::Kind::Rect: {
            const QRectF box = toPx(p.rect, f);
            if (p.background.isValid())
                painter.fillRect(box, p.background);
            // The outline is drawn only for a positive line width, and with no brush so it does
            // not cover the fill painted just before.
            if (p.lineWidth > 0) {
                painter.setPen(penMm(p.lineColor, p.lineWidth, f));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box);
            }
            break;
        }
        case Primitive::Kind::Barcode:
            paintBarcode(painter, p, f);
            break;
        case Primitive::Kind::Image: {
            const QRectF box = toPx(p.rect, f);
            QRectF target = box;
            // With keepAspect the image is scaled to fit and centred: a 200 × 100 image in a 100 ×
            // 100 px box is drawn 100 × 50 px, 25 px down; otherwise, or for a null image, it is
            // stretched to the whole box.
            if (p.keepAspect && !p.image.isNull()) {
                QSizeF s = QSizeF(p.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                target = QRectF(box.left() + (box.width() - s.width()) / 2,
                                box.top() + (box.height() - s.height()) / 2, s.width(), s.height());
            }
            painter.drawImage(target, p.image);
            break;
        }
        }
    }
    painter.restore();
}

void PaintPages(const PageModel& model, QPagedPaintDevice& device, QPointF offsetMm)
{
    // The offset is checked before anything touches the device, so a rejected offset leaves the
    // device unopened.
    if (!std::isfinite(offsetMm.x()) || !std::isfinite(offsetMm.y()) ||
        std::abs(offsetMm.x()) > kMaxPrinterOffsetMm || std::abs(offsetMm.y()) > kMaxPrinterOffsetMm)
        throw ReportError(QStringLiteral("Report \"%1\": the printer offset %2 %3 mm is not a "
                                         "calibration (at most %4 mm either way)")
                              .arg(model.layoutName)
                              .arg(offsetMm.x())
                              .arg(offsetMm.y())
                              .arg(kMaxPrinterOffsetMm));
    ApplyPageLayout(model, device);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Report \"%1\": the output device cannot be opened")
                              .arg(model.layoutName));
    // The scale comes from the device's logical horizontal resolution: at 1200 dpi one millimetre
    // is about 47.2 pixels, and the same factor converts the offset into the translation applied
    // around each page.
    const double f = device.logicalDpiX() / 25.4;
    for (int i = 0; i < model.pages.size(); ++i) {
        // Every page after the first needs its own sheet; when the device refuses one, the painter
        // is ended before throwing so the device is not left in the middle of a job.
        if (i > 0 && !device.newPage()) {
            painter.end();
            throw ReportError(QStringLiteral("Report \"%1\": page %2 could not be started on the "
                                             "output device")
                                  .arg(model.layoutName)
                                  .arg(i + 1));
        }
        painter.save();
        painter.translate(offsetMm * f);
        PaintPage(painter, model.pages.at(i), f);
        painter.restore();
    }
    // The device writes or sends the job here; a failure must not pass as printed.
    if (!painter.end())
        throw ReportError(QStringLiteral("Report \"%1\": the output device could not finish "
                                         "the job")
                              .arg(model.layoutName));
}

// --- PDF files ---------------------------------------------------------------------------

PdfWriteError::PdfWriteError(const QString& path, int systemError, const QString& reason)
    : ReportError([&] {
          // The English message is built in a lambda because the base class needs it in the
          // initialiser list; errno values are grouped by what the user can do about them, and any
          // other value, 0 included, gets the general advice.
          QString todo;
          switch (systemError) {
          case ENOSPC:
          case EDQUOT:
          case EFBIG:
              todo = QStringLiteral("free space on that disk or choose another folder");
              break;
          case EACCES:
          case EPERM:
          case EROFS:
              todo = QStringLiteral("choose a folder you may write to");
              break;
          case ENOENT:
          case ENOTDIR:
              todo = QStringLiteral("choose a folder that exists");
              break;
          case EISDIR:
              todo = QStringLiteral("choose a file name, not a folder");
              break;
          default:
              todo = QStringLiteral("check the disk or choose another folder");
              break;
          }
          return QStringLiteral("Cannot write the PDF file %1: %2. Nothing was saved under that "
                                "name; %3, then print again.")
              .arg(path, reason, todo);
      }()),
      m_path(path), m_systemError(systemError), m_reason(reason)
{
}

// Uses the same errno grouping as the constructor, keeping the system text in parentheses beside
// the explanation; for an ungrouped error the reason stands alone.
QString PdfWriteError::windowText() const
{
    QString why, todo;
    switch (m_systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        why = QStringLiteral("ดิสก์เต็ม (%1)").arg(m_reason);
        todo = QStringLiteral("ลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้น หรือเลือกโฟลเดอร์อื่น");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        why = QStringLiteral("ไม่มีสิทธิ์เขียนไฟล์ที่นี่ (%1)").arg(m_reason);
        todo = QStringLiteral("เลือกโฟลเดอร์ที่มีสิทธิ์เขียน");
        break;
    case ENOENT:
    case ENOTDIR:
        why = QStringLiteral("ไม่พบโฟลเดอร์ (%1)").arg(m_reason);
        todo = QStringLiteral("เลือกโฟลเดอร์ที่มีอยู่");
        break;
    case EISDIR:
        why = QStringLiteral("ชื่อนี้เป็นโฟลเดอร์ (%1)").arg(m_reason);
        todo = QStringLiteral("ตั้งชื่อไฟล์ใหม่");
        break;
    default:
        why = m_reason;
        todo = QStringLiteral("ตรวจสอบดิสก์ หรือเลือกโฟลเดอร์อื่น");
        break;
    }
    return QStringLiteral("บันทึกไฟล์ PDF ไม่สำเร็จ\nไฟล์: %1\nสาเหตุ: %2\n"
                          "ไม่ได้บันทึกไฟล์นี้ (ไฟล์เดิมชื่อนี้ ถ้ามี ยังอยู่เหมือนเดิม) "
                          "กรุณา%3 แล้วสั่งพิมพ์ใหม่")
        .arg(m_path, why, todo);
}

namespace
{

// The C library's text for an errno, decoded with the local 8-bit codec.
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The PDF writer's output: a file descriptor written through a buffer, keeping the first
// failure (with its errno) instead of passing on silently as the PDF engine would.
class PdfFileDevice : public QIODevice
{
public:
    // Opens itself unbuffered at once, so QIODevice passes every write straight to writeData,
    // where this class does its own buffering.
    explicit PdfFileDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    int failure() const { return m_errno; }

    // Writes what is buffered; false once anything failed.
    bool drain()
    {
        // Retries after a signal interruption, treats a zero-byte write as EIO so the loop cannot
        // spin, and clears the buffer even after a failure, whose errno then stays set for good.
        qsizetype done = 0;
        while (m_errno == 0 && done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_errno = n < 0 ? errno : EIO;
            else
                done += n;
        }
        m_buffer.clear();
        return m_errno == 0;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Once a failure is recorded every later write returns -1; otherwise data is only appended and
    // is written out when the buffer reaches 256 KiB, so the last part waits for drain().
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_errno != 0)
            return -1;
        m_buffer.append(data, qsizetype(size));
        if (m_buffer.size() >= kChunk && !drain())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype kChunk = 256 * 1024;
    int m_fd;
    int m_errno = 0;
    QByteArray m_buffer;
};

// The permission bits a file created the usual way would get (0666 less the umask), read
// without changing the umask, which other threads may depend on.
mode_t newFileMode()
{
    // The umask is read as octal from the Umask line of /proc/self/status: with 0022 a new file
    // gets 0644. When the file or the line cannot be read, 0644 is used.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // mid(6) skips the "Umask:" prefix; trimmed() drops the whitespace before the
                // digits.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
    return 0644;
}

} // namespace

void WritePdf(const PageModel& model, const QString& path)
{
    // An empty path fails before anything is created and counts as ENOENT, so the advice is to
    // choose an existing folder.
    if (path.isEmpty())
        throw PdfWriteError(path, ENOENT, QStringLiteral("no file name was given"));
    const QByteArray target = QFile::encodeName(path);
    struct stat old {
    };
    // lstat examines the name itself, so a link is judged as a link and not by what it points to.
    const bool exists = ::lstat(target.constData(), &old) == 0;
    // A link is replaced below; a folder, a device or a pipe under the name is no PDF file.
    if (exists && S_ISDIR(old.st_mode))
        throw PdfWriteError(path, EISDIR, systemText(EISDIR));
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        throw PdfWriteError(path, 0, QStringLiteral("the name belongs to a device or a pipe, "
                                                    "not to a file"));
    // The temporary file sits in the same folder, so the final rename stays on one file system;
    // mkostemp replaces the six X with a unique suffix. Its permissions are then copied from a
    // regular file this user owns at the name, and otherwise taken from the umask.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // a new file, never through a link
    if (fd < 0) {
        const int e = errno;
        throw PdfWriteError(path, e, systemText(e));
    }
    // A file that is replaced keeps its permissions; a link's target's are not looked at.
    if (exists && S_ISREG(old.st_mode) && old.st_uid == ::geteuid())
        ::fchmod(fd, old.st_mode & 07777);
    else
        ::fchmod(fd, newFileMode());
    // Closes and removes the temporary file before throwing; the target name has not been touched
    // at this point.
    auto fail = [&](int e, const QString& reason) {
        ::close(fd);
        ::unlink(temp.constData());
        throw PdfWriteError(path, e, reason);
    };

    PdfFileDevice device(fd);
    try {
        QPdfWriter writer(&device);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Galloran"));
        writer.setTitle(model.layoutName);
        PaintPages(model, writer);
    } catch (const ReportError& e) {
        // When a write failed underneath, the device's errno is reported because it says more than
        // the painting's message; otherwise the painting's own message is kept.
        const int e2 = device.failure();
        fail(e2, e2 != 0 ? systemText(e2) : e.message());
    } catch (...) {
        ::close(fd);
        ::unlink(temp.constData());
        // Any other exception still removes the temporary file, then passes on unchanged.
        throw;
    }
    // Writes what writeData kept below the chunk size; a failure here still leaves the target
    // untouched.
    if (!device.drain())
        fail(device.failure(), systemText(device.failure()));
    // The data must be on the disk before the name points at it.
    if (::fsync(fd) != 0) {
        const int e = errno;
        fail(e, systemText(e));
    }
    // A close failure can report a delayed write error, so the file is not renamed; fail() is not
    // used here because it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        throw PdfWriteError(path, e, systemText(e));
    }
    // rename() replaces the directory entry itself: a link at `path` is not followed.
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        throw PdfWriteError(path, e, systemText(e));
    }
}

// The image is rounded up to whole pixels: an A4 page at 150 dpi is 1241 × 1754 pixels. The
// dots-per-metre values let saved image files keep the resolution, and the white fill is needed
// because a new QImage's pixels are uninitialised.
QImage RenderPageImage(const Page& page, double dpi)
{
    const double f = dpi / 25.4;
    QImage image(qCeil(page.size.width() * f), qCeil(page.size.height() * f),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, f);
    return image;
}

} // namespace galloran
