/*
 * Shows the user's packets from its own packet model on tabs, one grid per packet, with the
 * editing and file commands on a tool bar and the run and mark commands beside Close. The
 * constructor starts the model's load and builds a grid for each packet it holds at that moment,
 * then a timer feeds the model's load in slices until it is done. Every command resolves its
 * packet through Current() when it fires, so it acts on the shown tab, does nothing on a tab the
 * user has no right to, and is disabled while loading. The model's change event refreshes the grid
 * models and pulls each packet's focused row into its grid, while the grid's row moves are pushed
 * into the packet; the syncing_ flag keeps these two directions from echoing. The destructor
 * detaches the grids before the model that owns their packets goes.
 */
#include "shell/packet_dialog.h"

#include "core/dobject.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "net/user.h"
#include "packets/packet.h"
#include "packets/packet_file.h"
#include "packets/packet_list.h"
#include "packets/packet_model.h"
#include "packets/packet_yields.h"
#include "shell/calc_yield_result_dialog.h"
#include "shell/column_widths.h"
#include "shell/dialog_runs.h"
#include "shell/main_window.h"
#include "shell/packet_file_dialog.h"
#include "shell/packet_grid_model.h"
#include "shell/work_progress_dialog.h"
#include "views/sheets/main_context.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kGroup = QStringLiteral("OrderPacket");
const QString kBaseGroup = QStringLiteral("BaseOrderPacket");
// The main thread's share of a file's append between two paints.
constexpr int kAppendSliceMs = 10;
// How often the dialog looks whether the packets' file has been read.
constexpr int kLoadPollMs = 5;

// Text looks keys up under "OrderPacket" and BaseText under "BaseOrderPacket", each passing the
// English wording along with the key; both take Latin-1 literals.
QString Text(const char* key, const char* english) {
    return GetText(kGroup, QString::fromLatin1(key), QString::fromLatin1(english));
}
QString BaseText(const char* key, const char* english) {
    return GetText(kBaseGroup, QString::fromLatin1(key), QString::fromLatin1(english));
}

// A check box in the middle of its cell; a click on it, or Space, turns it.
class TCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell in two passes: first the cell's background and selection with no text and no
    // indicator, then the check box alone in BoxRect, on or off by CheckStateRole.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        // Without these two lines the style would also draw the item's own indicator at the left
        // and its text, next to the centred box.
        item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QStyleOptionViewItem box(option);
        box.rect = BoxRect(option);
        // The focus state is dropped so the box itself never shows a focus frame.
        box.state = option.state & ~QStyle::State_HasFocus;
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    // Returning true tells the view the delegate took the event, so a press or double-click inside
    // the box goes no further, while one outside it reaches the view as usual.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (!(index.flags() & Qt::ItemIsUserCheckable)) return false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return BoxRect(option).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Only a left-button release inside the box turns the check: a checked line is set
        // Unchecked through the model, an unchecked one Checked.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !BoxRect(option).contains(mouse->position().toPoint())) return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    // Painting and hit-testing both use this rectangle, so a click counts exactly where the box is
    // drawn: the style's indicator size centred in the cell, mirrored for right-to-left layouts.
    static QRect BoxRect(const QStyleOptionViewItem& option) {
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
    }
};

// The grid of one packet: Ctrl+A checks every line, Space turns the focused line's check.
class TPacketGrid : public QTableView {
public:
    using QTableView::QTableView;
    // Set by BuildGrid; Ctrl+A calls it in place of the view's own select-all.
    std::function<void()> OnSelectAll;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The key is accepted even when no handler is set, so the view never selects every row
        // itself.
        if (event->matches(QKeySequence::SelectAll)) {
            if (OnSelectAll) OnSelectAll();
            event->accept();
            return;
        }
        // Space without modifiers turns column 0 of the current row whatever column holds the
        // focus, through the same setData the delegate uses.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
            const QModelIndex box = model()->index(currentIndex().row(), 0);
            const bool checked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model()->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

// The parent when it is the main window, else the first top-level main window, else null; with
// null, ShowPacketDialog's rights refuse every tab.
TfrmMain* MainWindowOf(QWidget* parent) {
    if (auto* main = dynamic_cast<TfrmMain*>(parent)) return main;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<TfrmMain*>(w)) return main;
    return nullptr;
}

}  // namespace

