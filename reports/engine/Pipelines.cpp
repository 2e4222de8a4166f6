/*
 * Keeps pipelines in the order they were first set and matches names without regard to case;
 * setting a known name swaps only its table, so names() keeps the first spelling used.
 */
#include "reports/engine/Pipelines.h"

namespace galloran
{

void PipelineSet::set(const QString& name, MemoryTable* table)
{
    for (auto& p : m_pipelines) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = table;
            return;
        }
    }
    m_pipelines.append({name, table});
}

MemoryTable* PipelineSet::find(const QString& name) const
{
    for (const auto& p : m_pipelines)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return nullptr;
}

QStringList PipelineSet::names() const
{
    QStringList list;
    for (const auto& p : m_pipelines)
        list << p.first;
    return list;
}

} // namespace galloran
