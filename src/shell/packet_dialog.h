#pragma once

// The packet dialog ("Enter Packet"): the five packets of the user on five tabs, each a grid of
// its records with check boxes, and the commands that build, load, save and enter them. It works
// on its own packet model: "packet.json" is read when it opens and written when it closes.

#include "views/forms/basic_form.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBar;
class TPacket;
class TPacketGridModel;
class TPacketModel;

// Whether the user may enter the kind of transaction a right names (ORD, NEG, QUO, RQUO, TRF).
using TPacketRights = std::function<bool(const QString& right)>;

class TdlgPacket : public TfrmBasic {
    Q_OBJECT
public:
    TdlgPacket(TPacketRights rights, QWidget* parent = nullptr);
    ~TdlgPacket() override;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;

    // The tab of a kind (1 to 5); 0 leaves the one shown. A tab the user has no right to is
    // passed for the first one allowed.
    void ShowKind(int kind);
    // The packet of the tab shown; null when the user has no right to it.
    TPacket* Current() const;
    TPacketModel& Model() const { return *model_; }
    QTabWidget* Tabs() const { return tabs_; }
    // The grid of a kind (1 to 5).
    QTableView* Grid(int kind) const;
    TPacketGridModel* GridModel(int kind) const;
    // The commands by name: acAdd, acEdit, acDelete, acClear, acLoad, acSave, acEnterWholePacket,
    // acEnterSelectedOrders, acCalcYield, acMarkEntered, acMarkNotEntered.
    QAction* Action(const char* name) const;
    // Appends a ".pkt" or ".csv" file to the packet shown, read off the main thread under a
    // progress window (acLoad after the file dialog).
    void Load(const QString& file);

private:
    void BuildGrid(int index);
    void TabChanged(int index);
    void RefreshGrids();
    void UpdateActions();
    // The grid's focus into the packet; the packet's focus into the grid.
    void FocusChanged(int kind, int row);
    void ShowFocus(int kind);
    void EditRow(int row);
    void LoadFile();
    void SaveFile();
    // The lines a mark applies to: the checked ones, or the focused one when none is checked,
    // whose answer never came.
    std::vector<int> UnknownTargets() const;
    void Mark(bool entered);
    // The yields of the entries asked of the server; the one the user picks is shown.
    void CalcYield();
    // On the bar above the grids unless told otherwise.
    QAction* MakeAction(const char* name, void (TdlgPacket::*handler)(), bool onBar = true);

    TPacketRights rights_;
    std::unique_ptr<TPacketModel> model_;
    QToolBar* bar_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPushButton* close_ = nullptr;
    std::vector<QTableView*> grids_;
    std::vector<TPacketGridModel*> models_;
    std::vector<QAction*> actions_;
    bool syncing_ = false;  // the grids follow the packets: their own moves are not told back
};

// Shows the packet dialog on the tab of the kind (0: the first), its rights from the main
// window's context; true when it closed with OK.
bool ShowPacketDialog(int kind, QWidget* parent);
