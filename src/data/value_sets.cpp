/*
 * Keeps the user's per-board narrowing of order-entry values, one set per kind, and turns it into
 * SQL, lookups and editor state. The kKinds table maps each kind to its file id, lookup code,
 * cache table, caption, column and candidate query. The free functions build bound "?" conditions,
 * rename the placeholders to ":VSn" names and open a lookup on the cache table. The Common*
 * helpers merge what several selected boards share. TValueSetsManager owns the sets, the boards
 * and the editor selection, and it reads and writes them as JSON. Its order-entry queries answer
 * only while active_ is set, and each editor change ends with Recompute and then Notify.
 */
#include "data/value_sets.h"

#include "cache/cache_snapshot.h"
#include "core/app_folders.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "data/db_lookup.h"
#include "data/lookup_manager.h"
#include "meta/sql_names.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

TValueSetsManager* ValueSets = nullptr;

namespace {

// One row per kind: the id written in the file, the lookup code, the cache table, the translator
// key with its fallback caption, the restricted column and the query listing the candidate values.
struct TKindInfo {
    const char* Id;
    const char* Lookup;
    const char* Table;
    const char* CaptionKey;
    const char* Caption;
    const char* Column;
    const char* Candidates;
};

// Indexed directly by kind, so the row order must follow TValueSetKind (vsSecs = 0 ...
// vsClientCodes = 4). The Secs query keeps a %1 for the boards, which ValueSetCandidates fills in.
// Only the Secs and TrdAccs queries already carry a WHERE.
const TKindInfo kKinds[ValueSetKindCount] = {
    {"Secs", "SetSecs", "SECURITIES", "ValueSetSecs", "Security", "SECCODE",
     "SELECT DISTINCT SECCODE FROM SECURITIES WHERE (SECBOARD IN (%1))"},
    {"Firms", "SetFirms", "FIRMS", "ValueSetFirms", "Counterparty", "FIRMID", "SELECT DISTINCT FIRMID FROM FIRMS"},
    {"SettleCodes", "SetSettleCodes", "SETTLECODES", "ValueSetSettleCodes", "SettleCode", "SETTLECODE",
     "SELECT DISTINCT SETTLECODE FROM SETTLECODES"},
    {"TrdAccs", "SetTrdAccs", "TRDACC", "ValueSetTrdAccs", "Account", "TRDACCID",
     "SELECT DISTINCT TRDACCID FROM TRDACC WHERE (TRDACCID != 'EXT')"},
    {"ClientCodes", "SetClientCodes", "CLIENTCODES", "ValueSetClients", "Client", "DETAILS",
     "SELECT DISTINCT DETAILS FROM CLIENTCODES"},
};

// Every lookup into kKinds is guarded by this check, so an out-of-range kind gives an empty result
// or an exception rather than a read past the table.
bool ValidKind(int kind) { return kind >= 0 && kind < ValueSetKindCount; }

// A count of 3 gives "?, ?, ?" and a count of 0 gives an empty string.
QString Placeholders(qsizetype count) {
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

}  // namespace

QString ValueSetKindId(int kind) { return ValidKind(kind) ? QString::fromLatin1(kKinds[kind].Id) : QString(); }

// Exact, case-sensitive match. The -1 for an unknown id makes Set() return null, so FromJson skips
// that dataset.
int ValueSetKindOfId(const QString& id) {
    for (int kind = 0; kind < ValueSetKindCount; ++kind)
        if (id == QLatin1String(kKinds[kind].Id)) return kind;
    return -1;
}

QString ValueSetKindCaption(int kind) {
    if (!ValidKind(kind)) return QString();
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(kKinds[kind].CaptionKey),
                   QString::fromLatin1(kKinds[kind].Caption));
}

QString ValueSetKindColumn(int kind) { return ValidKind(kind) ? QString::fromLatin1(kKinds[kind].Column) : QString(); }

// SetAll(false) keeps any values already present; on an "all" list it leaves an empty list that is
// not "all".
void TVSIDs::SetAll(bool all) {
    all_ = all;
    if (all) values_.clear();
}

