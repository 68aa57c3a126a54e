#pragma once

// What the user has selected (sheet, window, row, column) and, from that and the user's rights,
// which of the main window's actions are shown and enabled.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class TAccessManager;
class TRole;
class TSheetItem;
class TTableWindow;

// The user's rights as the context needs them, taken at the start of work.
struct TContextRights {
    bool HasRole = false;
    bool Viewer = false;
    // The order methods of all the user's boards joined: bit n for method n.
    uint32_t OrderMethods = 0;
    std::function<bool(const QString& group)> InGroup;
    std::function<bool(const QString& action)> Allowed;
};
// The rights of a role through the access manager.
TContextRights RightsOf(const TAccessManager& access, const TRole* role, uint32_t orderMethods);

// A group action (its "items" property: the names of its items, the default first) runs the
// default when that is shown and enabled, else the first item that is; with none, the default
// (the group is then disabled). Null when the group names no item that exists.
QAction* GroupItem(const QAction& group, const std::function<QAction*(const QString&)>& find);

struct TSelectedSheet {
    TSheetItem* Sheet = nullptr;
    QString Id, Caption;
    bool HasWindows = false;
};

struct TSelectedTable {
    TTableWindow* Window = nullptr;
    QString Id, Code;
    bool HasRecords = false;
};

struct TSelectedRecord {
    int Row = -1;
    QStringList Tags;
};

class TMainContext {
public:
    // The actions the context rules, known by their object names. Actions whose "category"
    // property is one of Help, Grid, Session, Tools, View are left alone by the rights. Group
    // actions (an "items" property) follow the item they would run: its enabled and visible
    // state, text, tool tip and picture; their "current" property names that item.
    void SetActionList(const std::vector<QAction*>& actions);
    QAction* ActionByName(const QString& name) const;

    void BeginUpdate() { ++updates_; }
    // The change is handled once, when the last update ends.
    void EndUpdate();

    // The active sheet was selected.
    void SelectSheet(TSheetItem* sheet);
    // The sheet's active window was selected.
    void SelectWindow(TSheetItem* sheet);
    // The selected window's current row or column moved.
    void SelectRecord();
    // The groups' tips and pictures again from their items (after the items were renamed).
    void UpdateGroups();

    void AddTag(const QString& tag);
    bool HasTag(const QString& tag) const;

    // At the start and the end of work.
    void RebuildRights(bool working, const TContextRights& rights);
    // After every selection change.
    void UpdateActions();

    // Whether the user may enter a kind of transaction now: "ORD" orders, "NEG" negotiated deals,
    // "QUO" quotes, "RQUO" repo quotes, "TRF" asset withdrawals (false for any other name and
    // outside work).
    bool HasRight(const QString& right) const;

    // Names the rules asked for that the action list lacks (each a rule that does nothing).
    QStringList UnknownNames() const { return unknown_.values(); }

    const TSelectedSheet& Sheet() const { return sheet_; }
    const TSelectedTable& Table() const { return table_; }
    const TSelectedRecord& Record() const { return record_; }
    int Column() const { return column_; }
    // Told when a change has been handled (the main window re-reads its actions).
    std::function<void()> OnChanged;

private:
    void Changed();
    void UpdateContext();
    bool K(const char* kind) const { return table_.Code == QLatin1String(kind); }
    bool R() const { return record_.Row >= 0; }
    bool T(const char* tag) const { return HasTag(QString::fromLatin1(tag)); }
    bool M(int method) const { return method >= 0 && method < 32 && (rights_.OrderMethods >> method) & 1u; }
    bool Allowed(const QString& name) const;
    // An action a rule names; an unknown name is remembered.
    QAction* Ruled(const QString& name);
    void Show(const QString& names, bool visible, bool enabled);
    void Enable(const QString& name, bool condition);
    void EnableIfAllowed(const QString& names, bool condition);

    std::vector<QAction*> actions_;
    QHash<QString, QAction*> index_;
    QSet<QString> unknown_;
    TSelectedSheet sheet_;
    TSelectedTable table_;
    TSelectedRecord record_;
    int column_ = -1;
    int updates_ = 0;
    bool changed_ = false;
    bool working_ = false;
    TContextRights rights_;
    bool TA = false, TRF = false, ORD = false, QUO = false, RQUO = false, NEG = false, RNEG = false, REP = false,
         WDALL = false, PACKETS = false;
};
