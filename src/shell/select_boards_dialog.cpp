/*
 * Lets the user pick markets and then boards, keeping two list widgets and a TSelectBoardsModel in
 * step. Checking a market adds a bold header and that market's boards to the right-hand list.
 * Toggles write straight into the model's market and board objects and then call Changed. The
 * model's evSelectionChanged comes back through OnNotify, where syncing_ separates changes the
 * dialog made itself from changes made elsewhere. Data loads once, on the first show; OK stays
 * disabled while the markets' SelectedCount is zero, and Confirm lets the model accept or refuse
 * the choice.
 */
#include "shell/select_boards_dialog.h"

#include "core/translator.h"
#include "net/select_boards_model.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The translation group for every caption Translate looks up.
const QString kGroup = QStringLiteral("SelectBoards");

// Rows of one fixed height, tall enough for the font at any screen density.
int RowHeight(const QWidget& view) {
    // For example, with a font height of 16 and ScalePixels leaving 4 and 18 unchanged, the row is
    // max(20, 18) = 20, while a font height of 12 gives max(16, 18) = 18. Both delegates and
    // AdaptHeight use this value, which is what makes setUniformItemSizes valid for both lists.
    return std::max(view.fontMetrics().height() + ScalePixels(view, 4), ScalePixels(view, 18));
}

// Board rows stand indented under their market's header; a header is bold with a rule below.
class TBoardRowDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the list; view_ supplies the font, the style and the scaled
    // indent.
    explicit TBoardRowDelegate(QListWidget* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Board rows are widened by the indent so that their text, shifted right in paint, still
        // fits the width the view measures. Every row gets the same height, whatever its kind.
        if (Kind(index) == TdlgSelectBoards::rkBoard) size.rwidth() += Indent();
        return QSize(size.width(), RowHeight(*view_));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        switch (Kind(index)) {
        case TdlgSelectBoards::rkBoard: {
            // The row's highlight spans the whole width; its check box and text start indented.
            QStyleOptionViewItem panel = option;
            // initStyleOption copies the row's selection and hover state into the panel, so the
            // highlight covers the full width before the shifted default paint draws the check box
            // and text over it.
            initStyleOption(&panel, index);
            view_->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, view_);
            opt.rect.setLeft(opt.rect.left() + Indent());
            QStyledItemDelegate::paint(painter, opt, index);
            break;
        }
        case TdlgSelectBoards::rkMarket: {
            // Header text starts a little right of the edge. The rule is drawn gap pixels above
            // the bottom and inset by gap at both ends; it is white on a selected row and grey
            // otherwise.
            opt.rect.setLeft(opt.rect.left() + ScalePixels(*view_, 2));
            QStyledItemDelegate::paint(painter, opt, index);
            const int gap = ScalePixels(*view_, 2);
            const int y = option.rect.bottom() - gap;
            painter->save();
            painter->setPen((option.state & QStyle::State_Selected) ? QColor(Qt::white) : QColor(128, 128, 128));
            painter->drawLine(option.rect.right() - gap, y, option.rect.left() + gap, y);
            painter->restore();
            break;
        }
        // Hint rows, and any row with no KindRole value (toInt gives 0, which is rkHint), are
        // painted unchanged.
        default: QStyledItemDelegate::paint(painter, opt, index);
        }
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // The check box is hit where it is drawn.
        QStyleOptionViewItem opt = option;
        if (Kind(index) == TdlgSelectBoards::rkBoard) opt.rect.setLeft(opt.rect.left() + Indent());
        return QStyledItemDelegate::editorEvent(event, model, opt, index);
    }

private:
    static int Kind(const QModelIndex& index) { return index.data(TdlgSelectBoards::KindRole).toInt(); }
    // The same 18 scaled pixels serve sizeHint, paint and editorEvent. Changing only one of them
    // would move the drawn check box away from where clicks are taken.
    int Indent() const { return ScalePixels(*view_, 18); }

    QListWidget* view_;
};