// Duplicates are ignored and insertion order is kept, and CommonValueList's result follows that
// order.
void TVSIDs::Add(const QString& value) {
    all_ = false;
    if (!values_.contains(value)) values_.append(value);
}

// The "all" flag is left alone: removing the last value leaves an empty, non-"all" list, which
// Restricts() treats as narrowing nothing.
void TVSIDs::Remove(const QString& value) { values_.removeAll(value); }

void TVSIDs::Clear() {
    values_.clear();
    all_ = false;
}

// A created list starts with Exclude set and IDs "all", so it narrows nothing until values are
// added. The returned pointer points into the vector and is good only until another list is
// created.
TVSList* TVSSet::FindList(const QString& board, bool create) {
    for (TVSList& list : lists_)
        if (list.Board == board) return &list;
    if (!create) return nullptr;
    lists_.push_back(TVSList{board, true, TVSIDs()});
    return &lists_.back();
}

// Reuses the non-const search with create false, so the set is never changed.
const TVSList* TVSSet::FindList(const QString& board) const {
    return const_cast<TVSSet*>(this)->FindList(board, false);
}

// A created preset has an empty Value, which ToJson does not write.
TVSDefault* TVSSet::FindDefault(const QString& board, bool create) {
    for (TVSDefault& item : defaults_)
        if (item.Board == board) return &item;
    if (!create) return nullptr;
    defaults_.push_back(TVSDefault{board, QString()});
    return &defaults_.back();
}

const TVSDefault* TVSSet::FindDefault(const QString& board) const {
    return const_cast<TVSSet*>(this)->FindDefault(board, false);
}

// Removes the board's preset entry, if there is one.
void TVSSet::DeleteDefault(const QString& board) {
    std::erase_if(defaults_, [&](const TVSDefault& item) { return item.Board == board; });
}

// For example, vsFirms with {"A","B"} gives "(FIRMID  IN (?, ?))" with Params {"A","B"}; negate
// gives "(FIRMID NOT IN (?, ?))". Both callers here pass only non-empty lists.
TVSStatement ValueSetCondition(int kind, const QStringList& values, bool negate) {
    if (!ValidKind(kind)) throw Exception(QStringLiteral("set not found"));
    // Values come from a file the user can edit: they are bound, never written into the text.
    return {QStringLiteral("(%1 %2 IN (%3))")
                .arg(ValueSetKindColumn(kind), negate ? QStringLiteral("NOT") : QString(), Placeholders(values.size())),
            values};
}

// Params follow the placeholder order, boards first. Secs, boards {"B1","B2"} and listed {"X"}
// give "... WHERE (SECBOARD IN (?, ?)) AND (SECCODE  IN (?))" with Params {"B1","B2","X"}.
TVSStatement ValueSetCandidates(int kind, const QStringList& boards, const TVSIDs& listed, bool negate) {
    if (!ValidKind(kind)) throw Exception(QStringLiteral("set not found"));
    TVSStatement statement{QString::fromLatin1(kKinds[kind].Candidates), {}};
    if (kind == vsSecs) {
        // No board selected: a list that matches nothing rather than the invalid "IN ()".
        statement.Sql = statement.Sql.arg(boards.isEmpty() ? QStringLiteral("NULL") : Placeholders(boards.size()));
        statement.Params = boards;
    }
    // The same test as TVSList::Restricts: an "all" list or an empty one adds no condition.
    if (!listed.All() && !listed.Values().isEmpty()) {
        const TVSStatement condition = ValueSetCondition(kind, listed.Values(), negate);
        // Appends with AND where the candidate query already has a WHERE (Secs, TrdAccs), and
        // starts one otherwise.
        statement.Sql += kind == vsSecs || kind == vsTrdAccs ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        statement.Sql += condition.Sql;
        statement.Params += condition.Params;
    }
    return statement;
}

