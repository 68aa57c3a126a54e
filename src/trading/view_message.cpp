/*
 * Reads the messages table from the cache on the reader's thread and hands the rows back on the
 * main thread. The model then chooses a message to show, marks it read in the cache, and notifies
 * its listeners. self_ is a shared cell holding this model, and each posted task keeps a copy of
 * it. The destructor clears the cell, so a read that finishes after the model is gone is dropped.
 * Each call to Refresh leads to Arrived, then MoveTo, then MarkRead.
 */
#include "trading/view_message.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/exception.h"
#include "core/fifo.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "meta/sql_names.h"
#include "net/user.h"
#include "tables/trd_table.h"

#include <exception>

namespace {

const QString kTable = QStringLiteral("BCMESSAGES");

// Throws when there is no snapshot or the table has no alias. Refresh reads the columns by index,
// so their order here must match it.
QString SelectSQL() {
    const TCacheTableItem* table = CacheSnapshot ? CacheSnapshot->Tables().FindTable(kTable, QString()) : nullptr;
    if (!table || table->Alias().isEmpty())
        throw Exception(Format(QStringLiteral("Cannot define alias of cache table \"%s\" with params \"%s\"."),
                               {kTable, QString()}));
    CheckSqlName(table->Alias());
    return QStringLiteral(
               "SELECT URGENCY, FROMUSER, MSGTIME, MSGTEXT, TOUSER, TOFIRM, TOEXCHANGE, VER, USR_I, USR_S, USR_SGN "
               "FROM %1 ORDER BY MSGTIME, VER")
        .arg(WrittenName(table->Alias()));
}

// The windows over the messages read them again, their position kept.
void RefreshMessageWindows() {
    // Table names are compared with case ignored; each matching window refreshes with its position
    // kept.
    for (TTrdTable* table : TTrdTable::Live())
        if (table->GetCacheTableName().compare(kTable, Qt::CaseInsensitive) == 0) table->Refresh(true);
}

}  // namespace

// Carries the rows, or the error, from the reader's thread to the main thread.
struct TViewMessage::TRead {
    std::vector<TViewedMessage> rows;
    std::exception_ptr error;
};

TViewMessage::TViewMessage(qint64 ver) : ver_(ver), self_(std::make_shared<TViewMessage*>(this)) {}

TViewMessage::~TViewMessage() { *self_ = nullptr; }

void TViewMessage::Refresh() {
    // Only one read at a time: a call made while a read is running does nothing.
    if (reading_) return;
    try {
        if (!CacheData || !CacheData->Reader()) throw Exception(QStringLiteral("The cache is not open."));
        const QString sql = SelectSQL();
        // Set only after the SQL is built, so a failure in SelectSQL leaves it false.
        reading_ = true;
        TCacheReader* reader = CacheData->Reader();
        reader->Post([reader, sql, self = self_] {
            auto read = std::make_shared<TRead>();
            try {
                // Runs on the reader's thread. Any exception is stored in the result instead of
                // leaving the task.
                const TSelectedRows selected = reader->Select(sql, {});
                for (const QVariantList& r : selected.Rows) {
                    TViewedMessage m;
                    m.Urgency = r.value(0).toString().trimmed();
                    m.FromUser = r.value(1).toString().trimmed();
                    m.Time = r.value(2).toTime();
                    m.Text = r.value(3).toString();
                    m.ToUser = r.value(4).toString().trimmed();
                    m.ToFirm = r.value(5).toString().trimmed();
                    // Columns 6, 9 and 10 are selected but not read.
                    m.Ver = r.value(7).toLongLong();
                    m.UsrI = r.value(8).toInt();
                    read->rows.push_back(std::move(m));
                }
            } catch (...) {
                read->error = std::current_exception();
            }
            RunOnMainThread([self, read] {
                // The model may have been destroyed by now; a null cell drops the result.
                if (TViewMessage* model = *self) model->Arrived(read);
            });
        });
    } catch (const std::exception& e) {
        // Even when the read could not be posted, the model counts as loaded and listeners are
        // notified, so the viewer still redraws.
        reading_ = false;
        loaded_ = true;
        LogError(QStringLiteral("TViewMessage.Refresh error"), e);
        ShowError(QStringLiteral("TViewMessage.Refresh error: ") + ExceptionMessage(e));
        publisher_.Notify(EventDataChanged);
    }
}

