#include "cache/cache_snapshot.h"

#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/fifo.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/text_compare.h"
#include "core/translator.h"
#include "meta/sql_names.h"
#include "net/user.h"

#include <QFile>
#include <algorithm>
#include <limits>

TCacheSnapshot* CacheSnapshot = nullptr;

namespace {

Exception FormatError(const QString& fileName) {
    return Exception(Format(GetText(QStringLiteral("CacheSnapshot"), QStringLiteral("FormatError"),
                                    QStringLiteral("Ошибочный формат файла снимка кеш-данных \"%s\".")),
                            {fileName}));
}

// The header members in file order. Dumped compactly, the object reads "{" + Header + "}",
// so the file and the check agree byte for byte, quotes and backslashes escaped alike.
TJson HeaderJson(const TSnapshotLogon& logon) {
    const QString tradeDate =
        logon.TradeDate.isValid() ? logon.TradeDate.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    TJson json = TJson::object();
    json["UserID"] = ToStd(logon.UserID);
    json["TradeDate"] = ToStd(tradeDate);
    json["StartTime"] = ToStd(logon.StartTime);
    json["MetaVersion"] = ToStd(logon.MetaVersion);
    json["Version"] = ToStd(logon.Version);
    json["Boards"] = ToStd(TCacheSnapshot::BoardsText(logon.Boards));
    return json;
}

// "yyyy-mm-dd", optionally followed by " hh:nn:ss".
QDateTime ParseTradeDate(const QString& text) {
    QDateTime value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!value.isValid()) value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value;
}

// Closes an update of the collection also when the work inside raises.
struct TUpdateScope {
    explicit TUpdateScope(TDCollection& collection) : collection_(collection) { collection_.BeginUpdate(); }
    ~TUpdateScope() { collection_.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TDCollection& collection_;
};

}  // namespace

TSnapshotLogon SnapshotLogonOfUser() {
    TSnapshotLogon logon;
    if (!User) return logon;
    logon.UserID = User->Login();
    logon.TradeDate = User->TradeDate();
    logon.StartTime = User->StartTime();
    logon.MetaVersion = User->MetadataVersion();
    logon.Version = User->Version();
    logon.Boards = User->SelectedBoards();
    return logon;
}

// ---- TCacheTableItem ----

TCacheTableItem::~TCacheTableItem() {
    if (Collection()) Collection()->Remove(this);
}

void TCacheTableItem::SetVersion(int64_t version) {
    if (version == version_.load()) return;
    version_.store(version);
    if (Collection()) Collection()->Changed(this);
}

// ---- TCacheTables ----

QString TCacheTables::MakeKey(const QString& name, const QString& params) {
    return name.trimmed().toUpper() + QLatin1Char('|') + params;
}

TCacheTableItem* TCacheTables::Register(const QString& name, const QString& params, const QString& alias) {
    std::lock_guard lock(indexLock_);
    if (TCacheTableItem* existing = FindTable(name, params)) return existing;
    const QString sqlName = alias.trimmed().toUpper();
    if (!sqlName.isEmpty()) {
        // The alias becomes a table name in SQL, and one SQL table holds one server table.
        CheckSqlName(sqlName);
        if (FindByAlias(sqlName)) {
            throw Exception(Format(GetText(QStringLiteral("CacheSnapshot"), QStringLiteral("AliasInUse"),
                                           QStringLiteral("Cache table alias \"%s\" is already in use.")),
                                   {sqlName}));
        }
    }
    auto item = std::make_unique<TCacheTableItem>();
    item->name_ = name.trimmed().toUpper();
    item->params_ = params;
    item->alias_ = sqlName;
    TUpdateScope update(*this);  // one save, after the indexes know the item
    Add(item.get());
    TCacheTableItem* added = item.release();
    byKey_.insert(IndexKey(MakeKey(added->name_, added->params_)), added);
    if (!sqlName.isEmpty()) byAlias_.insert(IndexKey(sqlName), added);
    return added;
}

TCacheTableItem* TCacheTables::FindTable(const QString& name, const QString& params) const {
    std::lock_guard lock(indexLock_);
    return byKey_.value(IndexKey(MakeKey(name, params)), nullptr);
}

TCacheTableItem* TCacheTables::FindByAlias(const QString& alias) const {
    const QString sqlName = alias.trimmed().toUpper();
    if (sqlName.isEmpty()) return nullptr;
    std::lock_guard lock(indexLock_);
    return byAlias_.value(IndexKey(sqlName), nullptr);
}