// Copies character by character and tracks whether it is inside single- or double-quoted text,
// where "?" is kept. "A = ? AND B = '?' AND C IN (?)" becomes "A = :VS1 AND B = '?' AND C IN
// (:VS2)". Numbering starts at 1, as the binding in OpenValueSetLookup expects.
QString ValueSetNamedSql(const QString& sql) {
    QString result;
    result.reserve(sql.size() + 16);
    QChar quote;
    int count = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            result += QStringLiteral(":VS") + QString::number(++count);
            continue;
        }
        result += c;
    }
    return result;
}

// Among exact matches that differ only by case, the last one wins because the loop does not stop.
// Choices {"ABC","abd"} with "ab" give "ABC". An empty typed text gives the first choice, since
// every value starts with it.
QString ValueSetChoiceFor(const QStringList& choices, const QString& typed) {
    QString found;
    for (const QString& value : choices)
        if (value.compare(typed, Qt::CaseInsensitive) == 0) found = value;
    if (!found.isEmpty()) return found;
    for (const QString& value : choices)
        if (value.startsWith(typed, Qt::CaseInsensitive)) return value;
    return QString();
}

QString ValueSetLookupCode(int kind) { return ValidKind(kind) ? QString::fromLatin1(kKinds[kind].Lookup) : QString(); }

// Replaces every whole-word "FROM <table>" with the cache's alias, after CheckSqlName has been run
// on that alias. The word boundary leaves a longer table name such as SECURITIES_X untouched.
QString ValueSetCacheStatement(int kind, const QString& sql) {
    if (!ValidKind(kind)) throw Exception(QStringLiteral("set not found"));
    const QString table = QString::fromLatin1(kKinds[kind].Table);
    const TCacheTableItem* item = CacheSnapshot ? CacheSnapshot->Tables().FindTable(table, QString()) : nullptr;
    if (!item || item->Alias().isEmpty()) return QString();
    CheckSqlName(item->Alias());
    QString result = sql;
    result.replace(QRegularExpression(QStringLiteral("\\bFROM %1\\b").arg(table)),
                   QStringLiteral("FROM ") + WrittenName(item->Alias()));
    return result;
}

// The statement is built first, so an invalid kind throws before any lookup is made. Strict and
// Sortable are set on both the managed and the fallback lookup.
std::unique_ptr<TDBLookup> OpenValueSetLookup(int kind, const QStringList& boards, const TVSIDs& listed, bool negate) {
    const TVSStatement statement = ValueSetCandidates(kind, boards, listed, negate);
    std::unique_ptr<TDBLookup> lookup =
        LookupManager ? LookupManager->CreateLookup<TDBLookup>(ValueSetLookupCode(kind)) : nullptr;
    if (!lookup) {
        // A user's own definitions without this one: the bare column does.
        TLookupItem item;
        item.Code = ValueSetLookupCode(kind);
        item.TableName = QString::fromLatin1(kKinds[kind].Table);
        item.KeyColumn = item.CaptionColumn = ValueSetKindColumn(kind);
        TColumnItem column;
        column.FieldName = item.KeyColumn;
        item.Columns.push_back(column);
        lookup = std::make_unique<TDBLookup>();
        lookup->Assign(item);
    }
    lookup->Strict = true;
    lookup->Sortable = false;
    // When the cache lacks the table, the lookup is returned with no SQL set and not opened.
    const QString sql = ValueSetCacheStatement(kind, statement.Sql);
    if (sql.isEmpty()) {
        Log(QStringLiteral("ValueSets: the cache has no table for ") + ValueSetKindId(kind), llWarning);
        return lookup;
    }
    lookup->SetSQL(ValueSetNamedSql(sql));
    // Index i binds ":VS(i+1)", matching the numbering of ValueSetNamedSql for the same
    // placeholders in the same order.
    for (int i = 0; i < statement.Params.size(); ++i)
        lookup->SetParam(QStringLiteral("VS") + QString::number(i + 1), statement.Params[i]);
    lookup->Open();
    return lookup;
}

