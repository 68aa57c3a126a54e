#include "trading/trans_log.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/script.h"
#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/line_journal.h"
#include "core/log.h"
#include "core/quoted_value.h"
#include "core/translator.h"
#include "data/trade_data.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "tables/translog_viewers.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <limits>

TTransLog* TransLog = nullptr;

namespace {

const QString kCacheTable = QStringLiteral("TRANSLOG");
const QChar kSeparator(127);

const char* const kOutcomeText[] = {"ok", "failed", "unknown"};

Exception FormatError(const QString& fileName) {
    return Exception(Format(GetText(QStringLiteral("TransLog"), QStringLiteral("FormatError"),
                                    QStringLiteral("Ошибочный формат файла журнала транзакций \"%s\".")),
                            {fileName}));
}

// Lines as the log keeps them: CR LF between lines, none at the end.
QString KeptLines(const QString& lines) {
    // As the execute step makes them (CR LF between lines, none after the last) they stay.
    bool kept = !lines.endsWith(QLatin1Char('\n')) && !lines.endsWith(QLatin1Char('\r'));
    for (qsizetype i = 0; kept && i < lines.size(); ++i) {
        if (lines[i] == QLatin1Char('\r'))
            kept = i + 1 < lines.size() && lines[i + 1] == QLatin1Char('\n');
        else if (lines[i] == QLatin1Char('\n'))
            kept = i > 0 && lines[i - 1] == QLatin1Char('\r');
    }
    if (kept) return lines;
    QString text = lines;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// The server's message without the code in parentheses it starts with.
QString MessageText(const QString& message) {
    static const QRegularExpression code(QStringLiteral("^\\(\\d+\\)\\s*"));
    QString text = message;
    return text.remove(code);
}

QString TransactionText(const QString& name) {
    const TMDTransactionItem* item = MetaData && !name.isEmpty() ? MetaData->FindTransaction(name) : nullptr;
    return item ? item->caption : QString();
}

// "yyyy-mm-dd hh:nn:ss[.zzz]": the date, and the time to the second when it is there. Anything
// that does not fit gives no date.
QDateTime ParseTime(const QString& text) {
    if (text.size() <= 9 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-')) return QDateTime();
    const QDate date(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    if (!date.isValid()) return QDateTime();
    QTime time(0, 0);
    if (text.size() > 18 && text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':')) {
        const QTime read(text.mid(11, 2).toInt(), text.mid(14, 2).toInt(), text.mid(17, 2).toInt());
        if (!read.isValid()) return QDateTime();
        time = read;
    }
    return QDateTime(date, time);
}

// "yyyy-MM-dd HH:mm:ss.zzz" and "HH:mm:ss", made directly: toString reads its pattern each time
// and an entry is written per line of a packet run.
std::string StampText(const QDateTime& time) {
    const QDate d = time.date();
    if (d.year() < 1 || d.year() > 9999) return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
    const QTime t = time.time();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second(), t.msec());
    return buffer;
}

QString ClockText(const QTime& t) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour(), t.minute(), t.second());
    return QString::fromLatin1(buffer);
}

// A value of the cache record: the field separator may not appear inside one.
QString MirrorValue(QString value) { return value.replace(kSeparator, QLatin1Char(' ')); }

}  // namespace

TTransLog::TTransLog() : table_(std::make_unique<TMemTable>()) {
    TMemFields* fields = table_->Fields();
    fields->BeginDeclare();
    fields->AddFieldDecls(
        QStringLiteral("TRANSNO CARDINAL\r\n"
                       "TIME DATETIME\r\n"
                       "TRANSACTION STRING(32)\r\n"
                       "TRANSACTION.TEXT STRING(64)\r\n"
                       "PARAMS TEXT\r\n"
                       "STATUS BOOLEAN\r\n"
                       "STATUS.TEXT STRING(16)\r\n"
                       "MESSAGE STRING(255)\r\n"
                       "OUTCOME STRING(8)"));
    fields->EndDeclare();
    auto field = [&](const char* name) { return table_->FieldByName(QString::fromLatin1(name)); };
    fields_ = {field("TRANSNO"), field("TIME"),        field("TRANSACTION"), field("TRANSACTION.TEXT"), field("PARAMS"),
               field("STATUS"),  field("STATUS.TEXT"), field("MESSAGE"),     field("OUTCOME")};
    fields_.Time->SetDisplayFormat(QStringLiteral("hh:nn:ss.zzz"));
}

