#pragma once
// The grids' cell painter. Qt's item delegate lays out each cell's text again on every
// paint (Thai shaping, twice: once to fit, once to draw), which is most of a grid's
// repaint. This one keeps each text's layout (QStaticText) per font and, for a text that
// does not fit, its elided form per width, and draws the kept layout; the background,
// selection, check box and focus frame are the style's as before. Texts that wrap (the
// view's word wrap) or hold line breaks take Qt's own path.
#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace galloran
{

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    struct Laid {
        QStaticText text;
        QSizeF size;
    };
    // The layout of `text` in `font`; `elideTo` > 0: elided (as the option asks) to fit
    // that many pixels.
    const Laid& laid(const QString& text, const QStyleOptionViewItem& option, int elideTo) const;

    mutable QCache<QString, Laid> m_laid;
    mutable QFont m_font; // the font of the last text, and its key
    mutable QString m_fontKey;
};

} // namespace galloran