// Rows are numbered from 1. MoveTo leaves the lookup on its last row, and each key is trimmed. A
// lookup without a key column gives an empty list.
QStringList LookupKeys(TDBLookup& lookup) {
    QStringList keys;
    const TColumnItem* key = lookup.Key();
    if (!key) return keys;
    for (int row = 1; row <= lookup.RecordCount(); ++row) {
        lookup.MoveTo(row);
        keys << lookup.ValueText(key->FieldName).trimmed();
    }
    return keys;
}

// Boards without a list, or with an "all" list, are left out. Selected lists B1 {A,B,C}, B2 {C,A}
// and B3 without a list give {A,C}, in B1's order.
TVSIDs CommonValueList(const TVSSet& set, const QStringList& boards) {
    TVSIDs common;
    std::vector<const TVSList*> narrowed;
    for (const QString& board : boards) {
        const TVSList* list = set.FindList(board);
        if (list && !list->IDs.All()) narrowed.push_back(list);
    }
    if (narrowed.empty()) return common;
    for (const QString& value : narrowed.front()->IDs.Values()) {
        const bool everywhere = std::all_of(narrowed.begin() + 1, narrowed.end(),
                                            [&](const TVSList* list) { return list->IDs.Contains(value); });
        if (everywhere) common.Add(value);
    }
    return common;
}

// Boards are taken in order. With common {A,C}, B1's preset "Z" is not in the list and is skipped,
// then B2's "A" is taken, so the result is "A". Once a result is set, any later board with a
// different preset, or none, clears it and ends the loop.
QString CommonDefaultValue(const TVSSet& set, const QStringList& boards, const TVSIDs& common) {
    QString result;
    for (const QString& board : boards) {
        const TVSDefault* item = set.FindDefault(board);
        const QString value = item ? item->Value : QString();
        if (result.isEmpty() && common.Contains(value)) {
            result = value;
        } else if (!value.isEmpty() && common.All() && (result.isEmpty() || result == value)) {
            // Over unrestricted lists a preset is common only while no board disagrees.
            result = value;
        } else if (!result.isEmpty() && result != value) {
            result.clear();
            break;
        }
    }
    return result;
}

// Boards without a list are not consulted, so no boards or no lists gives true.
bool CommonExclude(const TVSSet& set, const QStringList& boards) {
    for (const QString& board : boards) {
        const TVSList* list = set.FindList(board);
        if (list && !list->Exclude) return false;
    }
    return true;
}

// A board counts 2 when it has a non-empty preset or a list that is not "all", even an empty one,
// and 0 otherwise. With no boards the result is 0.
int CommonKindState(const TVSSet& set, const QStringList& boards) {
    int state = -1;
    for (const QString& board : boards) {
        const TVSDefault* item = set.FindDefault(board);
        const TVSList* list = set.FindList(board);
        const int count = (item && !item->Value.isEmpty()) || (list && !list->IDs.All()) ? 2 : 0;
        if (state < 0)
            state = count;
        else if (state != count)
            return 1;
    }
    return state < 0 ? 0 : state;
}

TValueSetsManager::TValueSetsManager() = default;

TValueSetsManager::~TValueSetsManager() { SetState(psDestroying); }

// Puts "datasets.json" in the user's roaming folder. Without AppFolders the name stays empty, and
// Load then reads nothing.
void TValueSetsManager::InitFileNames() {
    if (AppFolders) SetFileNames(AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("datasets.json")));
}

void TValueSetsManager::InitBoards(const std::vector<TVSBoard>& boards) { boards_ = boards; }

// The sets are recreated empty before the base Init runs, because FromJson drops datasets whose
// kind has no set. Boards come from the classifier only when InitBoards gave none. Recompute then
// brings the common values in line with what was loaded.
bool TValueSetsManager::Init() {
    sets_.clear();
    for (int kind = 0; kind < ValueSetKindCount; ++kind)
        sets_.push_back(std::make_unique<TVSSet>(static_cast<uint8_t>(kind), TVSSet::voLists | TVSSet::voDefault));
    if (boards_.empty() && Classifier) {
        const TBoards& boards = Classifier->Boards();
        for (int i = 0; i < boards.Count(); ++i)
            boards_.push_back(TVSBoard{boards.At(i)->Code(), boards.At(i)->DisplayName(), false});
    }
    const bool loaded = TPersistedObject::Init();
    Recompute();
    return loaded;
}