TTransLog::~TTransLog() {
    // Not folded here: the builder folds at the log-off, and a log that ends otherwise leaves
    // its journal for the next start. A fold under way ends first.
    WaitForFold();
    SetState(psDestroying);
    if (TransLog == this) TransLog = nullptr;
    // The windows that follow the log forget it.
    emit TTransLogEvents::Instance().Reset();
}

void TTransLog::InitFileNames() {
    SetFileNames(AppFolders ? AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("translog.json"))
                            : QString());
}

QString TTransLog::JournalFileName() const {
    return FileName().isEmpty() ? QString() : FileName() + QStringLiteral(".journal");
}

QString TTransLog::HandedOverFileName() const {
    return FileName().isEmpty() ? QString() : JournalFileName() + QStringLiteral(".fold");
}

QByteArray TTransLog::JournalHeader() const {
    QByteArray header = HeaderOfOwner().toUtf8();
    header.chop(1);  // its comma
    return "{" + header + "}";
}

TLineJournal& TTransLog::Journal() {
    if (!journal_ || journal_->FileName() != JournalFileName())
        journal_ = std::make_unique<TLineJournal>(JournalFileName(), JournalHeader());
    return *journal_;
}

bool TTransLog::Delete() {
    WaitForFold();
    const bool file = TPersistedObject::Delete();
    const bool journal = !FileName().isEmpty() && Journal().Remove();
    const bool handed =
        !FileName().isEmpty() && QFile::exists(HandedOverFileName()) && QFile::remove(HandedOverFileName());
    unfolded_ = false;
    return file || journal || handed;
}

bool TTransLog::SetDefaults() {
    table_->Clear();
    items_.clear();
    lastTransNo_ = 0;
    mirrored_ = 0;
    fileStale_ = true;
    emit TTransLogEvents::Instance().Reset();
    return true;
}

void TTransLog::SetOwner(const QString& userId, const QDate& tradeDate) {
    ownerFixed_ = true;
    ownerId_ = userId;
    ownerDate_ = tradeDate;
}