// The markets' rows: fixed height like the boards'.
class TMarketRowDelegate : public QStyledItemDelegate {
public:
    explicit TMarketRowDelegate(QListWidget* view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The market list has no indent or headers, so only the height is overridden, to
        // RowHeight.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RowHeight(*view_));
    }

private:
    QListWidget* view_;
};

// Builds either list with no in-place editing, so a row's text cannot be edited, though check
// boxes still toggle. Uniform item sizes hold because both delegates return RowHeight.
QListWidget* NewList(const QString& name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // The check boxes carry the choice; the highlight only shows the row the keys act on.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

Qt::CheckState CheckOf(bool on) { return on ? Qt::Checked : Qt::Unchecked; }

}  // namespace

// At this point the market list is empty, so RebuildBoards leaves only the hint row; the real
// contents come from Load on the first show. The dialog opens at least Scale(726) by Scale(672),
// and AdaptHeight may change that height later.
TdlgSelectBoards::TdlgSelectBoards(TSelectBoardsModel& model, QWidget* parent)
    : TfrmBasic(parent), model_(model), texts_(CreateStrConsts<TSelectBoardsStrConsts>()),
      marketsCaption_(new QLabel(this)), markets_(NewList(QStringLiteral("lbMarkets"), this)),
      boardsCaption_(new QLabel(this)), boards_(NewList(QStringLiteral("BoardList"), this)), hint_(new QLabel(this)),
      summary_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    marketsCaption_->setObjectName(QStringLiteral("Markets"));
    boardsCaption_->setObjectName(QStringLiteral("Boards"));
    hint_->setObjectName(QStringLiteral("SelectionHint"));
    summary_->setObjectName(QStringLiteral("Summary"));
    marketsCaption_->setBuddy(markets_);
    boardsCaption_->setBuddy(boards_);
    hint_->setWordWrap(true);
    markets_->setItemDelegate(new TMarketRowDelegate(markets_));
    boards_->setItemDelegate(new TBoardRowDelegate(boards_));
    // The filters catch the select-all key sequence on each list; see eventFilter.
    markets_->installEventFilter(this);
    boards_->installEventFilter(this);
    connect(markets_, &QListWidget::itemChanged, this, &TdlgSelectBoards::MarketToggled);
    connect(boards_, &QListWidget::itemChanged, this, &TdlgSelectBoards::BoardToggled);

    QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("Ok"));
    ok->setDefault(true);
    // OK starts disabled; UpdateSummary enables it once the markets' SelectedCount is above zero.
    ok->setEnabled(false);
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    // OK goes through Confirm instead of straight to accept, so that the model can refuse the
    // selection.
    connect(buttons_, &QDialogButtonBox::accepted, this, &TdlgSelectBoards::Confirm);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lists = new QGridLayout;
    lists->setHorizontalSpacing(Scale(8));
    lists->addWidget(marketsCaption_, 0, 0);
    lists->addWidget(markets_, 1, 0);
    lists->addWidget(boardsCaption_, 0, 1);
    lists->addWidget(boards_, 1, 1);
    // The board column gets three parts of the spare width to the market column's two; only the
    // row holding the lists grows vertically.
    lists->setColumnStretch(0, 2);
    lists->setColumnStretch(1, 3);
    lists->setRowStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    const int margin = Scale(8);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(lists, 1);
    layout->addWidget(hint_);
    layout->addWidget(summary_);
    layout->addWidget(buttons_);

    Subscribe(&model_.Publisher(), TSelectBoardsModel::evSelectionChanged);
    RebuildBoards();
    UpdateSummary();
    Initialize();
    resize(std::max(Scale(726), sizeHint().width()), std::max(Scale(672), sizeHint().height()));
    CenterOnScreen(*this);
    markets_->setFocus();
}

// Pairs with the constructor's Subscribe: same publisher, same event.
TdlgSelectBoards::~TdlgSelectBoards() { Unsubscribe(&model_.Publisher(), TSelectBoardsModel::evSelectionChanged); }