TdlgPacket::TdlgPacket(TPacketRights rights, QWidget* parent)
    : TfrmBasic(parent), rights_(std::move(rights)), model_(ObjectFactory().CreateObject<TPacketModel>()),
      bar_(new QToolBar(this)), tabs_(new QTabWidget(this)), close_(new QPushButton(this)) {
    setObjectName(QStringLiteral("dlgPacket"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    bar_->setObjectName(QStringLiteral("Toolbar"));
    tabs_->setObjectName(QStringLiteral("Tabs"));
    close_->setObjectName(QStringLiteral("btnClose"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // These four get no member handler here; the `on` helper below wires them to the shown packet.
    MakeAction("acAdd", nullptr);
    MakeAction("acEdit", nullptr);
    MakeAction("acDelete", nullptr);
    MakeAction("acClear", nullptr);
    bar_->addSeparator();
    MakeAction("acLoad", &TdlgPacket::LoadFile);
    MakeAction("acSave", &TdlgPacket::SaveFile);
    bar_->addSeparator();
    MakeAction("acCalcYield", &TdlgPacket::CalcYield);
    // The run's commands sit with Close below the grid: one bar of them all does not fit a
    // dialog of normal width in Russian or Ukrainian.
    auto* buttons = new QHBoxLayout;
    // An empty name stands for a 16-pixel (scaled) gap between the run commands and the mark
    // commands. `name + 2` drops the "ac" prefix, so "acMarkEntered" gives a button named
    // "btnMarkEntered". Passing false keeps these off the tool bar, but they still go into
    // actions_, so Action finds them and every grid's context menu lists them.
    for (const char* name : {"acEnterWholePacket", "acEnterSelectedOrders", "", "acMarkEntered", "acMarkNotEntered"}) {
        if (!*name) {
            buttons->addSpacing(Scale(16));
            continue;
        }
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name + 2));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setDefaultAction(MakeAction(name, nullptr, false));
        buttons->addWidget(button);
    }
    // Each runs on the packet of the tab shown, asked when the command comes.
    const auto on = [this](const char* name, auto&& work) {
        // The work lambda is copied into the connection. The packet is asked for when the action
        // fires, and nothing runs while the model is loading or the shown tab is disabled. Guarded
        // gets a label such as "TdlgPacket.acAdd".
        connect(Action(name), &QAction::triggered, this, [this, name, work] {
            if (TPacket* packet = model_->Loading() ? nullptr : Current())
                Guarded(QStringLiteral("TdlgPacket.") + QString::fromLatin1(name), [&] { work(*packet); });
        });
    };
    on("acAdd", [](TPacket& p) { p.Add(); });
    on("acEdit", [](TPacket& p) { p.Edit(); });
    on("acDelete", [](TPacket& p) { p.Delete(); });
    on("acClear", [](TPacket& p) { p.Clear(); });
    on("acEnterWholePacket", [](TPacket& p) { p.ExecuteAll(); });
    on("acEnterSelectedOrders", [](TPacket& p) { p.ExecuteSelected(); });
    // The mark commands ignore the packet passed in: Mark resolves Current() and its targets
    // itself.
    on("acMarkEntered", [this](TPacket&) { Mark(true); });
    on("acMarkNotEntered", [this](TPacket&) { Mark(false); });

    // Keeps Close from becoming the default button when it takes the focus.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* root = new QVBoxLayout(this);
    root->addWidget(bar_);
    root->addWidget(tabs_, 1);
    root->addLayout(buttons);
    resize(Scale(960), Scale(480));

    // Closing does not wait for "packet.json" to be written.
    model_->SaveInBackgroundWhenDestroyed = true;
    // The model tells of every change; "packet.json" is read once subscribed.
    Subscribe(&model_->Publisher(), evPacketChanged);
    // The file is read off the main thread and its records put in a slice at a time, the grids
    // filling as they come; the commands wait for the last.
    model_->StartLoad();
    // Only the packets that exist right after StartLoad get grids. Their records arrive later
    // through LoadStep, and the rowsInserted connection in BuildGrid widens the columns as they
    // come.
    for (int i = 0; i < model_->Packets().Count(); ++i) BuildGrid(i);
    if (model_->Loading()) {
        auto* loader = new QTimer(this);
        // Every 5 ms the main thread gives the load a 10 ms slice; once LoadStep returns true the
        // timer deletes itself and the polling stops.
        connect(loader, &QTimer::timeout, this, [this, loader] {
            if (model_->LoadStep(kAppendSliceMs)) loader->deleteLater();
        });
        loader->start(kLoadPollMs);
    }
    // Connected only after every tab is added, so the tab additions do not reach TabChanged;
    // ShowKind(1) then sets the packet list's index and the actions once.
    connect(tabs_, &QTabWidget::currentChanged, this, &TdlgPacket::TabChanged);
    ShowKind(1);
    Initialize();
}

// syncing_ stops the row changes that come from detaching the models from reaching FocusChanged
// and the packets. The grid models refer to packets owned by model_, so they are detached and the
// subscription dropped before the model is reset.
TdlgPacket::~TdlgPacket() {
    // The grids go before the packets they ask, and tell them nothing as they go.
    syncing_ = true;
    for (QTableView* grid : grids_) grid->setModel(nullptr);
    Unsubscribe(&model_->Publisher(), evPacketChanged);
    model_.reset();  // "packet.json" is written by a worker
}

// Actions are kept in creation order. Translate and UpdateActions call into Action(name) without a
// null check, so every name they use must be made here.
QAction* TdlgPacket::MakeAction(const char* name, void (TdlgPacket::*handler)(), bool onBar) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    if (handler) connect(action, &QAction::triggered, this, handler);
    if (onBar) bar_->addAction(action);
    actions_.push_back(action);
    return action;
}

// A linear search by object name; an unknown name gives null.
QAction* TdlgPacket::Action(const char* name) const {
    for (QAction* a : actions_)
        if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
}

// The index is the packet's position in the model's list. grids_ and models_ grow in the same
// order, and Grid and GridModel index them by kind - 1, so the grid at position i serves the
// packet of kind i + 1.
void TdlgPacket::BuildGrid(int index) {
    TPacket* packet = model_->Packets().At(index);
    auto* grid = new TPacketGrid(tabs_);
    grid->setObjectName(QStringLiteral("Grid%1").arg(packet->Kind()));
    auto* model = new TPacketGridModel(*packet, grid);
    grid->setModel(model);
    grid->setItemDelegateForColumn(0, new TCheckDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; a double-click goes to EditRow, which opens the packet's
    // own editor.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    // The right-click menu lists every action in actions_, the run and mark commands included.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* a : actions_) grid->addAction(a);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + Scale(6));
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    // The kind's widths, widened to what the caption, every status and the lines need: a trader
    // reads them whole. Lines loaded later widen what they need too.
    const QFontMetrics metrics = grid->fontMetrics();
    // The widest of the three status texts plus 10 scaled pixels.
    int statusWidth = 0;
    for (int status : {psEntered, psFailed, psUnknown})
        statusWidth = std::max(statusWidth, metrics.horizontalAdvance(model->StatusCellText(status)) + Scale(10));
    // Each column takes the kind's stored width, scaled. Columns after the check column take at
    // least the header's size hint, and the status column at least statusWidth. For example, a
    // stored width that scales to 70 under a caption needing 95 becomes 95.
    for (int c = 0; c < model->columnCount(); ++c) {
        int width = Scale(model->ColumnWidth(c));
        if (c > 0) width = std::max(width, header->sectionSizeHint(c));
        if (model->ColumnName(c).compare(QLatin1String("TRANSTATUS"), Qt::CaseInsensitive) == 0)
            width = std::max(width, statusWidth);
        header->resizeSection(c, width);
        grid->setColumnHidden(c, model->ColumnHidden(c));
    }
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setStretchLastSection(true);
    // Rows present now are measured here; rows inserted later are measured through the connection
    // below.
    WidenColumnsToRows(*grid, 0, model->rowCount() - 1);
    connect(model, &QAbstractItemModel::rowsInserted, grid,
            [grid](const QModelIndex&, int first, int last) { WidenColumnsToRows(*grid, first, last); });
    // The kind is captured so the grid's row moves reach the right packet whichever tab is shown.
    const int kind = packet->Kind();
    grid->OnSelectAll = [this] {
        if (TPacket* p = Current()) Guarded(QStringLiteral("TdlgPacket.SelectAll"), [&] { p->SelectAll(); });
    };
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, kind](const QModelIndex& current) { FocusChanged(kind, current.isValid() ? current.row() : -1); });
    connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { EditRow(index.row()); });
    tabs_->addTab(grid, packet->Caption());
    // A tab is enabled only when a rights function is set and grants the packet's right; Current()
    // then refuses any disabled tab.
    tabs_->setTabEnabled(index, rights_ && rights_(packet->Right()));
    grids_.push_back(grid);
    models_.push_back(model);
}