QString TTransLog::Header(const QString& userId, const QDate& tradeDate) {
    // Dumped as JSON strings so that the file stays JSON whatever the identifier holds; for
    // the identifiers the log-on allows this is exactly "UserID":"%s","TradeDate":"%s",.
    TJson json = TJson::object();
    json["UserID"] = ToStd(userId);
    json["TradeDate"] = ToStd(tradeDate.isValid() ? tradeDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    const std::string object = json.dump();
    return FromStd(object.substr(1, object.size() - 2)) + QLatin1Char(',');
}

QString TTransLog::HeaderOfOwner() const {
    if (ownerFixed_) return Header(ownerId_, ownerDate_);
    if (!User) return Header(QString(), QDate());
    return Header(User->Login(), User->TradeDate().date());
}

bool TTransLog::CheckVersion() {
    try {
        InitFileNames();
        if (FileName().isEmpty()) return true;
        // A log that lives only in its journals so far is judged by the first one's first line.
        const bool inFile = QFile::exists(FileName());
        QString name = FileName();
        if (!inFile) name = QFile::exists(HandedOverFileName()) ? HandedOverFileName() : JournalFileName();
        if (!QFile::exists(name)) return true;
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(Format(QStringLiteral("Can not read file \"%s\"."), {file.fileName()}));
        // As long as the header is: a long identifier must not push it out of the bytes compared.
        const QByteArray header = inFile ? HeaderOfOwner().toUtf8() : JournalHeader() + '\n';
        const QByteArray head = file.read(1 + header.size());
        return inFile ? head.contains(header) : head.startsWith(header);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TransLog.CheckVersion"), e);
        throw;
    }
}

bool TTransLog::Load() {
    WaitForFold();
    mirrored_ = 0;
    // The log is the log-on's: the fold at the log-off writes it under the same user and date
    // after the session has forgotten them.
    if (!ownerFixed_ && User && !User->Login().isEmpty()) SetOwner(User->Login(), User->TradeDate().date());
    bool reading = false;
    bool loaded = Guarded(QStringLiteral("TransLog.Load error"), [&] {
        if (FileName().isEmpty()) InitFileNames();
        if (!QFile::exists(FileName())) {
            SetDefaults();
            return true;
        }
        reading = true;
        ReadFile();
        return true;
    });
    // The day's log that did not read whole stays for a look: the next entry starts a new file
    // with the records read so far.
    if (!loaded && reading) {
        fileStale_ = true;
        try {
            MoveAside(FileName(), QStringLiteral("TransLog: the transaction log could not be read."));
        } catch (const std::exception& e) {
            LogError(QStringLiteral("TransLog.Load error"), e);
        }
    }
    // What a crash left in the journals comes after the file's records, the handed-over one first;
    // a new log is written at once, so the file always stands before its journals.
    const bool journal = Guarded(QStringLiteral("TransLog.Load error"), [&] {
        const int handed = ReadJournal(HandedOverFileName());
        unfolded_ = handed + ReadJournal(JournalFileName()) > 0;
    });
    if (unfolded_ || (loaded && fileStale_)) loaded = Fold() && loaded;
    loaded = loaded && journal;
    // Also after a failure: the records read so far are the log now.
    emit TTransLogEvents::Instance().Reset();
    return loaded;
}

void TTransLog::ReadFile() {
    TJson json;
    const bool ok = LoadJson(FileName(), json) && json.is_object() && !JsonString(json, "UserID").isEmpty() &&
                    !JsonString(json, "TradeDate").isEmpty() && json.contains("Transactions") &&
                    json["Transactions"].is_array();
    if (!ok) throw FormatError(FileName());
    SetState(psLoading);
    try {
        for (const TJson& item : json["Transactions"]) ReadTransaction(item);
    } catch (...) {
        SetState(psLoaded);
        throw;
    }
    SetState(psLoaded);
}

int TTransLog::ReadJournal(const QString& name) {
    const QList<QByteArray> lines = name.isEmpty() ? QList<QByteArray>() : TLineJournal::Read(name);
    if (lines.isEmpty()) return 0;
    auto drop = [&] {
        if (name == JournalFileName())
            Journal().Remove();
        else
            QFile::remove(name);
    };
    if (lines.first() != JournalHeader()) {
        // Not this user's or this day's: never taken in.
        Log(Format(QStringLiteral("TransLog: the journal \"%s\" belongs to another log and is dropped."), {name}),
            llWarning);
        drop();
        return 0;
    }
    // An entry the log holds already was folded in before the crash took the journal's removal.
    const int folded = lastTransNo_;
    int read = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const TJson item = TJson::parse(lines[i].constBegin(), lines[i].constEnd(), nullptr, false);
        try {
            if (!item.is_object()) throw FormatError(name);
            const auto number = item.find("TransNo");
            if (number != item.end() && number->is_number_integer() && number->get<qint64>() <= folded) continue;
            ReadTransaction(item);
            ++read;
        } catch (const std::exception&) {
            const QString what = i + 1 == lines.size() ? QStringLiteral("its last line was cut off")
                                                       : QStringLiteral("line %1 is damaged").arg(i + 1);
            Log(Format(QStringLiteral("TransLog: in the journal \"%s\" %s; it is dropped."), {name, what}), llWarning);
        }
    }
    // Nothing the log lacks: the journal starts afresh.
    if (read == 0) drop();
    return read;
}