void TViewMessage::Arrived(const std::shared_ptr<TRead>& read) {
    reading_ = false;
    loaded_ = true;
    if (read->error) {
        // The viewer stays on what it had.
        try {
            std::rethrow_exception(read->error);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("TViewMessage.Refresh error"), e);
            ShowError(QStringLiteral("TViewMessage.Refresh error: ") + ExceptionMessage(e));
        }
        publisher_.Notify(EventDataChanged);
        return;
    }
    // The message to stay on is the current one, or on the first load the version given to the
    // constructor.
    const qint64 shown = Current() ? Current()->Ver : ver_;
    rows_ = std::move(read->rows);
    // Target is 1-based and 0 means none yet. With versions 10, 11, 12 and shown 11, target is 2.
    // Otherwise it is the first urgent unread message, else the last row.
    int target = 0;
    for (int i = 0; i < RecordCount() && !target && shown > 0; ++i)
        if (rows_[static_cast<size_t>(i)].Ver == shown) target = i + 1;
    for (int i = 0; i < RecordCount() && !target; ++i) {
        const TViewedMessage& m = rows_[static_cast<size_t>(i)];
        if (m.Urgency == QLatin1String("U") && m.UsrI != 1) target = i + 1;
    }
    if (!target) target = RecordCount();
    recNo_ = 0;
    MoveTo(target);
}

const TViewedMessage* TViewMessage::Current() const {
    return recNo_ >= 1 && recNo_ <= RecordCount() ? &rows_[static_cast<size_t>(recNo_ - 1)] : nullptr;
}

void TViewMessage::MoveTo(int recNo) {
    // With five rows, MoveTo(7) shows row 5; with no rows, recNo_ is 0.
    recNo_ = RecordCount() == 0 ? 0 : std::clamp(recNo, 1, RecordCount());
    MarkRead();
    publisher_.Notify(EventDataChanged);
}

void TViewMessage::Back() {
    if (CanBack()) MoveTo(recNo_ - 1);
}

void TViewMessage::Next() {
    if (CanNext()) MoveTo(recNo_ + 1);
}

void TViewMessage::MarkRead() {
    if (recNo_ < 1) return;
    TViewedMessage& m = rows_[static_cast<size_t>(recNo_ - 1)];
    if (m.UsrI == 1 || !CacheData) return;
    // Set locally first, so moving back to this message does not mark it again; the callback
    // refreshes the message windows.
    m.UsrI = 1;
    CacheData->MarkRow(kTable, QString(), m.Ver, 1, RefreshMessageWindows);
}

bool TViewMessage::FromMe() const {
    const TViewedMessage* m = Current();
    // Case is ignored and the login is trimmed; false when there is no user or no message.
    return m && User && m->FromUser.compare(User->Login().trimmed(), Qt::CaseInsensitive) == 0;
}

QString TViewMessage::Caption() const {
    return Format(QStringLiteral("%s - %d/%d"),
                  {GetText(QStringLiteral("ViewMessage"), QStringLiteral("Caption"), QStringLiteral("Message")), recNo_,
                   RecordCount()});
}

QString TViewMessage::Addressee() const {
    const TViewedMessage* m = Current();
    if (!m) return QString();
    // A message to a user names that user; otherwise it names the firm.
    return m->ToUser.isEmpty() ? m->ToFirm : m->ToUser;
}

bool TViewMessage::Urgent() const { return Current() && Current()->Urgency == QLatin1String("U"); }