// Out of range, such as kind 0 or a kind above the number of grids, gives null.
QTableView* TdlgPacket::Grid(int kind) const {
    return kind >= 1 && kind <= static_cast<int>(grids_.size()) ? grids_[static_cast<size_t>(kind - 1)] : nullptr;
}

TPacketGridModel* TdlgPacket::GridModel(int kind) const {
    return kind >= 1 && kind <= static_cast<int>(models_.size()) ? models_[static_cast<size_t>(kind - 1)] : nullptr;
}

void TdlgPacket::Translate(bool) {
    setWindowTitle(Text("Caption", "Enter Packet"));
    Action("acAdd")->setText(BaseText("Add.Caption", "Add..."));
    Action("acEdit")->setText(BaseText("Edit.Caption", "Edit..."));
    Action("acDelete")->setText(BaseText("Delete.Caption", "Delete"));
    Action("acClear")->setText(BaseText("Clear.Caption", "Clear"));
    Action("acLoad")->setText(BaseText("Load.Caption", "Load..."));
    Action("acSave")->setText(BaseText("Save.Caption", "Save..."));
    Action("acEnterWholePacket")->setText(Text("ExecuteAll.Caption", "Enter Whole Packet"));
    Action("acEnterSelectedOrders")->setText(Text("ExecuteSel.Caption", "Enter Selected Orders"));
    Action("acCalcYield")->setText(BaseText("CalcYield.Caption", "Calculate Yield..."));
    Action("acMarkEntered")->setText(Text("MarkEntered.Caption", "Mark as Entered"));
    Action("acMarkNotEntered")->setText(Text("MarkNotEntered.Caption", "Mark as Not Entered"));
    close_->setText(GetText(QStringLiteral("Base"), QStringLiteral("Close.Caption"), QStringLiteral("Close")));
    // Bounded by both counts, so a tab with no packet or a packet with no tab is skipped.
    for (int i = 0; i < tabs_->count() && i < model_->Packets().Count(); ++i)
        tabs_->setTabText(i, model_->Packets().At(i)->Caption());
    for (TPacketGridModel* model : models_) model->Retranslate();
}