void TTransLog::ReadTransaction(const TJson& item) {
    // Everything is read before the record is appended: a bad element leaves no half record.
    if (!item.is_object() || !item.contains("TransNo") || !item["TransNo"].is_number_integer())
        throw FormatError(FileName());
    const qint64 transNo = item["TransNo"].get<qint64>();
    if (transNo < 0 || transNo > std::numeric_limits<int>::max()) throw FormatError(FileName());
    const QString name = JsonString(item, "Transaction").trimmed().toUpper();
    const bool status = JsonBool(item, "Status");
    const TOutcome outcome = JsonString(item, "Outcome") == QLatin1String(kOutcomeText[toUnknown])
                                 ? toUnknown
                                 : (status ? toSucceeded : toFailed);

    table_->Append();
    fields_.TransNo->SetAsCardinal(static_cast<quint32>(transNo));
    fields_.Time->SetAsDateTime(ParseTime(JsonString(item, "Time")));
    fields_.Transaction->SetAsString(name);
    fields_.TransactionText->SetAsString(TransactionText(name));
    // A file from before secrets were masked gets them masked here, and on its next save.
    fields_.Params->SetAsText(MaskSecretParams(JsonString(item, "Params")));
    fields_.Status->SetAsBoolean(status);
    fields_.StatusText->SetAsString(QString());
    fields_.Message->SetAsString(JsonString(item, "Message"));
    fields_.Outcome->SetAsString(QString::fromLatin1(kOutcomeText[outcome]));
    KeepItem(CurrentItem());
    lastTransNo_ = std::max(lastTransNo_, static_cast<int>(transNo));
}

QByteArray TTransLog::FileText(const QString& header, const TItems& items) {
    TJson transactions = TJson::array();
    auto& array = transactions.get_ref<TJson::array_t&>();
    array.reserve(items.size());
    for (const auto& item : items) array.push_back(*item);
    TJson body = TJson::object();
    body["Transactions"] = std::move(transactions);
    // The header right after the opening brace where the version check reads it.
    const std::string text = body.dump(2);
    return "{" + header.toUtf8() + QByteArray(text.data() + 1, static_cast<qsizetype>(text.size()) - 1);
}

bool TTransLog::Save() {
    WaitForFold();
    return Guarded(QStringLiteral("TransLog.Save error"), [&] {
        if (FileName().isEmpty()) InitFileNames();
        if (FileName().isEmpty()) return false;
        // One write: no moment leaves a file without its header or a half-written log.
        WriteFileAtomic(FileName(), FileText(HeaderOfOwner(), items_));
        return true;
    });
}

TJson TTransLog::CurrentItem() const {
    TJson item = TJson::object();
    item["TransNo"] = fields_.TransNo->AsCardinal();
    const QDateTime time = fields_.Time->AsDateTime();
    item["Time"] = time.isValid() ? StampText(time) : std::string();
    item["Transaction"] = ToStd(fields_.Transaction->AsString());
    item["Params"] = ToStd(fields_.Params->AsText());
    item["Status"] = fields_.Status->AsBoolean();
    item["Message"] = ToStd(fields_.Message->AsString());
    if (CurrentOutcome() == toUnknown) item["Outcome"] = kOutcomeText[toUnknown];
    return item;
}

void TTransLog::KeepItem(TJson item) { items_.push_back(std::make_shared<const TJson>(std::move(item))); }

TTransOutcome TTransLog::CurrentOutcome() const {
    if (fields_.Outcome->AsString() == QLatin1String(kOutcomeText[toUnknown])) return toUnknown;
    return fields_.Status->AsBoolean() ? toSucceeded : toFailed;
}

bool TTransLog::Fold() {
    const bool started = FoldInBackground();
    return WaitForFold() && started;
}