// The set objects survive with their contents emptied; active_ and kind_ are kept.
void TValueSetsManager::Unload() {
    for (auto& set : sets_) {
        set->Lists().clear();
        set->Defaults().clear();
    }
    boards_.clear();
    selected_.clear();
    commonList_ = TVSIDs();
    commonDefault_.clear();
    commonExclude_ = true;
}

// Each list is written with its board, Exclude and values, and the "all" flag is not written.
// Presets with an empty board or value are left out.
TJson TValueSetsManager::ToJson() const {
    TJson datasets = TJson::array();
    for (const auto& set : sets_) {
        TJson lists = TJson::array();
        for (const TVSList& list : set->Lists()) {
            TJson ids = TJson::array();
            for (const QString& value : list.IDs.Values()) ids.push_back(TJson{{"Id", ToStd(value)}});
            lists.push_back(TJson{{"Board", ToStd(list.Board)}, {"Exclude", list.Exclude}, {"Ids", ids}});
        }
        TJson defaults = TJson::array();
        for (const TVSDefault& item : set->Defaults())
            if (!item.Board.isEmpty() && !item.Value.isEmpty())
                defaults.push_back(TJson{{"Board", ToStd(item.Board)}, {"Id", ToStd(item.Value)}});
        datasets.push_back(TJson{{"Id", ToStd(ValueSetKindId(set->Kind()))}, {"Lists", lists}, {"Defaults", defaults}});
    }
    TJson json = TJson::object();
    json["Datasets"] = datasets;
    json["Active"] = active_;
    return json;
}

// Damaged parts are counted and skipped, and whatever can be read is kept. An unknown kind id is
// skipped without counting. The count is added to *problems, not assigned.
void TValueSetsManager::FromJson(const TJson& json, int* problems) {
    int bad = 0;
    auto isText = [](const TJson& item, const char* name) {
        auto it = item.find(name);
        return it != item.end() && it->is_string();
    };
    if (!json.is_object()) {
        ++bad;
    } else {
        auto active = json.find("Active");
        if (active != json.end() && active->is_boolean())
            active_ = active->get<bool>();
        else if (active != json.end())
            ++bad;
        auto datasets = json.find("Datasets");
        if (datasets != json.end() && !datasets->is_array()) ++bad;
        if (datasets != json.end() && datasets->is_array()) {
            for (const TJson& element : *datasets) {
                if (!element.is_object() || !isText(element, "Id")) {
                    ++bad;
                    continue;
                }
                TVSSet* set = Set(ValueSetKindOfId(JsonString(element, "Id")));
                if (!set) continue;
                if (auto lists = element.find("Lists"); lists != element.end()) {
                    if (!lists->is_array()) ++bad;
                    for (const TJson& item : lists->is_array() ? *lists : TJson::array()) {
                        if (!item.is_object() || !isText(item, "Board")) {
                            ++bad;
                            continue;
                        }
                        TVSList* list = set->FindList(JsonString(item, "Board"), true);
                        // Exclude is accepted as a boolean or as a number, where any non-zero
                        // value means true.
                        if (auto exclude = item.find("Exclude"); exclude != item.end()) {
                            if (exclude->is_boolean())
                                list->Exclude = exclude->get<bool>();
                            else if (exclude->is_number())
                                list->Exclude = exclude->get<double>() != 0;
                            else
                                ++bad;
                        }
                        auto ids = item.find("Ids");
                        // A list entry without "Ids" keeps its IDs, which are "all" on a freshly
                        // created list.
                        if (ids == item.end()) continue;
                        if (!ids->is_array()) {
                            ++bad;
                            continue;
                        }
                        // The list is reset to "all" before its values are added, so an empty
                        // array leaves it "all".
                        list->IDs.SetAll(true);
                        for (const TJson& id : *ids) {
                            if (id.is_object() && isText(id, "Id"))
                                list->IDs.Add(JsonString(id, "Id"));
                            else
                                ++bad;
                        }
                    }
                }
                if (auto defaults = element.find("Defaults"); defaults != element.end()) {
                    if (!defaults->is_array()) ++bad;
                    for (const TJson& item : defaults->is_array() ? *defaults : TJson::array()) {
                        if (!item.is_object() || !isText(item, "Board") || !isText(item, "Id")) {
                            ++bad;
                            continue;
                        }
                        set->FindDefault(JsonString(item, "Board"), true)->Value = JsonString(item, "Id");
                    }
                }
            }
        }
    }
    if (problems) *problems += bad;
}