void TCacheTables::Remove(TDCollectionItem* item) {
    if (!item || item->Collection() != this) return;
    if (auto* table = dynamic_cast<TCacheTableItem*>(item)) {
        std::lock_guard lock(indexLock_);
        const QString key = IndexKey(MakeKey(table->name_, table->params_));
        if (byKey_.value(key) == table) byKey_.remove(key);
        if (!table->alias_.isEmpty()) {
            const QString aliasKey = IndexKey(table->alias_);
            if (byAlias_.value(aliasKey) == table) byAlias_.remove(aliasKey);
        }
    }
    TDTypedCollection<TCacheTableItem>::Remove(item);
    Changed(nullptr);
}

void TCacheTables::Changed(TDCollectionItem* item) {
    if (Updating() || !snapshot_) return;
    // A version moved (many times a second): the file follows shortly. Anything else now.
    if (item)
        snapshot_->VersionChanged();
    else
        snapshot_->Changed();
}

// ---- TCacheSnapshot ----

TCacheSnapshot::TCacheSnapshot() : tables_(std::make_unique<TCacheTables>(this)) {}

TCacheSnapshot::~TCacheSnapshot() {
    SetState(psDestroying);
    saveTimer_.reset();
    writer_.reset();             // what it was handed is written
    if (versionsDirty_) Save();  // the last versions, on the way out
}

void TCacheSnapshot::VersionChanged() {
    if (State() == psLoading || State() == psDestroying || UpdateCount() > 0) return;
    if (!IsMainThread()) {
        Save();  // a loading thread: no event loop to wait for
        return;
    }
    versionsDirty_ = true;
    if (!saveTimer_) {
        saveTimer_ = std::make_unique<QTimer>();
        saveTimer_->setSingleShot(true);
        saveTimer_->setInterval(kVersionSaveDelayMs);
        QObject::connect(saveTimer_.get(), &QTimer::timeout, saveTimer_.get(), [this] { SaveVersions(); });
    }
    if (!saveTimer_->isActive()) saveTimer_->start();
}

void TCacheSnapshot::SaveVersions() {
    if (!versionsDirty_) return;
    versionsDirty_ = false;
    // The text is made here, where the registry lives; the disk write goes to its own thread.
    QByteArray text;
    QString file;
    {
        std::lock_guard<std::mutex> guard(lock_);
        try {
            if (FileName().isEmpty()) InitFileNames();
            file = FileName();
            if (!file.isEmpty()) text = SaveText();
        } catch (const std::exception& e) {
            LogError(QStringLiteral("CacheSnapshot.Save error"), e);
            return;
        }
    }
    if (file.isEmpty() || text.isEmpty()) return;
    if (!writer_) writer_ = std::make_unique<TLatestFileWriter>();
    writer_->Write(file, text);
}

void TCacheSnapshot::FlushSaves() {
    if (saveTimer_ && saveTimer_->isActive()) {
        saveTimer_->stop();
        SaveVersions();
    }
    if (writer_) writer_->Flush();
}

bool TCacheSnapshot::Complete(const TSnapshotLogon& logon) {
    // What Load asks of a file, and the user it belongs to.
    return !logon.UserID.isEmpty() && logon.TradeDate.isValid() && !logon.MetaVersion.isEmpty() &&
           !logon.Version.isEmpty() && !logon.Boards.isEmpty();
}

QByteArray TCacheSnapshot::SaveText() const {
    TJson tables = TJson::array();
    for (int i = 0; i < tables_->Count(); ++i) {
        const TCacheTableItem* item = tables_->At(i);
        TJson table = TJson::object();
        table["Name"] = ToStd(item->Name());
        table["Params"] = ToStd(item->Params());
        table["Alias"] = ToStd(item->Alias());
        table["Version"] = item->Version();
        tables.push_back(std::move(table));
    }
    TJson body = TJson::object();
    body["Tables"] = std::move(tables);
    // One write: the header members first and compact, where the check reads them,
    // the rest indented; no moment leaves a file without its header.
    const TSnapshotLogon logon = Logon();
    if (!Complete(logon)) return QByteArray();
    std::string text = HeaderJson(logon).dump();
    text.back() = ',';
    text += body.dump(2).substr(1);
    return QByteArray::fromStdString(text);
}

void TCacheSnapshot::InitFileNames() {
    SetFileNames(AppFolders ? AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("snapshot.json"))
                            : QString());
}

TSnapshotLogon TCacheSnapshot::Logon() const { return logon_ ? *logon_ : SnapshotLogonOfUser(); }

QString TCacheSnapshot::BoardsText(const QStringList& boards) {
    QStringList sorted = boards;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        const int c = CompareTextCI(a, b);
        return c != 0 ? c < 0 : a < b;  // one order whatever order the boards came in
    });
    return sorted.join(QLatin1Char(','));
}

QString TCacheSnapshot::Header(const TSnapshotLogon& logon) {
    const std::string object = HeaderJson(logon).dump();
    return FromStd(object.substr(1, object.size() - 2));
}