// A kind outside 1 to the tab count keeps the current tab. A disabled tab gives way to the first
// enabled one: kind 3 with the third tab disabled and the first enabled shows the first. When none
// is enabled, the disabled index stays and Current() gives null.
void TdlgPacket::ShowKind(int kind) {
    int index = kind >= 1 && kind <= tabs_->count() ? kind - 1 : tabs_->currentIndex();
    if (!tabs_->isTabEnabled(index))
        for (int i = 0; i < tabs_->count(); ++i)
            if (tabs_->isTabEnabled(i)) {
                index = i;
                break;
            }
    // setCurrentIndex emits nothing when the index is unchanged, so TabChanged is called directly
    // to keep the packet index and the actions current.
    if (tabs_->currentIndex() != index)
        tabs_->setCurrentIndex(index);
    else
        TabChanged(index);
}

// The packet list's current index follows the shown tab, which is what Packets().Current() reads.
void TdlgPacket::TabChanged(int index) {
    model_->Packets().CurrentIndex = index;
    UpdateActions();
}

TPacket* TdlgPacket::Current() const {
    const int index = model_->Packets().CurrentIndex;
    // The index must be a tab and that tab enabled: a packet the user has no right to is never
    // returned, even when it is the list's current one.
    if (index < 0 || index >= tabs_->count() || !tabs_->isTabEnabled(index)) return nullptr;
    return model_->Packets().Current();
}