// A missing file is no error and leaves the current contents untouched, since the return comes
// before the clearing.
bool TValueSetsManager::Load() {
    if (FileName().isEmpty()) InitFileNames();
    if (FileName().isEmpty() || !QFile::exists(FileName())) return true;
    // A reload after the editor saved must drop what the editor deleted, not merge into it.
    for (auto& set : sets_) {
        set->Lists().clear();
        set->Defaults().clear();
    }
    SetState(psLoading);
    TJson json;
    int problems = 0;
    if (LoadJson(FileName(), json))
        FromJson(json, &problems);
    else
        problems = 1;
    SetState(psLoaded);
    if (problems == 0) return true;
    // One report for the whole file, however many parts of it were unreadable.
    const QString text =
        Format(GetText(QStringLiteral("ValueSetConsts"), QStringLiteral("DamagedFile"),
                       QStringLiteral("The data sets file \"%s\" is damaged; what could be read was loaded")),
               {FileName()});
    LogError(QStringLiteral("ValueSets.Load"), Exception(text));
    ShowError(text);
    return false;
}

bool TValueSetsManager::Save() {
    return Guarded(QStringLiteral("ValueSets.Save error"), [&] {
        if (FileName().isEmpty()) InitFileNames();
        return SaveJson(ToJson(), FileName());
    });
}

// Linear search by kind; null for -1, for an unknown number, and before Init.
TVSSet* TValueSetsManager::Set(int kind) {
    for (auto& set : sets_)
        if (set->Kind() == kind) return set.get();
    return nullptr;
}

const TVSSet* TValueSetsManager::Set(int kind) const { return const_cast<TValueSetsManager*>(this)->Set(kind); }

TVSSet& TValueSetsManager::SetOf(int kind) {
    TVSSet* set = Set(kind);
    if (!set) throw Exception(QStringLiteral("set not found"));
    return *set;
}

// While inactive, no presets are given, whatever the file holds.
QString TValueSetsManager::DefaultValue(int kind, const QString& board) const {
    const TVSSet* set = active_ ? Set(kind) : nullptr;
    const TVSDefault* item = set ? set->FindDefault(board) : nullptr;
    return item ? item->Value : QString();
}

QStringList TValueSetsManager::ConditionValues(int kind, const QString& board) const {
    const TVSSet* set = active_ ? Set(kind) : nullptr;
    const TVSList* list = set ? set->FindList(board) : nullptr;
    return list && list->Restricts() ? list->IDs.Values() : QStringList();
}

// For example, a vsFirms list {"A","B"} gives "AND (FIRMID  IN (?, ?))".
QString TValueSetsManager::Condition(int kind, const QString& board) const {
    const QStringList values = ConditionValues(kind, board);
    if (values.isEmpty()) return QString();
    return QStringLiteral("AND ") + ValueSetCondition(kind, values).Sql;
}