void TTransLog::HandOverJournal() {
    const QString journal = JournalFileName(), handed = HandedOverFileName();
    journal_.reset();  // closed: the next entry starts a new journal
    if (!QFile::exists(journal)) return;
    if (!QFile::exists(handed)) {
        QFile file(journal);
        if (!file.rename(handed))
            throw Exception(Format(QStringLiteral("Can not rename file \"%s\": %s"), {journal, file.errorString()}));
        return;
    }
    // A fold that could not write the file left its journal: this one's entries follow its own.
    const QList<QByteArray> lines = TLineJournal::Read(journal);
    TLineJournal into(handed, JournalHeader());
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) into.Append(lines[i]);
    Journal().Remove();
}

bool TTransLog::FoldInBackground() {
    WaitForFold();
    if (!unfolded_ && !fileStale_) return true;
    if (FileName().isEmpty()) InitFileNames();
    if (FileName().isEmpty()) return false;
    // Failing that, the journal stays where it is and the next fold tries again.
    if (!Guarded(QStringLiteral("TransLog.Save error"), [&] { HandOverJournal(); })) return false;
    foldingStale_ = fileStale_;
    unfolded_ = fileStale_ = false;
    foldFailed_ = false;
    if (!folder_) folder_ = std::make_unique<TFileWorker>();
    // The items are shared, not copied: the records do not change once logged.
    folder_->Start([this, fileName = FileName(), handed = HandedOverFileName(), header = HeaderOfOwner(),
                    items = items_] {
        if (BeforeFoldWrite) BeforeFoldWrite();
        const bool written =
            Guarded(QStringLiteral("TransLog.Save error"), [&] { WriteFileAtomic(fileName, FileText(header, items)); });
        // Should the removal not happen, the next load skips the entries the file holds.
        if (written) QFile::remove(handed);
        foldFailed_ = !written;
    });
    return true;
}

bool TTransLog::WaitForFold() {
    if (!folder_) return true;
    folder_->Wait();
    if (!foldFailed_.exchange(false)) return true;
    // The handed-over journal stays beside the file: the next fold writes it again.
    unfolded_ = true;
    if (foldingStale_) fileStale_ = true;
    return false;
}

int TTransLog::AddTransaction(const QString& tranName, const QString& paramLines, TOutcome outcome,
                              const QString& message, const QDateTime& time) {
    int transNo = 0;
    Guarded(QStringLiteral("TransLog.AddTransaction error"), [&] {
        const QString name = tranName.trimmed().toUpper();
        const QString text = TransactionText(name);
        table_->Append();
        transNo = ++lastTransNo_;
        fields_.TransNo->SetAsCardinal(static_cast<quint32>(transNo));
        fields_.Time->SetAsDateTime(time);
        fields_.Transaction->SetAsString(name);
        fields_.TransactionText->SetAsString(text);
        fields_.Params->SetAsText(MaskSecretParams(KeptLines(paramLines)));
        fields_.Status->SetAsBoolean(outcome == toSucceeded);
        fields_.StatusText->SetAsString(QString());
        fields_.Message->SetAsString(MessageText(message));
        fields_.Outcome->SetAsString(QString::fromLatin1(kOutcomeText[outcome]));
        TJson item = CurrentItem();
        const QByteArray line = QByteArray::fromStdString(item.dump());
        KeepItem(std::move(item));
        // One line, not the whole file: a day of thousands of entries stays cheap. An entry the
        // journal could not take goes into the file at the next fold.
        if (FileName().isEmpty()) InitFileNames();
        const bool journaled = Guarded(QStringLiteral("TransLog.Save error"), [&] {
            Journal().Append(line);
            unfolded_ = true;
        });
        if (!journaled)
            fileStale_ = true;
        else if (fileStale_)
            Fold();
        // Only a window reads the mirror: without one the entry waits for it.
        if (TransLogViewers::Count() > 0) MirrorPending();
        table_->SetRecNo(table_->RecordCount());
        emit TTransLogEvents::Instance().Added(Record(table_->RecordCount() - 1));
    });
    return transNo;
}