void TdlgSelectBoards::Translate(bool) {
    setWindowTitle(GetText(kGroup, QStringLiteral("Caption"), QStringLiteral("Board Selection")));
    marketsCaption_->setText(GetText(kGroup, QStringLiteral("Markets.Caption"), QStringLiteral("&Markets:")));
    boardsCaption_->setText(GetText(kGroup, QStringLiteral("Boards.Caption"), QStringLiteral("&Boards:")));
    hint_->setText(GetText(kGroup, QStringLiteral("SelectionHint.Caption"),
                           QStringLiteral("Select markets from the market list first. Then select boards from the "
                                          "board list.")));
    buttons_->button(QDialogButtonBox::Ok)
        ->setText(GetText(kGroup, QStringLiteral("Ok.Caption"), QStringLiteral("OK")));
    // The summary and the list's hint row come from the string constants.
    texts_->Load();
    // UpdateSummary reformats the summary with the reloaded texts. Then the hint row, which exists
    // only while no market is checked, takes the new ChooseMarketsHint.
    UpdateSummary();
    for (int i = 0; i < boards_->count(); ++i)
        if (boards_->item(i)->data(KindRole).toInt() == rkHint) boards_->item(i)->setText(texts_->ChooseMarketsHint);
}

void TdlgSelectBoards::showEvent(QShowEvent* event) {
    TfrmBasic::showEvent(event);
    // Load runs at most once through here: it also sets loaded_, so a Load called before the first
    // show prevents a second one.
    if (loaded_) return;
    loaded_ = true;
    Load();
}

bool TdlgSelectBoards::Load() {
    loaded_ = true;
    // A failed LoadData still refills both lists from whatever the model holds; only the height
    // adaptation is skipped.
    const bool ok = model_.LoadData();
    FillMarkets();
    RebuildBoards();
    if (ok) AdaptHeight();
    UpdateSummary();
    return ok;
}

void TdlgSelectBoards::FillMarkets() {
    // syncing_ stays set while items are added and checked, so itemChanged does not reach
    // MarketToggled, which would rebuild the board list and call Changed for each market.
    syncing_ = true;
    markets_->clear();
    const auto& markets = model_.Markets();
    for (int m = 0; m < markets.Count(); ++m) {
        const TSelectBoardsModel::TMarket* market = markets.At(m);
        auto* item = new QListWidgetItem(market->Name, markets_);
        item->setData(CodeRole, market->Code);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A market starts checked exactly when at least one of its boards is selected, so the
        // board list opens on the markets of the last selection.
        item->setCheckState(CheckOf(market->Boards().SelectedCount() > 0));
    }
    if (markets_->count() > 0) markets_->setCurrentRow(0);
    syncing_ = false;
}

QStringList TdlgSelectBoards::CheckedMarkets() const {
    QStringList codes;
    for (int i = 0; i < markets_->count(); ++i)
        if (markets_->item(i)->checkState() == Qt::Checked) codes << markets_->item(i)->data(CodeRole).toString();
    return codes;
}

QStringList TdlgSelectBoards::ShownMarkets() const {
    QStringList codes;
    for (int i = 0; i < boards_->count(); ++i)
        if (boards_->item(i)->data(KindRole).toInt() == rkMarket) codes << boards_->item(i)->data(CodeRole).toString();
    return codes;
}

