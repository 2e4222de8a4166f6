#pragma once
// The named data pipelines a report reads: "DBPipeline" (the report data) and
// "DBPipeLineLink1".."DBPipeLineLink10". The set only refers to tables owned elsewhere
// (the report data module); a layout script may refill them before the data is read.
#include "data/MemoryTable.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace galloran
{

class PipelineSet
{
public:
    void set(const QString& name, MemoryTable* table); // replaces a pipeline of that name
    MemoryTable* find(const QString& name) const;      // case-insensitive; null when absent
    QStringList names() const;

private:
    QVector<QPair<QString, MemoryTable*>> m_pipelines;
};

} // namespace galloran
