/*
 * Flattens a page for reading: text() joins non-empty text primitives ordered by top edge, then
 * left edge, and itemsNamed() collects pointers into items for one layout item.
 */
#include "reports/engine/PageModel.h"

#include <algorithm>

namespace galloran
{

QString Page::text() const
{
    QList<const Primitive*> texts;
    for (const Primitive& p : items)
        if (p.kind == Primitive::Kind::Text && !p.text.isEmpty())
            texts << &p;
    // Tops within 0.01 mm count as one line and are ordered by left edge; stable_sort keeps item
    // order for equal lefts.
    std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
        if (qAbs(a->rect.top() - b->rect.top()) > 0.01)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList lines;
    for (const Primitive* p : texts)
        lines << p->text;
    return lines.join(u'\n');
}

QList<const Primitive*> Page::itemsNamed(const QString& itemName) const
{
    QList<const Primitive*> found;
    for (const Primitive& p : items)
        if (p.itemName == itemName)
            found << &p;
    return found;
}

} // namespace galloran