void TdlgSelectBoards::RebuildBoards() {
    syncing_ = true;
    // The keys' row stays on the same board where it can.
    const QListWidgetItem* current = boards_->currentItem();
    // With no current row the kind defaults to rkHint, which no rebuilt row is matched against, so
    // the first row becomes current.
    const QString currentCode = current ? current->data(CodeRole).toString() : QString();
    const int currentKind = current ? current->data(KindRole).toInt() : rkHint;
    // Painting is suspended while the list is cleared and refilled. syncing_ keeps the check
    // states set here from reaching BoardToggled.
    boards_->setUpdatesEnabled(false);
    boards_->clear();
    QListWidgetItem* keep = nullptr;
    for (const QString& code : CheckedMarkets()) {
        const TSelectBoardsModel::TMarket* market = model_.Markets().FindByCode(code);
        if (!market) continue;
        auto* header = new QListWidgetItem(market->Name, boards_);
        header->setData(KindRole, rkMarket);
        header->setData(CodeRole, market->Code);
        // Headers are only enabled, neither selectable nor checkable, so they show no check box.
        header->setFlags(Qt::ItemIsEnabled);
        QFont bold = boards_->font();
        bold.setBold(true);
        header->setFont(bold);
        // A row is kept by kind and code together, so a header and a board that share a code are
        // not mistaken for each other.
        if (currentKind == rkMarket && currentCode == market->Code) keep = header;
        for (int b = 0; b < market->Boards().Count(); ++b) {
            const TSelectBoardsModel::TBoard* board = market->Boards().At(b);
            auto* item = new QListWidgetItem(board->Name, boards_);
            item->setData(KindRole, rkBoard);
            item->setData(CodeRole, board->Code);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(CheckOf(board->Selected));
            if (currentKind == rkBoard && currentCode == board->Code) keep = item;
        }
    }
    // The list is never left empty: with no checked market it holds one hint row, so item(0) below
    // always exists.
    if (boards_->count() == 0) {
        auto* hint = new QListWidgetItem(texts_->ChooseMarketsHint, boards_);
        hint->setData(KindRole, rkHint);
        hint->setFlags(Qt::ItemIsEnabled);
    }
    boards_->setCurrentItem(keep ? keep : boards_->item(0));
    boards_->setUpdatesEnabled(true);
    syncing_ = false;
}

void TdlgSelectBoards::SyncFromModel() {
    syncing_ = true;
    // A market with a chosen board is always checked; one the user checked stays so while empty.
    for (int i = 0; i < markets_->count(); ++i) {
        QListWidgetItem* item = markets_->item(i);
        const TSelectBoardsModel::TMarket* market = model_.Markets().FindByCode(item->data(CodeRole).toString());
        if (market && market->Boards().SelectedCount() > 0) item->setCheckState(Qt::Checked);
    }
    syncing_ = false;
    // The board list is rebuilt only when the markets it shows, in set or order, differ from the
    // checked ones. Otherwise only the board rows' check states are refreshed, which avoids a
    // rebuild.
    if (ShownMarkets() != CheckedMarkets()) {
        RebuildBoards();
        return;
    }
    syncing_ = true;
    for (int i = 0; i < boards_->count(); ++i) {
        QListWidgetItem* item = boards_->item(i);
        if (item->data(KindRole).toInt() != rkBoard) continue;
        const TSelectBoardsModel::TBoard* board = model_.Markets().FindBoard(item->data(CodeRole).toString());
        // A board row whose code the model no longer finds is shown unchecked.
        item->setCheckState(CheckOf(board && board->Selected));
    }
    syncing_ = false;
}

void TdlgSelectBoards::OnNotify(int32_t eventId, intptr_t) {
    // When syncing_ is set, the change came from this dialog's own Changed call and the rows are
    // already right, so only the summary is refreshed.
    if (eventId != TSelectBoardsModel::evSelectionChanged) return;
    if (!syncing_) SyncFromModel();
    UpdateSummary();
}

void TdlgSelectBoards::UpdateSummary() {
    summary_->setText(model_.Summary(*texts_));
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(model_.Markets().SelectedCount() > 0);
}

void TdlgSelectBoards::MarketToggled(QListWidgetItem* item) {
    if (syncing_ || !item) return;
    // A market taken off the list takes its boards with it.
    if (item->checkState() != Qt::Checked)
        if (TSelectBoardsModel::TMarket* market = model_.Markets().FindByCode(item->data(CodeRole).toString()))
            market->Boards().ClearSelection();
    // The board list is rebuilt before Changed, so it already shows the new set of markets.
    // Raising syncing_ around Changed keeps OnNotify from re-syncing rows this handler has just
    // set.
    RebuildBoards();
    syncing_ = true;
    model_.Markets().Changed();
    syncing_ = false;
    UpdateSummary();
}