bool TTransLog::Contains(const QString& tranName, const QString& paramLines) const {
    const QString name = tranName.trimmed().toUpper();
    const QString params = MaskSecretParams(KeptLines(paramLines));
    for (int i = 0; i < table_->RecordCount(); ++i) {
        table_->SetRecNo(i + 1);
        if (fields_.Transaction->AsString() == name && fields_.Params->AsText() == params) return true;
    }
    return false;
}

int TTransLog::RecordCount() const { return table_->RecordCount(); }

TLoggedTransaction TTransLog::Record(int index) const {
    TLoggedTransaction record;
    if (index < 0 || index >= table_->RecordCount()) return record;
    table_->SetRecNo(index + 1);
    record.TransNo = static_cast<int>(fields_.TransNo->AsCardinal());
    record.Time = fields_.Time->AsDateTime();
    record.TranName = fields_.Transaction->AsString();
    record.Params = fields_.Params->AsText();
    record.Outcome = CurrentOutcome();
    record.Message = fields_.Message->AsString();
    return record;
}

QString TTransLog::MirrorRecord() const {
    auto piece = [](int number, const QString& value) -> QString {
        const char digits[2] = {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
        return QLatin1String(digits, 2) + MirrorValue(value) + kSeparator;
    };
    const QDateTime time = fields_.Time->AsDateTime();
    // The server's name: the window shows its metadata text, and "Details" finds its set by it.
    const QString text = fields_.Transaction->AsString();
    QString record;
    record += piece(0, QString::number(fields_.TransNo->AsCardinal()));
    // The cache's TIME column takes the server's time text, to the second.
    record += piece(1, time.isValid() ? ClockText(time.time()) : QStringLiteral("null"));
    record += piece(2, text);
    record += piece(3, fields_.Params->AsText());
    record += piece(4, QStringLiteral("0"));
    // 1 done, 0 refused, 2 not known: the log's window tells a lost answer from a refusal.
    static const char* const status[] = {"1", "0", "2"};
    record += piece(5, QString::fromLatin1(status[CurrentOutcome()]));
    record += piece(6, fields_.Message->AsString());
    return record;
}

void TTransLog::Mirror() {
    const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindTable(kCacheTable, QString()) : nullptr;
    if (!item || !CacheData) return;
    const int transNo = static_cast<int>(fields_.TransNo->AsCardinal());
    // Through the writer's queue: nothing waits for a commit here, and the version moves (the
    // window reads the entry) once it is written. Each entry is whole in itself, like a fetch
    // of its own: one the cache could not write does not keep the later ones from the window.
    TFetchTag whole;
    whole.From = 0;
    whole.Serial = NextFetchSerial();
    CacheData->InsertRecord(kCacheTable, item->Params(), true, QString(), transNo, transNo, MirrorRecord(),
                            item->Alias(), whole);
}

void TTransLog::RegisterCacheTable() {
    if (!TradeData) return;
    TTableList& list = TradeData->TableList();
    if (list.FindTable(kCacheTable, QString())) return;
    // Adding makes the cache table and lists it in the snapshot; the server does not serve it, so
    // it leaves the list of refreshed tables at once, whether the addition went well or not.
    list.AddCommonTable(kCacheTable, QString());
    if (list.FindTable(kCacheTable, QString())) list.CloseUserTable(kCacheTable, QString());
}

void TTransLog::Replay() {
    RegisterCacheTable();
    mirrored_ = 0;
    TransLogViewers::SetFirstAdded([] {
        if (TransLog) TransLog->MirrorPending();
    });
    if (TransLogViewers::Count() > 0) MirrorPending();
}

void TTransLog::MirrorPending() {
    Guarded(QStringLiteral("TransLog.Replay error"), [&] {
        // Counted as they go: one that raised is not given again.
        while (mirrored_ < table_->RecordCount()) {
            table_->SetRecNo(++mirrored_);
            Mirror();
        }
    });
    if (table_->RecordCount() > 0) table_->SetRecNo(table_->RecordCount());
}