void TdlgPacket::OnNotify(int32_t eventId, intptr_t) {
    // Nothing is refreshed while the grid count differs from the packet count.
    if (eventId != evPacketChanged || grids_.size() != static_cast<size_t>(model_->Packets().Count())) return;
    RefreshGrids();
    UpdateActions();
}

void TdlgPacket::RefreshGrids() {
    // While the models refresh, the grids' own current-row changes are not written back into the
    // packets; ShowFocus then sets each grid from its packet.
    syncing_ = true;
    for (size_t i = 0; i < models_.size(); ++i) {
        models_[i]->Refresh();
        ShowFocus(static_cast<int>(i) + 1);
    }
    syncing_ = false;
}

// Moves the grid's current cell to the packet's focused row, keeping the current column but never
// column 0, so the focus never sits on the check box. A packet at row 4 with the grid at (2, 0)
// gives (4, 1); a row outside the grid clears the current index.
void TdlgPacket::ShowFocus(int kind) {
    QTableView* grid = Grid(kind);
    TPacket* packet = model_->PacketOfKind(kind);
    if (!grid || !packet) return;
    const int row = packet->CurrentIndex;
    const int shown = grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
    if (row == shown) return;
    // The flag is restored to its previous value rather than cleared, so a call from RefreshGrids
    // leaves that method's flag set.
    const bool was = syncing_;
    syncing_ = true;
    if (row >= 0 && row < grid->model()->rowCount())
        grid->setCurrentIndex(grid->model()->index(row, std::max(grid->currentIndex().column(), 1)));
    else
        grid->setCurrentIndex(QModelIndex());
    syncing_ = was;
}

void TdlgPacket::FocusChanged(int kind, int row) {
    // A move the code made itself, or one the packet already has, is not sent back, so
    // SetFocusedRow runs only for the user's own moves; row -1 means no current row.
    if (syncing_) return;
    TPacket* packet = model_->PacketOfKind(kind);
    if (packet && packet->CurrentIndex != row)
        Guarded(QStringLiteral("TdlgPacket.SetFocusedRow"), [&] { packet->SetFocusedRow(row); });
}

void TdlgPacket::EditRow(int row) {
    TPacket* packet = model_->Loading() ? nullptr : Current();
    if (!packet) return;
    // The packet's focus is set directly before Edit, so the editor opens on the double-clicked
    // row.
    packet->CurrentIndex = row;
    Guarded(QStringLiteral("TdlgPacket.Edit"), [&] { packet->Edit(); });
}

