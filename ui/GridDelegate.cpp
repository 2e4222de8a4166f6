#include "ui/GridDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace galloran
{

namespace
{

// Layouts kept per grid: enough for every cell of a full screen of a wide grid several
// times over, a few hundred kB at most.
constexpr int kKeptLayouts = 3000;

bool plainOneLine(const QStyleOptionViewItem& opt)
{
    return !opt.text.isEmpty() && !(opt.state & QStyle::State_Editing) &&
           !opt.text.contains(u'\n') && !opt.text.contains(QChar::LineSeparator);
}

} // namespace

GridDelegate::GridDelegate(QObject* parent) : QStyledItemDelegate(parent), m_laid(kKeptLayouts) {}

const GridDelegate::Laid& GridDelegate::laid(const QString& text, const QStyleOptionViewItem& opt,
                                             int elideTo) const
{
    if (opt.font != m_font || m_fontKey.isEmpty()) {
        m_font = opt.font;
        m_fontKey = opt.font.key();
    }
    QString key = m_fontKey;
    key += u'\x1f';
    if (elideTo > 0) {
        key += QString::number(elideTo);
        key += u'\x1f';
        key += QString::number(int(opt.textElideMode));
        key += u'\x1f';
    }
    key += text;
    if (const Laid* kept = m_laid.object(key))
        return *kept;
    auto* made = new Laid;
    made->text.setTextFormat(Qt::PlainText);
    made->text.setPerformanceHint(QStaticText::AggressiveCaching);
    made->text.setText(
        elideTo > 0 ? QFontMetrics(opt.font).elidedText(text, opt.textElideMode, elideTo) : text);
    made->text.prepare(QTransform(), opt.font);
    made->size = made->text.size();
    m_laid.insert(key, made);
    return *made;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!plainOneLine(opt)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // Where the style puts the text, with its margin (as the style's own text drawing).
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The style measures the text to place it, though without a size hint the place does
    // not depend on the text; one character stands in for it.
    QStyleOptionViewItem placing = opt;
    placing.text = QStringLiteral("0");
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &placing, widget)
                           .adjusted(margin, 0, -margin, 0);
    const Laid* shown = &laid(opt.text, opt, 0);
    if (shown->size.width() > room.width()) {
        // A text that does not fit: wrapped (the view's word wrap) by the style, as before;
        // otherwise elided, its elided layout kept per width.
        if (opt.features.testFlag(QStyleOptionViewItem::WrapText) || room.width() <= 0 ||
            opt.textElideMode == Qt::ElideNone) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        shown = &laid(opt.text, opt, room.width());
    }
    opt.text.clear();
    // Background, selection, check box, icon and focus frame.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    // Placed as the style places a laid-out line: vertically in whole pixels, across by
    // the text's fractional width.
    const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    QPointF at = QStyle::alignedRect(opt.direction, align, shown->size.toSize(), room).topLeft();
    at.setX(room.left());
    if (align & Qt::AlignRight)
        at.rx() += room.width() - shown->size.width();
    else if (align & Qt::AlignHCenter)
        at.rx() += (room.width() - shown->size.width()) / 2;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(
        group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawStaticText(at, shown->text);
    painter->restore();
}

} // namespace galloran
