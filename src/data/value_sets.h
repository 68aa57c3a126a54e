#pragma once

// The user's per-board narrowing of the values offered in order entry ("data sets"): for each
// kind of value and each board, a list of allowed values and a preset, kept in "datasets.json".

#include "core/json_fwd.h"
#include "core/persisted.h"
#include "core/publisher.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

enum TValueSetKind : uint8_t { vsSecs = 0, vsFirms = 1, vsSettleCodes = 2, vsTrdAccs = 3, vsClientCodes = 4 };
constexpr int ValueSetKindCount = 5;

// The kind's name in the file ("Secs" ...), or empty for a number that is not a kind.
QString ValueSetKindId(int kind);
// The kind named in the file, or -1.
int ValueSetKindOfId(const QString& id);
// The kind's caption as the user sees it.
QString ValueSetKindCaption(int kind);
// The column a kind's values restrict ("SECCODE" ...).
QString ValueSetKindColumn(int kind);

// Values plus an "all" flag: a list with the flag set restricts nothing.
class TVSIDs {
public:
    bool All() const { return all_; }
    // Setting the flag empties the list.
    void SetAll(bool all);
    // Adding a value clears the flag.
    void Add(const QString& value);
    void Remove(const QString& value);
    // An empty list that is not "all" (what "Remove All" leaves).
    void Clear();
    bool Contains(const QString& value) const { return values_.contains(value); }
    const QStringList& Values() const { return values_; }
    bool operator==(const TVSIDs& other) const = default;

private:
    QStringList values_;
    bool all_ = true;
};

// One board's list for one kind.
struct TVSList {
    QString Board;
    bool Exclude = true;
    TVSIDs IDs;
    // True when the list narrows anything.
    bool Restricts() const { return !IDs.All() && !IDs.Values().isEmpty(); }
};

// One board's preset for one kind.
struct TVSDefault {
    QString Board;
    QString Value;
};

// Everything kept for one kind. Boards are compared exactly.
class TVSSet {
public:
    enum : uint8_t { voLists = 1, voFile = 2, voDefault = 4 };

    explicit TVSSet(uint8_t kind = 0, uint8_t options = voLists | voDefault) : kind_(kind), options_(options) {}
    uint8_t Kind() const { return kind_; }
    uint8_t Options() const { return options_; }

    // Null when the board has none and none was asked for.
    TVSList* FindList(const QString& board, bool create = false);
    const TVSList* FindList(const QString& board) const;
    TVSDefault* FindDefault(const QString& board, bool create = false);
    const TVSDefault* FindDefault(const QString& board) const;
    void DeleteDefault(const QString& board);
    std::vector<TVSList>& Lists() { return lists_; }
    const std::vector<TVSList>& Lists() const { return lists_; }
    std::vector<TVSDefault>& Defaults() { return defaults_; }
    const std::vector<TVSDefault>& Defaults() const { return defaults_; }

private:
    uint8_t kind_;
    uint8_t options_;
    std::vector<TVSList> lists_;
    std::vector<TVSDefault> defaults_;
};

// The values common to the boards, in the order of the first board whose list is not "all";
// "all" when every board's list is (a board without a list counts as "all").
TVSIDs CommonValueList(const TVSSet& set, const QStringList& boards);
// The preset common to the boards over their common list; empty when they disagree.
QString CommonDefaultValue(const TVSSet& set, const QStringList& boards, const TVSIDs& common);
// True when every existing list of the boards has Exclude set.
bool CommonExclude(const TVSSet& set, const QStringList& boards);
// 0 when no board has a list or a preset for the set, 2 when every board has, 1 when they differ.
int CommonKindState(const TVSSet& set, const QStringList& boards);

// A statement with "?" placeholders and the values to bind to them, in order.
struct TVSStatement {
    QString Sql;
    QStringList Params;
};

// "(SECCODE  IN (?, ?))", or with "NOT" in place of the double blank: one placeholder per value.
TVSStatement ValueSetCondition(int kind, const QStringList& values, bool negate = false);
// The kind's candidate values (securities of the boards for kind 0), narrowed to the listed
// values, or to everything else when negate is set; the list narrows nothing while it has no values.
TVSStatement ValueSetCandidates(int kind, const QStringList& boards, const TVSIDs& listed = TVSIDs(),
                                bool negate = false);