bool TCacheSnapshot::CheckVersionData() {
    try {
        InitFileNames();
        if (FileName().isEmpty() || !QFile::exists(FileName())) return false;
        QFile file(FileName());
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(Format(QStringLiteral("Can not read file \"%s\"."), {FileName()}));
        const QByteArray head = file.read(HeaderWindow);
        return head.contains(Header(Logon()).toUtf8());
    } catch (const std::exception& e) {
        LogError(QStringLiteral("CacheSnapshot.CheckVersionData"), e);
        throw;
    }
}

bool TCacheSnapshot::Reset() {
    const TSnapshotLogon logon = Logon();
    tradeDate_ = logon.TradeDate.isValid() ? QDateTime(logon.TradeDate.date(), QTime(0, 0)) : QDateTime();
    boards_ = BoardsText(logon.Boards);
    metaVersion_ = logon.MetaVersion;
    version_ = logon.Version;
    tables_->Clear();
    return true;
}

bool TCacheSnapshot::Load() {
    bodyCorrupt_ = false;
    // From here the snapshot belongs to this log-on: a save that runs after the user has logged
    // off (the last versions, a delayed save) still writes its header.
    if (!logon_) logon_ = SnapshotLogonOfUser();
    bool reading = false;
    const bool loaded = Guarded(QStringLiteral("CacheSnapshot.Load error"), [&] {
        if (FileName().isEmpty()) InitFileNames();
        if (FileName().isEmpty() || !QFile::exists(FileName())) {
            // One save, of the fresh log-on, rather than one more for the emptied registry.
            SetState(psLoading);
            Reset();
            SetState(psLoaded);
            return Save();
        }
        reading = true;
        ReadFile();
        return true;
    });
    // A file that was there and did not read is corrupt; a fresh one that did not save is not.
    if (!loaded) bodyCorrupt_ = reading;
    return loaded;
}

void TCacheSnapshot::ReadFile() {
    // Loading from the start: emptying the registry must not save over the file being read.
    SetState(psLoading);
    struct TLoaded {
        TCacheSnapshot* self;
        ~TLoaded() { self->SetState(psLoaded); }
    } loaded{this};

    tables_->Clear();
    TJson json;
    if (!LoadJson(FileName(), json) || !json.is_object()) throw FormatError(FileName());
    const QString tradeDate = JsonString(json, "TradeDate");
    const QString version = JsonString(json, "Version");
    const QString metaVersion = JsonString(json, "MetaVersion");
    const QString boards = JsonString(json, "Boards");
    if (tradeDate.isEmpty() || version.isEmpty() || metaVersion.isEmpty() || boards.isEmpty() ||
        !json.contains("Tables") || !json["Tables"].is_array()) {
        throw FormatError(FileName());
    }
    const QDateTime parsedDate = ParseTradeDate(tradeDate);
    if (!parsedDate.isValid()) throw FormatError(FileName());
    tradeDate_ = parsedDate;
    version_ = version;
    metaVersion_ = metaVersion;
    boards_ = boards;

    for (const TJson& table : json["Tables"]) {
        // Anything this program would not have written means the registry is not to be trusted.
        if (!table.is_object()) throw FormatError(FileName());
        const auto name = table.find("Name");
        const auto params = table.find("Params");
        const auto alias = table.find("Alias");
        const auto ver = table.find("Version");
        if (name == table.end() || !name->is_string() || params == table.end() || !params->is_string() ||
            alias == table.end() || !alias->is_string() || ver == table.end() || !ver->is_number_integer() ||
            (ver->is_number_unsigned() && ver->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))) {
            throw FormatError(FileName());
        }
        const QString tableName = FromStd(name->get<std::string>());
        const QString tableParams = FromStd(params->get<std::string>());
        if (tables_->FindTable(tableName, tableParams)) throw FormatError(FileName());
        tables_->Register(tableName, tableParams, FromStd(alias->get<std::string>()))->SetVersion(ver->get<int64_t>());
    }
}

bool TCacheSnapshot::Save() {
    QString error;
    {
        std::lock_guard<std::mutex> guard(lock_);
        try {
            if (FileName().isEmpty()) InitFileNames();
            if (FileName().isEmpty()) return false;
            versionsDirty_ = false;
            const QByteArray text = SaveText();
            if (text.isEmpty()) {
                // Nobody's header: a file that the next log-on would throw away, cache and all.
                Log(QStringLiteral("CacheSnapshot: the snapshot belongs to no log-on; it is not written."), llWarning);
                return false;
            }
            if (writer_) writer_->Flush();  // an older text must not land after this one
            WriteFileAtomic(FileName(), text);
            return true;
        } catch (const std::exception& e) {
            LogError(QStringLiteral("CacheSnapshot.Save error"), e);
            error = ExceptionMessage(e);
        }
    }
    // Shown outside the lock: the error box runs events, and they may save again.
    ShowError(error);
    return false;
}
