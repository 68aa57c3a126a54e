/*
 * Shows the yields the server computed for a packet's entries in a read-only, single-row-selection
 * grid whose texts are made once per item when the model is built. The Select button, Enter or a
 * double-click on the current row stores that item's Idx and accepts. Execute clears the pick,
 * runs the dialog modally and returns the pick. Translate refreshes the title, the buttons and,
 * through Retranslate, the model's side letters and headers.
 */
#include "shell/calc_yield_result_dialog.h"

#include "core/format.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "shell/dialog_runs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The group under which every text of this window is looked up.
const QString kGroup = QStringLiteral("CalcYieldResult");

// The exchange's own texts for this window are Ukrainian, whatever the language.
QString Text(const char* key, const char* ukrainian) {
    return GetText(kGroup, QString::fromLatin1(key), QString::fromUtf8(ukrainian));
}

// ColumnCount comes last, so it equals the number of columns (5) and sizes the per-column arrays.
enum TColumn : int { colSecurity, colBoard, colBuySell, colPrice, colYield, ColumnCount };

struct TColumnLook {
    const char* Key;
    const char* Caption;
    int Width;
    Qt::Alignment Alignment;
};

// Indexed by TColumn, so the rows must follow the enum's order; widths are unscaled pixels that go
// through Scale.
const std::array<TColumnLook, ColumnCount> kColumns = {{
    {"colSecurity.Caption", "Інструмент", 80, Qt::AlignLeft | Qt::AlignVCenter},
    {"colBoard.Caption", "Режим", 203, Qt::AlignLeft | Qt::AlignVCenter},
    {"colBuySell.Caption", "К/П", 40, Qt::AlignCenter},
    {"colPrice.Caption", "Ціна", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"colYield.Caption", "Дохідність, %", 90, Qt::AlignRight | Qt::AlignVCenter},
}};

// Only 'B' counts as a buy; any other side letter is shown as a sell.
bool IsBuy(const TYieldItem& item) { return item.BuySell == QLatin1Char('B'); }

// The items' texts, made once: the board's name and the price's decimals come from the classifier.
class TYieldRowsModel : public QAbstractTableModel {
public:
    // items_ is a reference, so the list must outlive the model. The dialog passes its own copy,
    // and the grid that owns the model is its child. Row r of boards_, prices_ and yields_ matches
    // items_[r].
    TYieldRowsModel(const TYieldList& items, QObject* parent) : QAbstractTableModel(parent), items_(items) {
        for (const TYieldItem& item : items_) {
            // Without a classifier, or when a code is unknown, the raw board code and a plain
            // number are shown instead.
            const TBoard* board = Classifier ? Classifier->Boards().Find(item.Board) : nullptr;
            const TSecurity* security = Classifier ? Classifier->Securities().Find(item.Security) : nullptr;
            boards_ << (board ? board->DisplayName() : item.Board);
            prices_ << (security ? ScaledAmountText(item.Price, security->Decimals()) : QString::number(item.Price));
            // Always two decimals, e.g. 7.456 gives "7.46".
            yields_ << QString::asprintf("%.2f", item.Yield);
        }
        // Fills the captions and side letters before the grid first asks for them.
        Retranslate();
    }

    // Only the headers and the buy/sell column depend on language, so only those are reported as
    // changed.
    void Retranslate() {
        buy_ = Text("Buy", "К");
        sell_ = Text("Sell", "П");
        for (int c = 0; c < ColumnCount; ++c)
            captions_[static_cast<size_t>(c)] =
                Text(kColumns[static_cast<size_t>(c)].Key, kColumns[static_cast<size_t>(c)].Caption);
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
        // With no rows, index(rowCount() - 1, …) would be invalid, so nothing is signalled.
        if (rowCount() > 0) emit dataChanged(index(0, colBuySell), index(rowCount() - 1, colBuySell));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A flat table: a valid parent has no children.
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int r = index.row();
        const TYieldItem& item = items_[static_cast<size_t>(r)];
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case colSecurity: return item.Security;
            case colBoard: return boards_.at(r);
            case colBuySell: return IsBuy(item) ? buy_ : sell_;
            case colPrice: return prices_.at(r);
            case colYield: return yields_.at(r);
            default: return {};
            }
        // Cells share their column header's alignment.
        case Qt::TextAlignmentRole: return QVariant::fromValue(kColumns[static_cast<size_t>(index.column())].Alignment);
        case Qt::BackgroundRole:
            if (index.column() == colBuySell) return SideColour(IsBuy(item));
            return {};
        case Qt::ForegroundRole:
            // Dark text on the pale side colours, whatever the style's own text colour.
            if (index.column() == colBuySell) return QColor(Qt::black);
            return {};
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
        if (role == Qt::DisplayRole) return captions_[static_cast<size_t>(section)];
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kColumns[static_cast<size_t>(section)].Alignment);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled | Qt::ItemIsSelectable; }