// Inactive allows everything, and so does a board without a list or with an "all" list. An active
// manager without a settle-code set allows nothing, and an empty non-"all" list allows nothing
// here.
bool TValueSetsManager::IsSettleCodeAllowed(const QString& board, const QString& settleCode) const {
    if (!active_) return true;
    const TVSSet* set = Set(vsSettleCodes);
    if (!set) return false;
    const TVSList* list = set->FindList(board);
    return !list || list->IDs.All() || list->IDs.Contains(settleCode);
}

// Ignores active_, unlike DefaultValue.
bool TValueSetsManager::BoardHasDefault(const QString& board) const {
    return std::any_of(sets_.begin(), sets_.end(), [&](const auto& set) {
        const TVSDefault* item = set->FindDefault(board);
        return item && !item->Value.isEmpty();
    });
}

QStringList TValueSetsManager::SelectedBoards() const { return selected_; }

// Nothing is notified when the kind is unchanged.
void TValueSetsManager::SetKind(int kind) {
    if (kind == kind_) return;
    kind_ = kind;
    Recompute();
    Notify();
}

// The selection follows the order of boards_, not the order in which boards were selected.
void TValueSetsManager::RefreshSelection() {
    selected_.clear();
    for (const TVSBoard& board : boards_)
        if (board.Selected) selected_.append(board.Code);
    Recompute();
    Notify();
}

// Sends no notification; a current kind without a set resets the common values to "all", no preset
// and Exclude set.
void TValueSetsManager::Recompute() {
    const TVSSet* set = Set(kind_);
    if (!set) {
        commonList_ = TVSIDs();
        commonDefault_.clear();
        commonExclude_ = true;
        return;
    }
    commonList_ = CommonValueList(*set, selected_);
    commonDefault_ = CommonDefaultValue(*set, selected_, commonList_);
    commonExclude_ = CommonExclude(*set, selected_);
}

// SetOf throws before any board is touched. Boards missing a list or a preset entry get one, and
// an empty default is stored as an empty entry.
void TValueSetsManager::Commit(const TVSIDs& list, bool exclude, const QString& defaultValue) {
    TVSSet& set = SetOf(kind_);
    for (const QString& board : selected_) {
        TVSList* item = set.FindList(board, true);
        item->IDs = list;
        item->Exclude = exclude;
        set.FindDefault(board, true)->Value = defaultValue;
    }
    Recompute();
    Notify();
}

// Sets only the current kind's lists of the selected boards to "all"; presets stay.
void TValueSetsManager::Clear() {
    TVSSet* set = Set(kind_);
    if (!set) throw Exception(QStringLiteral("node clear error"));
    for (const QString& board : selected_) set->FindList(board, true)->IDs.SetAll(true);
    Recompute();
    Notify();
}

// Sets every kind's lists of the selected boards to "all"; presets stay.
void TValueSetsManager::ClearForBoard() {
    for (auto& set : sets_)
        for (const QString& board : selected_) set->FindList(board, true)->IDs.SetAll(true);
    Recompute();
    Notify();
}

// Sets every list of every kind to "all", regardless of the selection; presets stay.
void TValueSetsManager::ClearAll() {
    for (auto& set : sets_)
        for (TVSList& list : set->Lists()) list.IDs.SetAll(true);
    Recompute();
    Notify();
}

void TValueSetsManager::DeleteDefault() {
    TVSSet& set = SetOf(kind_);
    for (const QString& board : selected_) set.DeleteDefault(board);
    Recompute();
    Notify();
}

// Goes through RefreshSelection, so selected_ is rebuilt from the boards' Selected flags before
// the recompute and the notification.
void TValueSetsManager::SetDefault(const QString& value) {
    TVSSet& set = SetOf(kind_);
    for (const QString& board : selected_) set.FindDefault(board, true)->Value = value;
    RefreshSelection();
}

int TValueSetsManager::KindState(int kind) const {
    const TVSSet* set = Set(kind);
    if (!set) throw Exception(QStringLiteral("set not found"));
    return CommonKindState(*set, selected_);
}

// Subscribers receive EventChanged after every editor change.
void TValueSetsManager::Notify() { publisher_.Notify(EventChanged); }