std::vector<int> TdlgPacket::UnknownTargets() const {
    std::vector<int> rows;
    TPacket* packet = Current();
    if (!packet) return rows;
    // With no check, only the focused line counts, and only when its status is unknown. With three
    // lines checked of which one is unknown, the result is that one line.
    if (packet->CheckedCount() == 0) {
        if (packet->Status(packet->CurrentIndex) == psUnknown) rows.push_back(packet->CurrentIndex);
        return rows;
    }
    for (int row = 0; row < packet->RecordCount(); ++row)
        if (packet->Status(row) == psUnknown && packet->IsChecked(row)) rows.push_back(row);
    return rows;
}

void TdlgPacket::Mark(bool entered) {
    TPacket* packet = Current();
    const std::vector<int> rows = UnknownTargets();
    if (!packet || rows.empty()) return;
    // Marked not entered, a line goes out again with the next run.
    if (!entered && !Confirm(FormatPlural(Text("MarkNotEnteredQ",
                                               "Mark %d %[line;lines;lines] as not entered? The next run sends "
                                               "them again: make sure they are not among the orders the server has."),
                                          {static_cast<int>(rows.size())}, static_cast<qint64>(rows.size()),
                                          static_cast<qint64>(rows.size()))))
        return;
    for (int row : rows) packet->MarkUnknown(row, entered);
}

// Only kinds 1 to 3 with at least one record; any other packet returns at once.
void TdlgPacket::CalcYield() {
    TPacket* packet = Current();
    if (!packet || packet->Kind() > 3 || packet->RecordCount() == 0) return;
    TYieldList items = PacketYieldItems(*packet);
    TCalcYieldClient client;
    // Session 0 is used when there is no user.
    const int32_t session = User ? User->SessionId() : 0;
    TCalcYieldOutcome outcome;
    TdlgWorkProgress progress(Text("Calculating", "Calculating the yields..."), this);
    // The cancel flag passed to the work is not read. Cancelling goes through OnCancel, which
    // aborts the client's request.
    progress.OnCancel = [&client] { client.Abort(); };
    const bool ran = progress.Run([&](const TdlgWorkProgress::TProgress& report, const std::atomic<bool>&) {
        outcome = CalcYields(client, session, items, [&report](std::size_t done, std::size_t total) {
            report(static_cast<qint64>(done), static_cast<qint64>(total));
        });
    });
    // A run that did not finish shows nothing.
    if (!ran) return;
    if (!outcome.Ok) {
        // Error is shown first when it is set, then Failure is shown in every failed case.
        if (!outcome.Error.isEmpty()) ShowError(outcome.Error);
        ShowError(outcome.Failure);
        return;
    }
    TdlgCalcYieldResult results(items, this);
    const int row = results.Execute();
    QTableView* grid = Grid(packet->Kind());
    // A row outside the packet's records is ignored; otherwise the grid of the packet's kind moves
    // to it and takes the focus.
    if (row < 0 || row >= packet->RecordCount() || !grid) return;
    const QModelIndex picked = grid->model()->index(row, std::max(grid->currentIndex().column(), 1));
    grid->setCurrentIndex(picked);
    grid->scrollTo(picked);
    grid->setFocus();
}