class TDBLookup;

// The statement with each "?" outside quotes turned into a named parameter (:VS1, :VS2 ...), for
// the cache, which binds names; the values stay in order.
QString ValueSetNamedSql(const QString& sql);

// The choice a typed default names: the one it names exactly (case ignored), else the first it
// begins; empty when none.
QString ValueSetChoiceFor(const QStringList& choices, const QString& typed);

// The kind's lookup definition ("SetSecs" ...).
QString ValueSetLookupCode(int kind);
// The statement with its table written as the cache names it; empty when the cache has no such
// table (a user whose rights do not bring it).
QString ValueSetCacheStatement(int kind, const QString& sql);
// The kind's lookup over its candidates (ValueSetCandidates), read on the cache reader with every
// board and value bound; strict and unsorted. Without the table in the cache it stays empty.
std::unique_ptr<TDBLookup> OpenValueSetLookup(int kind, const QStringList& boards, const TVSIDs& listed = TVSIDs(),
                                              bool negate = false);
// The key values of the lookup's rows, in order.
QStringList LookupKeys(TDBLookup& lookup);

struct TVSBoard {
    QString Code;
    QString Name;
    bool Selected = false;
};

class TValueSetsManager : public TPersistedObject {
public:
    enum : int32_t { EventChanged = 500 };

    TValueSetsManager();
    ~TValueSetsManager() override;

    void InitFileNames() override;
    // Creates the five sets and the boards (from the classifier unless given), then loads the file.
    bool Init() override;
    void InitBoards(const std::vector<TVSBoard>& boards);
    bool Load() override;
    bool Save() override;
    // Empties the sets and the boards.
    void Unload();

    // The file's content and back; a damaged part is skipped and counted in problems.
    TJson ToJson() const;
    void FromJson(const TJson& json, int* problems = nullptr);

    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    TVSSet* Set(int kind);
    const TVSSet* Set(int kind) const;
    // Raises when the kind's set is missing.
    TVSSet& SetOf(int kind);
    std::vector<TVSBoard>& Boards() { return boards_; }
    TDPublisher& Publisher() { return publisher_; }

    // The board's preset for the kind; empty when not active or none.
    QString DefaultValue(int kind, const QString& board) const;
    // The values the board's list allows for the kind; empty when nothing is narrowed (not active,
    // no list, "all" or an empty list).
    QStringList ConditionValues(int kind, const QString& board) const;
    // A filter to append to a query, "AND (SECCODE  IN (?, ?))", with one placeholder per value of
    // ConditionValues, which the caller binds in order; empty when nothing is narrowed. Values are
    // never written into the statement: they come from a file the user can edit.
    QString Condition(int kind, const QString& board) const;
    bool IsSettleCodeAllowed(const QString& board, const QString& settleCode) const;
    // Some kind has a non-empty preset for the board.
    bool BoardHasDefault(const QString& board) const;

    // The editor's current selection.
    QStringList SelectedBoards() const;
    int CurrentKind() const { return kind_; }
    void SetKind(int kind);
    const TVSIDs& CommonList() const { return commonList_; }
    const QString& CommonDefault() const { return commonDefault_; }
    bool CommonExcludeFlag() const { return commonExclude_; }
    // Takes the boards marked selected, recomputes, tells the subscribers.
    void RefreshSelection();
    void Recompute();
    // The edited list, Exclude and preset become those of every selected board for the current kind.
    void Commit(const TVSIDs& list, bool exclude, const QString& defaultValue);
    void Clear();
    void ClearForBoard();
    void ClearAll();
    void DeleteDefault();
    // Stores the preset of the current kind for every selected board.
    void SetDefault(const QString& value);
    int KindState(int kind) const;

private:
    void Notify();

    TDPublisher publisher_;
    std::vector<std::unique_ptr<TVSSet>> sets_;
    std::vector<TVSBoard> boards_;
    bool active_ = false;
    int kind_ = 0;
    QStringList selected_;
    TVSIDs commonList_;
    QString commonDefault_;
    bool commonExclude_ = true;
};

// The main model's instance; null when there is none (nothing is narrowed then).
extern TValueSetsManager* ValueSets;
