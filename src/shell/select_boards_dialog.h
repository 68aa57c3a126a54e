#pragma once

// The board selection after each log-on: the markets the server offers on the left, the boards
// of the checked markets on the right, grouped under their market, and the count chosen.

#include "views/forms/basic_form.h"

#include <memory>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class TSelectBoardsModel;
class TSelectBoardsStrConsts;

class TdlgSelectBoards : public TfrmBasic {
    Q_OBJECT
public:
    // A board-list row's role: what the row stands for.
    enum TRowKind { rkHint = 0, rkMarket = 1, rkBoard = 2 };
    static constexpr int KindRole = Qt::UserRole;
    static constexpr int CodeRole = Qt::UserRole + 1;

    explicit TdlgSelectBoards(TSelectBoardsModel& model, QWidget* parent = nullptr);
    ~TdlgSelectBoards() override;

    void Translate(bool translated) override;
    void OnNotify(int32_t eventId, intptr_t param) override;
    // Reads the server's markets and boards with the last selection; the first show does it.
    // False when the load failed: the lists stay empty and only Cancel is left.
    bool Load();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillMarkets();
    void RebuildBoards();
    void SyncFromModel();
    void UpdateSummary();
    void AdaptHeight();
    void MarketToggled(QListWidgetItem* item);
    void BoardToggled(QListWidgetItem* item);
    void SelectAllMarkets();
    void SelectAllBoards();
    void Confirm();
    // The market codes checked in the market list, in list order.
    QStringList CheckedMarkets() const;
    // The market codes the board list shows, in list order.
    QStringList ShownMarkets() const;

    TSelectBoardsModel& model_;
    std::unique_ptr<TSelectBoardsStrConsts> texts_;
    QLabel* marketsCaption_;
    QListWidget* markets_;
    QLabel* boardsCaption_;
    QListWidget* boards_;
    QLabel* hint_;
    QLabel* summary_;
    QDialogButtonBox* buttons_;
    bool loaded_ = false;
    // Set while the lists are filled from the model, so that their changes are not taken back.
    bool syncing_ = false;
};

// Shows the dialog modally. True when the user confirmed a selection the server took; false
// when the user cancels (the log-on then ends).
bool ExecuteSelectBoardsDlg(TSelectBoardsModel& model, QWidget* parent = nullptr);