private:
    const TYieldList& items_;
    QStringList boards_, prices_, yields_;
    QString buy_, sell_;
    std::array<QString, ColumnCount> captions_;
};

}  // namespace

// The model is built from the member copy items_, not from the argument, so the references it
// keeps last as long as the dialog.
TdlgCalcYieldResult::TdlgCalcYieldResult(const TYieldList& items, QWidget* parent)
    : TfrmBasic(parent), items_(items), grid_(new QTableView(this)), btnSelect_(new QPushButton(this)),
      btnClose_(new QPushButton(this)) {
    setObjectName(QStringLiteral("dlgCalcYieldResult"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    grid_->setObjectName(QStringLiteral("Grid"));
    btnSelect_->setObjectName(QStringLiteral("btnSelect"));
    btnClose_->setObjectName(QStringLiteral("btnClose"));

    // Parented to the grid, so the model is deleted with it.
    grid_->setModel(new TYieldRowsModel(items_, grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTabKeyNavigation(false);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    for (int c = 0; c < ColumnCount; ++c) header->resizeSection(c, Scale(kColumns[static_cast<size_t>(c)].Width));
    header->setStretchLastSection(true);
    // Every column in view next to the scroll bar.
    grid_->setMinimumWidth(header->length() + 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width());
    // The Select button is enabled only while a row is current.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Pick reads the current row, so a double-click acts only on the row that is current.
        if (index.isValid() && index.row() == grid_->currentIndex().row()) Pick();
    });

    btnSelect_->setAutoDefault(true);
    // Enter presses Select; Close is not auto-default, so it never takes over Enter when it has
    // focus.
    btnSelect_->setDefault(true);
    btnClose_->setAutoDefault(false);
    connect(btnSelect_, &QPushButton::clicked, this, &TdlgCalcYieldResult::Pick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSelect_);
    buttons->addWidget(btnClose_);

    auto* root = new QVBoxLayout(this);
    const int margin = Scale(8);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(Scale(8));
    root->addWidget(grid_, 1);
    root->addLayout(buttons);

    // The first row starts current so Select is enabled at once; an empty list leaves it disabled.
    if (!items_.empty()) grid_->setCurrentIndex(grid_->model()->index(0, 0));
    UpdateButtons();
    Initialize();
}

void TdlgCalcYieldResult::Translate(bool) {
    setWindowTitle(Text("Caption", "Результат розрахунку дохідності позицій пакету"));
    // The grid's model is always the TYieldRowsModel set in the constructor.
    static_cast<TYieldRowsModel*>(grid_->model())->Retranslate();
    btnSelect_->setText(Text("btnSelect.Caption", "Вибрати в пакеті"));
    btnClose_->setText(Text("btnClose.Caption", "Закрити"));
    // At least 75 scaled pixels, wider when a translated caption needs it.
    for (QPushButton* b : {btnSelect_, btnClose_}) b->setMinimumWidth(std::max(Scale(75), b->sizeHint().width()));
}

void TdlgCalcYieldResult::UpdateButtons() { btnSelect_->setEnabled(grid_->currentIndex().isValid()); }

void TdlgCalcYieldResult::Pick() {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) return;
    // The item's own Idx is stored, not the grid row.
    picked_ = items_[static_cast<size_t>(current.row())].Idx;
    accept();
}

int TdlgCalcYieldResult::Execute() {
    QWidget* parent = parentWidget();
    // Cleared so that closing returns -1 even after an earlier pick.
    picked_ = -1;
    grid_->setFocus();
    ExecAtKeptPlace(*this, parent);
    return picked_;
}