void TdlgSelectBoards::BoardToggled(QListWidgetItem* item) {
    // itemChanged fires on any data change, not just check toggles. Translate's setText on the
    // hint row, for example, runs outside syncing_, so only board rows are taken.
    if (syncing_ || !item || item->data(KindRole).toInt() != rkBoard) return;
    if (TSelectBoardsModel::TBoard* board = model_.Markets().FindBoard(item->data(CodeRole).toString()))
        board->Selected = item->checkState() == Qt::Checked;
    syncing_ = true;
    model_.Markets().Changed();
    syncing_ = false;
    UpdateSummary();
}

void TdlgSelectBoards::SelectAllMarkets() {
    // The checks are set under syncing_ so that itemChanged does not run MarketToggled, with its
    // rebuild and Changed, once per market.
    syncing_ = true;
    for (int i = 0; i < markets_->count(); ++i) markets_->item(i)->setCheckState(Qt::Checked);
    syncing_ = false;
    // Every market is checked now, so the board list shows them all with every board chosen.
    model_.SelectAll();
}

void TdlgSelectBoards::SelectAllBoards() {
    // Only the markets the board list shows are touched, which are the checked ones. Unlike the
    // toggles, Changed runs here without syncing_, so OnNotify's SyncFromModel can put the new
    // checks into the board rows.
    for (const QString& code : ShownMarkets()) {
        TSelectBoardsModel::TBoardList& boards = model_.Markets().FindByCode(code)->Boards();
        for (int b = 0; b < boards.Count(); ++b) boards.At(b)->Selected = true;
    }
    model_.Markets().Changed();
}

bool TdlgSelectBoards::eventFilter(QObject* watched, QEvent* event) {
    // QKeySequence::SelectAll (Ctrl+A on most platforms) is consumed on either list; all other
    // events go to the base filter.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        if (watched == markets_) {
            SelectAllMarkets();
            return true;
        }
        if (watched == boards_) {
            SelectAllBoards();
            return true;
        }
    }
    return TfrmBasic::eventFilter(watched, event);
}

void TdlgSelectBoards::AdaptHeight() {
    // Tall enough for every market's header and boards, when the screen has room for that.
    int rows = 0;
    // Every market counts, checked or not, so the height fits the fullest possible board list. For
    // example, markets with 4, 2 and 5 boards give 5 + 3 + 6 = 14 rows, multiplied by RowHeight,
    // plus two frame widths.
    for (int m = 0; m < model_.Markets().Count(); ++m) rows += model_.Markets().At(m)->Boards().Count() + 1;
    const int listHeight = rows * RowHeight(*boards_) + 2 * boards_->frameWidth();
    // chrome is everything except the list: the dialog's size hint minus the list's, never less
    // than Scale(120).
    const int chrome = std::max(Scale(120), sizeHint().height() - boards_->sizeHint().height());
    const int wanted = listHeight + chrome;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen, room is set just above wanted, so the resize always happens; otherwise
    // Scale(60) is left free below the available height. The width is kept, and the height may
    // also shrink below the opening size.
    const int room = screen ? screen->availableGeometry().height() - Scale(60) : wanted + 1;
    if (wanted < room) {
        resize(width(), wanted);
        CenterOnScreen(*this);
    }
}

void TdlgSelectBoards::Confirm() {
    // A refusal has been shown; the dialog stays for another choice or Cancel.
    if (!model_.ApplySelection()) return;
    // accept follows only a successful ApplySelection, so ExecuteSelectBoardsDlg returns true only
    // for a selection the model applied.
    model_.SetSelection();
    accept();
}

bool ExecuteSelectBoardsDlg(TSelectBoardsModel& model, QWidget* parent) {
    // Load is not called here; the dialog's first show triggers it from inside exec.
    TdlgSelectBoards dialog(model, parent);
    return dialog.exec() == QDialog::Accepted;
}
