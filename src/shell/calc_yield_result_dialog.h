#pragma once

// The yields the server gave for a packet's entries, one row each; picking a row names the
// entry to show in the packet.

#include "net/calc_yield_client.h"
#include "views/forms/basic_form.h"

class QPushButton;
class QTableView;

class TdlgCalcYieldResult : public TfrmBasic {
    Q_OBJECT
public:
    // The items with their yields, in the packet's order.
    explicit TdlgCalcYieldResult(const TYieldList& items, QWidget* parent = nullptr);

    void Translate(bool translated) override;
    // Shows it modally where it was last: the Idx of the picked item, or -1 when closed.
    int Execute();
    // The Idx of the picked item, -1 until one is picked.
    int Picked() const { return picked_; }

    QTableView* Grid() const { return grid_; }

private:
    void Pick();
    void UpdateButtons();

    TYieldList items_;
    QTableView* grid_;
    QPushButton* btnSelect_;
    QPushButton* btnClose_;
    int picked_ = -1;
};
