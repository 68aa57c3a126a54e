#pragma once

// The board selection's model: the active markets and their active boards as the server lists
// them, the user's choice among them, and handing that choice to the server and the profile.

#include "core/dobject.h"
#include "core/publisher.h"
#include "core/translator.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TSelectBoardsModel;

// The dialog's own markets and boards; the reference data has a board class of the same name.
namespace BoardSelection {

class TBoard {
public:
    TBoard(const QString& code, const QString& name, const QString& marketCode)
        : Code(code), Name(name), MarketCode(marketCode) {}
    QString Code;
    QString Name;
    QString MarketCode;
    bool Selected = false;
};

// Boards in the order the server listed them.
class TBoardList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TBoard* At(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TBoard* Add(const QString& code, const QString& name, const QString& marketCode);
    // The codes of the selected boards joined with ","; empty when none.
    QString SelectedCodes() const;
    // Exact, case-sensitive; the first match or null.
    TBoard* FindByCode(const QString& code) const;
    int SelectedCount() const;
    void ClearSelection();

private:
    std::vector<std::unique_ptr<TBoard>> items_;
};

class TMarket {
public:
    TMarket(const QString& code, const QString& name) : Code(code), Name(name) {}
    TBoardList& Boards() { return boards_; }
    const TBoardList& Boards() const { return boards_; }
    QString Code;  // trimmed, upper case
    QString Name;

private:
    TBoardList boards_;
};

// Markets in the order the server listed them.
class TMarketList {
public:
    explicit TMarketList(TSelectBoardsModel* model) : model_(model) {}
    TSelectBoardsModel* Model() const { return model_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TMarket* At(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    void Clear() { items_.clear(); }
    // A market with the code trimmed and in upper case.
    TMarket* Add(const QString& code, const QString& name);
    // Exact comparison with the stored code.
    TMarket* FindByCode(const QString& code) const;
    // The first board of that code in any market, markets in order.
    TBoard* FindBoard(const QString& code) const;
    // The markets' non-empty selections, in market order, joined with ",".
    QString SelectedCodes() const;
    // Every board's code, markets in order.
    QStringList BoardCodes() const;
    int BoardCount() const;
    int SelectedCount() const;
    void ClearSelection();
    // Tells the model's views that the selection changed.
    void Changed();

private:
    TSelectBoardsModel* model_;
    std::vector<std::unique_ptr<TMarket>> items_;
};

}  // namespace BoardSelection

class TSelectBoardsStrConsts : public TBaseStrConsts {
public:
    using TBaseStrConsts::TBaseStrConsts;
    void Load() override;
    QString SummaryCaption;     // "Boards selected: %d of %d"
    QString ChooseMarketsHint;  // the board list's only row while no market is chosen
};

class TSelectBoardsModel : public TDObject {
public:
    using TBoard = BoardSelection::TBoard;
    using TBoardList = BoardSelection::TBoardList;
    using TMarket = BoardSelection::TMarket;
    using TMarketList = BoardSelection::TMarketList;

    // Publisher event, parameter 0.
    enum : int32_t { evSelectionChanged = 1 };

    TSelectBoardsModel() : markets_(this) {}

    TDPublisher& Publisher() { return publisher_; }
    TMarketList& Markets() { return markets_; }
    const TMarketList& Markets() const { return markets_; }

    // Markets and boards from the server, the user's last boards preselected. False when a
    // request failed (the session client has shown why) or a record could not be read.
    bool LoadData();
    // Sends the selection; when the server takes it, it becomes the user's.
    bool ApplySelection();
    // Tells every subscriber of the chain (the user profile saves itself).
    void SetSelection();
    // Selects every board offered.
    void SelectAll();
    // The dialog without a window: loads, selects the given codes (every board offered when none is
    // given), applies the selection and tells the subscribers. A code the selection does not offer
    // is refused, as the dialog would not let it be picked. True when the server took the selection.
    bool Choose(const QStringList& codes);
    // "Boards selected: %d of %d" with the counts.
    QString Summary(const TSelectBoardsStrConsts& texts) const;

private:
    // False when the request failed; raises on a record that cannot be read.
    bool LoadTable(const QString& table);
    void AddMarket(const QStringList& fields, bool latin);
    void AddBoard(const QStringList& fields, bool latin);

    TDPublisher publisher_;
    TMarketList markets_;
};