void TdlgPacket::UpdateActions() {
    TPacket* packet = Current();
    const int count = packet ? packet->RecordCount() : 0;
    const int checked = packet ? packet->CheckedCount() : 0;
    const bool focused = packet && packet->CurrentIndex >= 0 && packet->CurrentIndex < count;
    // Edit needs exactly one check, or none and a focused line; Delete needs any check, or none
    // and a focused line. With two lines checked, Delete is enabled and Edit is not.
    Action("acAdd")->setEnabled(packet);
    Action("acLoad")->setEnabled(packet);
    Action("acEdit")->setEnabled(packet && (checked == 1 || (checked == 0 && focused)));
    Action("acDelete")->setEnabled(packet && (checked >= 1 || (checked == 0 && focused)));
    for (const char* name : {"acClear", "acSave", "acEnterWholePacket"}) Action(name)->setEnabled(count > 0);
    Action("acEnterSelectedOrders")->setEnabled(checked > 0);
    // Orders, deals and quotes have a yield.
    Action("acCalcYield")->setVisible(packet && packet->Kind() <= 3);
    // count > 0 only when there is a packet, so the kind is read only then.
    Action("acCalcYield")->setEnabled(count > 0 && packet->Kind() <= 3);
    // Only while some line waits for the user to say whether it was entered.
    bool unknown = false;
    // The scan stops at the first unknown line.
    for (int row = 0; row < count && !unknown; ++row) unknown = packet->Status(row) == psUnknown;
    // The marks show whenever some line is unknown, but are enabled only when the checks or the
    // focus pick one. An unknown line beside a focused known line, with nothing checked, leaves
    // them visible but disabled.
    const bool targets = unknown && !UnknownTargets().empty();
    for (const char* name : {"acMarkEntered", "acMarkNotEntered"}) {
        Action(name)->setVisible(unknown);
        Action(name)->setEnabled(targets);
    }
    // Until the packets are whole nothing changes or enters them.
    if (model_->Loading())
        for (QAction* action : actions_) action->setEnabled(false);
}

void TdlgPacket::LoadFile() {
    if (!Current()) return;
    // An empty name means the file dialog was cancelled.
    const QString file = ChoosePacketFile(this, false);
    if (!file.isEmpty()) Load(file);
}

void TdlgPacket::Load(const QString& file) {
    TPacket* packet = Current();
    if (!packet) return;
    Guarded(QStringLiteral("TdlgPacket.Load"), [&] {
        // The reader is made inside Guarded, so a file in the wrong format is handled there and
        // nothing is read.
        const TPacketFileReader reader(*packet, file);  // raises "wrong file format"
        TPacketFileContent content;
        int next = 0;
        // Runs off the main thread; the progress window's cancel flag is passed on to the reader.
        const auto read = [&](const TdlgWorkProgress::TProgress& report, const std::atomic<bool>& cancel) {
            content = reader.Read(report, &cancel);
        };
        // The lines go in a slice at a time: the first are shown while the rest follow.
        const auto append = [&](const TdlgWorkProgress::TProgress& report) {
            if (content.Refused()) return false;
            next = packet->AppendSlice(content, next, kAppendSliceMs);
            report(next, content.RecordCount());
            // A negative next, or one that reaches the record count, ends the slices.
            return next >= 0 && next < content.RecordCount();
        };
        TdlgWorkProgress progress(Format(Text("Loading", "Reading \"%s\"..."), {QFileInfo(file).fileName()}), this);
        // On a cancelled run the content read so far is dropped and replaced by an empty one
        // naming the file and marked Cancelled, which the Refused check below then judges.
        if (!progress.Run(read, append)) {
            content = TPacketFileContent();
            content.FileName = file;
            content.Cancelled = true;
        }
        if (content.Refused()) packet->Append(content);  // says why, appends nothing
    });
}

void TdlgPacket::SaveFile() {
    TPacket* packet = Current();
    if (!packet) return;
    const QString file = ChoosePacketFile(this, true);
    if (!file.isEmpty()) Guarded(QStringLiteral("TdlgPacket.Save"), [&] { packet->SaveToFile(file); });
}

// The rights function asks the main window's context each time. With no main window, every tab is
// disabled and Current() gives null.
bool ShowPacketDialog(int kind, QWidget* parent) {
    TfrmMain* main = MainWindowOf(parent);
    TPacketRights rights = [main](const QString& right) { return main && main->Context().HasRight(right); };
    TdlgPacket dialog(std::move(rights), parent);
    // The constructor already showed kind 1; this moves to the kind asked for, and kind 0 keeps
    // that first choice.
    dialog.ShowKind(kind);
    return ExecAtKeptPlace(dialog, parent);
}
