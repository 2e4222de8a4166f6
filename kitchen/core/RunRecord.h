#pragma once
// The record of what the sticker runs printed: per admission, meal and date the ward,
// bed, diet, remark and NPO state on its sticker, with the time. It lives in an SQLite
// file of its own (by default in the program's data folder) so it survives restarts and
// never touches the hospital database. WAL mode needs a local disk: one record per PC.
//
// Several runs may write at once (a scheduled job and the window, two jobs): the file is
// in WAL mode, every write is one transaction, and a change-only run holds the write
// lock from reading the last state until its record is written (Lock), so a second run
// for the same meal sees the first one's record instead of printing the same changes.
#include "data/Error.h"
#include "kitchen/core/store/KitchenStore.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace galloran
{

class RunRecordError : public Error
{
public:
    using Error::Error;
};

// "<data folder>/meal-runs.sqlite": $XDG_DATA_HOME/galloran/ (default
// ~/.local/share/galloran/).

class RunRecord
{
    Q_DISABLE_COPY_MOVE(RunRecord)
public:
    // Opens (and creates when new) the record file on a connection of its own. Throws
    // RunRecordError when the file cannot be opened or set up.
    explicit RunRecord(const QString& file = DefaultRunRecordFile());
    ~RunRecord();

    const QString& file() const { return m_file; }

    // The last recorded state of each admission for the meal and date, by AN.
    QHash<QString, TrayState> last(const QString& meal, const QDate& date) const;

    // The recorded state of an admission whose sticker carried `fingerprint` (the most
    // recent such record), when there is one.
    std::optional<TrayState> printedWith(const QString& an, const QString& meal, const QDate& date,
                                         const QString& fingerprint) const;

    // Writes one run's trays (one row each) in one transaction (inside Lock's when one is
    // held). Throws RunRecordError.
    void write(const QString& meal, const QDate& date, const QList<TrayState>& trays);

    // Holds the record's write lock for a read-compute-print-write sequence: commit()
    // keeps what was written, destruction without commit() rolls it back.
    class Lock
    {
        Q_DISABLE_COPY_MOVE(Lock)
    public:
        explicit Lock(RunRecord& record);
        ~Lock();
        void commit();

    private:
        RunRecord& m_record;
        bool m_open = true;
    };

private:
    void open();
    void exec(const QString& sql) const;
    QString m_file;
    QString m_connection;
    bool m_inLock = false;
};

} // namespace galloran
