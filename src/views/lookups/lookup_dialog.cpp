/*
 * A modal dialog that lists a lookup's rows either to pick one row or, when the lookup is a
 * TDBFilter, to check the values of a column filter. TLookupRowsModel copies the rows' texts, keys
 * and filter values once per Reload by walking the lookup's records. The dialog wires a search
 * box, the grid, a check-all box and the buttons to that model. Choose hands the picked row to the
 * lookup or keeps the filter's checks. On anything but accept, done restores the lookup state and
 * checks saved at construction, and it remembers the height per lookup code. LookupDialogPlace and
 * PlaceNear keep the dialog beside its anchor and on screen.
 */
#include "views/lookups/lookup_dialog.h"

#include "core/format.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "data/lookup.h"
#include "meta/metadata.h"
#include "views/forms/dialog_positions.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kGroup = QStringLiteral("LookupPopup");

QString Text(const char* key, const char* english) {
    return GetText(kGroup, QString::fromLatin1(key), QString::fromUtf8(english));
}

// The height each lookup had when it last closed, while the program runs.
QHash<QString, int>& KeptHeights() {
    // A function-local static, created on first use; FitSize reads it and done writes it, keyed by
    // the lookup's Code.
    static QHash<QString, int> heights;
    return heights;
}

// Any value other than laRight or laCenter is left-aligned; every case is vertically centred.
Qt::Alignment AlignmentOf(int alignment) {
    switch (alignment) {
    case laRight: return Qt::AlignRight | Qt::AlignVCenter;
    case laCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// The dialog goes below the anchor with their left edges aligned, above it when the bottom would
// overflow, and with right edges aligned when the right side would overflow. For example, size
// 200x300, anchor at (100,500) sized 50x20 and area (0,0,1024,768): y starts at 520, and 520+300 >
// 768, so y = 500-300 = 200; x stays 100, giving (100,200,200,300).
QRect LookupDialogPlace(const QSize& size, const QRect& anchor, const QRect& area) {
    const int w = size.width(), h = size.height();
    int x = anchor.left();
    int y = anchor.bottom() + 1;
    if (y + h > area.bottom() + 1) y = anchor.top() - h;
    if (x + w > area.right() + 1) x = anchor.right() + 1 - w;
    // The final clamp holds even when neither side fits. For a dialog larger than the area, the
    // left and top edges win because max is applied last.
    x = std::max(area.left(), std::min(x, area.right() + 1 - w));
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - h));
    return QRect(x, y, w, h);
}

// The lookup's rows as texts, read once per opening: the grid never moves the lookup's record.
class TLookupRowsModel : public QAbstractTableModel {
public:
    // shown_ lists lookup columns with a nonzero width that are Known; columns that are not
    // Visible stay in it and are hidden later by FitSize. Without a key column or a filter column,
    // the keys or values are empty strings.
    TLookupRowsModel(TLookup& lookup, TDBFilter* filter, QObject* parent)
        : QAbstractTableModel(parent), lookup_(lookup), filter_(filter) {
        const TColumnList& columns = lookup_.Columns();
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            if (columns[static_cast<size_t>(i)].Width != 0 && columns[static_cast<size_t>(i)].Known)
                shown_.push_back(i);
        if (TColumnItem* key = lookup_.Key()) keyField_ = key->FieldName;
        if (filter_ && filter_->FilterCol()) valueField_ = filter_->FilterCol()->FieldName;
    }

    // Records are numbered from 1. The record current before the walk is restored, so the caller's
    // position survives, and the reset bracket makes views drop their old indexes.
    void Reload() {
        beginResetModel();
        texts_.clear();
        keys_.clear();
        values_.clear();
        const int current = lookup_.RecNo();
        for (int r = 1; r <= lookup_.RecordCount(); ++r) {
            lookup_.MoveTo(r);
            QStringList row;
            for (int c : shown_) row << lookup_.FieldText(c);
            texts_.push_back(row);
            keys_ << (keyField_.isEmpty() ? QString() : lookup_.ValueText(keyField_));
            values_ << (valueField_.isEmpty() ? QString() : lookup_.ValueText(valueField_));
        }
        lookup_.MoveTo(current);
        endResetModel();
    }

    // The lookup column a grid column shows.
    int LookupColumn(int section) const { return shown_.at(static_cast<size_t>(section)); }
    // The inverse of LookupColumn: -1 when the lookup column is not among the shown ones.
    int Section(int lookupColumn) const {
        auto it = std::find(shown_.begin(), shown_.end(), lookupColumn);
        return it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin());
    }
    // An empty key matches nothing, so rows without a key are never found. Otherwise the first row
    // with that key is returned.
    int RowOfKey(const QString& key) const { return key.isEmpty() ? -1 : static_cast<int>(keys_.indexOf(key)); }
    QString KeyAt(int row) const { return keys_.value(row); }
    // QStringList::value gives an empty text for a section past the row's end.
    QString Text(int row, int section) const { return texts_.at(static_cast<size_t>(row)).value(section); }

    // The check comes from the filter by the row's value text. An exception from IsChecked reads
    // as unchecked, so painting never throws.
    bool Checked(int row) const {
        if (!filter_ || row < 0 || row >= values_.size()) return false;
        try {
            return filter_->IsChecked(values_.at(row));
        } catch (const std::exception&) {
            return false;
        }
    }
    // A row out of range, such as -1 from CurrentRow when nothing is current, is ignored.
    void Toggle(int row) {
        if (filter_ && row >= 0 && row < rowCount()) SetChecked(row, !Checked(row));
    }
    // Every cell is repainted because one value may sit on several rows. OnChecks then lets the
    // dialog update its check-all box and count.
    void ChecksChanged() {
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (OnChecks) OnChecks();
    }
    std::function<void()> OnChecks;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }

    // Only column 0 carries a check box, and only in filter mode; a checked row is bold in every
    // column.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const TColumnItem& column = lookup_.Columns()[static_cast<size_t>(LookupColumn(index.column()))];
        switch (role) {
        case Qt::DisplayRole: return Text(index.row(), index.column());
        case Qt::TextAlignmentRole: return QVariant::fromValue(AlignmentOf(column.Alignment));
        case Qt::CheckStateRole:
            if (filter_ && index.column() == 0) return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::FontRole:
            if (Checked(index.row())) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        default: return {};
        }
    }

    // The view's check-box clicks arrive here; any state other than Qt::Checked unchecks.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!filter_ || role != Qt::CheckStateRole || !index.isValid()) return false;
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (filter_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // A column without a caption shows its field name.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        const TColumnItem& column = lookup_.Columns()[static_cast<size_t>(LookupColumn(section))];
        if (role == Qt::DisplayRole) return column.Caption.isEmpty() ? column.FieldName : column.Caption;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(column.Alignment));
        return {};
    }

private:
    // When Check throws, nothing is changed and no repaint is signalled.
    void SetChecked(int row, bool state) {
        try {
            filter_->Check(values_.at(row), state);
        } catch (const std::exception&) {
            return;
        }
        ChecksChanged();  // every row of the value follows
    }

    TLookup& lookup_;
    TDBFilter* filter_;
    std::vector<int> shown_;
    QString keyField_, valueField_;
    std::vector<QStringList> texts_;
    QStringList keys_, values_;
};

// The lookup state and checked texts as they were at opening; done puts them back when the dialog
// is not accepted.
struct TdlgLookup::TSaved {
    TLookupState State;
    QStringList Checked;
};

// filter_ is null unless the lookup is a TDBFilter, and that choice switches every filter
// behaviour below. The state is saved before anything can move the lookup.
TdlgLookup::TdlgLookup(TLookup& lookup, QWidget* parent)
    : TfrmBasic(parent), lookup_(lookup), filter_(dynamic_cast<TDBFilter*>(&lookup)),
      saved_(std::make_unique<TSaved>()) {
    setObjectName(QStringLiteral("dlgLookup"));
    saved_->State = lookup_.State();
    if (filter_) saved_->Checked = filter_->SelectedText();

    model_ = new TLookupRowsModel(lookup_, filter_, this);
    model_->OnChecks = [this] { UpdateChecks(); };

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edSearch"));
    // The search box and the grid route their key presses through eventFilter, which handles
    // Enter, row keys and Space.
    search_->installEventFilter(this);
    searchButton_ = new QToolButton(this);
    searchButton_->setObjectName(QStringLiteral("btnSearch"));
    searchButton_->setFocusPolicy(Qt::NoFocus);
    connect(search_, &QLineEdit::textEdited, this, &TdlgLookup::Search);
    connect(searchButton_, &QToolButton::clicked, this, &TdlgLookup::Search);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdLookup"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setShowGrid(false);
    grid_->setTabKeyNavigation(false);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font's height plus 4 scaled pixels, but never less than 18 scaled pixels.
    grid_->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + Scale(4), Scale(18)));
    grid_->horizontalHeader()->setHighlightSections(false);
    // Header clicks are live only for a sortable lookup; HeaderClicked checks this again.
    grid_->horizontalHeader()->setSectionsClickable(lookup_.Sortable);
    grid_->horizontalHeader()->setStretchLastSection(false);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->installEventFilter(this);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TdlgLookup::HeaderClicked);
    // In filter mode a double click toggles the row's check. Otherwise it makes the row current
    // and chooses it, which closes the dialog.
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (filter_) {
            model_->Toggle(index.row());
            return;
        }
        ShowRow(index.row());
        Choose();
    });

    datasets_ = new QLabel(this);
    datasets_->setObjectName(QStringLiteral("lbDatasets"));
    datasets_->setVisible(lookup_.ValueSetsApplied);

    checkAll_ = new QCheckBox(this);
    checkAll_->setObjectName(QStringLiteral("cbCheckAll"));
    // Tristate lets UpdateChecks show a partly checked filter; clicks are handled by
    // CheckAllClicked rather than by the box's own cycle.
    checkAll_->setTristate(true);
    connect(checkAll_, &QCheckBox::clicked, this, &TdlgLookup::CheckAllClicked);
    clear_ = new QPushButton(this);
    clear_->setObjectName(QStringLiteral("btnClearFilter"));
    clear_->setAutoDefault(false);
    connect(clear_, &QPushButton::clicked, this, &TdlgLookup::ClearFilter);
    select_ = new QPushButton(this);
    select_->setObjectName(QStringLiteral("btnSelect"));
    select_->setDefault(true);
    connect(select_, &QPushButton::clicked, this, &TdlgLookup::Choose);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(Scale(2));
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(searchButton_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(4));
    buttons->addWidget(checkAll_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(select_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scale(4), Scale(4), Scale(4), Scale(4));
    layout->setSpacing(Scale(4));
    layout->addLayout(searchRow);
    layout->addWidget(grid_, 1);
    layout->addWidget(datasets_);
    layout->addLayout(buttons);

    // The filters show every value and the finder what was searched: nothing to type.
    const bool searches = !filter_ && !dynamic_cast<TDBFinder*>(&lookup_);
    search_->setVisible(searches);
    searchButton_->setVisible(searches);
    checkAll_->setVisible(filter_ != nullptr);
    clear_->setVisible(filter_ != nullptr);
    // The selection model exists only after setModel; each change of current row re-evaluates
    // whether Select is enabled.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TdlgLookup::RowChanged);

    Initialize();
    // Reload comes before ShowRow and FitSize: RowOfKey needs the keys it reads, and FitSize
    // measures its rows.
    Reload();
    // The row of the key the caller stands on.
    ShowRow(model_->RowOfKey(lookup_.KeyValue()));
    FitSize();
    if (searches)
        search_->setFocus();
    else
        grid_->setFocus();
}

TdlgLookup::~TdlgLookup() = default;

// The check-all caption and the window title hold translated words too, so they are rebuilt once
// the model exists.
void TdlgLookup::Translate(bool translated) {
    TfrmBasic::Translate(translated);
    searchButton_->setText(Text("Search.Caption", "Find"));
    searchButton_->setToolTip(Text("Search.Hint", "Find the typed text"));
    search_->setPlaceholderText(Text("Search.Placeholder", "Type to search"));
    datasets_->setText(Text("DatasetsApplied", "Datasets applied"));
    clear_->setText(Text("ClearFilter.Caption", "Clear"));
    clear_->setToolTip(Text("ClearFilter.Hint", "Turn off column filter"));
    select_->setText(Text("Select.Caption", "Select"));
    cancel_->setText(Text("Cancel.Caption", "Cancel"));
    if (model_) {
        UpdateChecks();
        UpdateTitle();
    }
}

// An enumeration takes its type's caption and a filter takes its table's caption. With no
// metadata, no match or an empty caption, the lookup's own caption is used.
QString TdlgLookup::LookupTitle() const {
    if (dynamic_cast<TDBFilterEnum*>(&lookup_) && MetaData)
        if (const TMDTypeItem* type = MetaData->FindType(lookup_.TableName()))
            if (!type->caption.isEmpty()) return type->caption;
    if (filter_ && MetaData)
        if (const TMDTableItem* table = MetaData->FindTable(lookup_.TableName()))
            if (!table->caption.isEmpty()) return table->caption;
    return lookup_.Caption();
}

void TdlgLookup::UpdateTitle() {
    setWindowTitle(AmountText(qint64(lookup_.RecordCount())) + QStringLiteral(" - ") + LookupTitle());
}

// The sort arrow goes on the first column with a sort direction, and only when the lookup is
// sortable.
void TdlgLookup::Reload() {
    model_->Reload();
    UpdateTitle();
    UpdateChecks();
    QHeaderView* header = grid_->horizontalHeader();
    int sorted = -1;
    for (size_t i = 0; i < lookup_.Columns().size(); ++i)
        if (lookup_.Sortable && lookup_.Columns()[i].SortDirection != sdNone) {
            sorted = static_cast<int>(i);
            break;
        }
    // A built lookup opens unsorted the first time: no arrow until its rows are really ordered.
    const auto* db = dynamic_cast<const TDBLookup*>(&lookup_);
    // A TDBLookup counts as ordered only when its opened SQL contains ORDER BY, in any case. Other
    // lookups count as ordered only after a header click in this dialog.
    const bool ordered = db ? db->OpenedSQL().contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive) : sortedHere_;
    // No arrow is shown when the sorted column is not shown in the grid.
    const int section = sorted < 0 || !ordered ? -1 : model_->Section(sorted);
    header->setSortIndicatorShown(section >= 0);
    if (section >= 0)
        header->setSortIndicator(section, lookup_.Columns()[static_cast<size_t>(sorted)].SortDirection == sdAscending
                                              ? Qt::AscendingOrder
                                              : Qt::DescendingOrder);
}

// Widths come from each column's Width sign-free and scaled. With Scale(n) = n, an enumeration
// whose longest code is 60 wide wants 110 for column 0; if column 0 was 80, column 1 loses the 30,
// from 150 to 120, but never drops below 40.
void TdlgLookup::FitSize() {
    const TColumnList& columns = lookup_.Columns();
    std::vector<int> widths;
    int lastVisible = -1;
    for (int s = 0; s < model_->columnCount(); ++s) {
        const TColumnItem& c = columns[static_cast<size_t>(model_->LookupColumn(s))];
        widths.push_back(Scale(std::abs(c.Width)));
        grid_->setColumnHidden(s, !c.Visible);
        if (c.Visible) lastVisible = s;
    }
    if (dynamic_cast<TDBFilterEnum*>(&lookup_) && widths.size() >= 2) {
        // The names are short codes: the first column fits the longest, the caption takes the rest.
        int longest = 0;
        for (int r = 0; r < model_->rowCount(); ++r)
            longest = std::max(longest, grid_->fontMetrics().horizontalAdvance(model_->Text(r, 0)));
        const int wanted = longest + Scale(50);
        const int delta = wanted - widths[0];
        widths[0] = wanted;
        widths[1] = std::max(Scale(40), widths[1] - delta);
    }
    int sum = 0;
    for (int s = 0; s < static_cast<int>(widths.size()); ++s)
        if (!grid_->isColumnHidden(s)) sum += widths[static_cast<size_t>(s)];
    // Narrow lookups are padded on the last visible column up to 224 scaled pixels; for example, a
    // sum of 180 adds 44.
    if (sum < Scale(224) && lastVisible >= 0) {
        widths[static_cast<size_t>(lastVisible)] += Scale(224) - sum;
        sum = Scale(224);
    }
    for (int s = 0; s < static_cast<int>(widths.size()); ++s) grid_->setColumnWidth(s, widths[static_cast<size_t>(s)]);

    const QMargins margins = layout()->contentsMargins();
    const int frame = grid_->frameWidth() * 2;
    // The vertical scroll bar is always on, so its width is always counted along with the frame
    // and margins.
    const int width = sum + grid_->verticalScrollBar()->sizeHint().width() + frame + margins.left() + margins.right();
    setMinimumSize(Scale(160), Scale(133));
    // The width is fixed; only the height can be resized.
    setFixedWidth(std::max(width, Scale(160)));

    // As tall as it was last, or as the rows need when that is less.
    const int kept = KeptHeights().value(lookup_.Code(), Scale(320));
    const int rows = std::max(model_->rowCount(), 1);
    // chrome is everything in the dialog's height except the grid.
    const int chrome = sizeHint().height() - grid_->sizeHint().height();
    const int needed = chrome + grid_->horizontalHeader()->sizeHint().height() + frame +
                       rows * grid_->verticalHeader()->defaultSectionSize();
    // For example, kept 320, chrome 80, header 24, frame 2 and 3 rows of 20 gives needed 166, so
    // the dialog is 166 tall, but never under 133.
    resize(width, std::max(Scale(133), std::min(kept, needed)));
}

void TdlgLookup::showEvent(QShowEvent* event) {
    TfrmBasic::showEvent(event);
    // The frame is known once shown: place again so that it too stays inside the screen.
    if (anchor_) PlaceNear(anchor_);
    // Typing goes on after the text the caller gave.
    search_->deselect();
    search_->end(false);
}

// Without an anchor, the dialog is centred over the active window and kept inside that window's
// screen. When there is no such window, or the active window is the dialog itself or has no
// screen, it is centred on the screen. An anchor is remembered so that showEvent can place the
// dialog again.
void TdlgLookup::PlaceNear(QWidget* anchor) {
    if (!anchor) {
        QWidget* over = QApplication::activeWindow();
        if (!over || over == this || !over->screen()) {
            CenterOnScreen(*this);
            return;
        }
        const QRect centred(over->geometry().center() - QPoint(width() / 2, height() / 2), size());
        move(TDialogs::KeptInside(centred, over->screen()->availableGeometry()).topLeft());
        return;
    }
    anchor_ = anchor;
    const QRect rect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QScreen* screen = anchor->screen();
    // The window's frame counts: move() places the frame, not the client area.
    const QSize outer = size() + (frameGeometry().size() - geometry().size());
    // Without a screen, the area is four times the dialog's size from the anchor's corner, so the
    // dialog lands below the anchor.
    const QRect area = screen ? screen->availableGeometry() : QRect(rect.topLeft(), outer * 4);
    move(LookupDialogPlace(outer, rect, area).topLeft());
}

int TdlgLookup::CurrentRow() const {
    const QModelIndex index = grid_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TdlgLookup::SetSearchText(const QString& text) {
    search_->setText(text);
    // An empty text starts no search, leaving the key row chosen by the constructor.
    if (!text.isEmpty()) Search();
}

// When nothing matches, the current row stays where it was; Select is re-evaluated either way.
void TdlgLookup::Search() {
    const int row = lookup_.LocateText(search_->text());
    if (row >= 0) ShowRow(row);
    RowChanged();
}

// Rows out of range, such as -1, are ignored. The first column not hidden takes the current index,
// but the last column is taken even when it is hidden.
void TdlgLookup::ShowRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    int column = 0;
    while (column < model_->columnCount() - 1 && grid_->isColumnHidden(column)) ++column;
    const QModelIndex index = model_->index(row, column);
    grid_->setCurrentIndex(index);
    grid_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// In filter mode Select only keeps the checks, so it is always enabled; otherwise it needs a
// current row.
void TdlgLookup::RowChanged() { select_->setEnabled(filter_ || CurrentRow() >= 0); }

// The current row's key is taken before the lookup re-sorts and refreshes, and the same key is
// made current in the new order. sortedHere_ lets Reload show the arrow for lookups that are not a
// TDBLookup.
void TdlgLookup::HeaderClicked(int section) {
    if (!lookup_.Sortable || section < 0 || section >= model_->columnCount()) return;
    const QString keyText = model_->KeyAt(CurrentRow());
    lookup_.ToggleSort(model_->LookupColumn(section));
    sortedHere_ = true;
    lookup_.Refresh();
    Reload();
    ShowRow(keyText.isEmpty() ? -1 : model_->RowOfKey(keyText));
    RowChanged();
}

void TdlgLookup::Choose() {
    if (filter_) {
        accept();
        return;
    }
    const int row = CurrentRow();
    if (row < 0) return;
    // The lookup's records are numbered from 1, the model's rows from 0.
    lookup_.Choose(row + 1);
    accept();
}

void TdlgLookup::ClearFilter() {
    if (!filter_) return;
    // Unchecking everything and accepting keeps the empty selection, which done would otherwise
    // restore.
    filter_->CheckAll(0);
    accept();
}

void TdlgLookup::CheckAllClicked() {
    if (!filter_) return;
    // When every value is checked, a click clears them all; from none or some, it checks them all.
    // The box's own new state is ignored.
    filter_->CheckAll(filter_->CheckState() == 1 ? 0 : 1);
    model_->ChecksChanged();
}

void TdlgLookup::UpdateChecks() {
    if (!filter_) {
        RowChanged();
        return;
    }
    const int state = filter_->CheckState();
    // Filter check state 0 is none and 1 is all; any other value shows as partly checked.
    checkAll_->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
    checkAll_->setText(QStringLiteral("  ") + Text("Selected.Caption", "Checked") + QStringLiteral(": ") +
                       AmountText(qint64(filter_->CheckedCount())));
    RowChanged();
}

void TdlgLookup::ToggleCurrent() { model_->Toggle(CurrentRow()); }

bool TdlgLookup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter without modifiers chooses from the search box as well as from the grid, so a match
        // found by typing is picked at once.
        if (enter && key->modifiers() == Qt::NoModifier) {
            Choose();
            return true;
        }
        if (watched == search_) {
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // The rows move while the typing stays in the search box.
                QApplication::sendEvent(grid_, event);
                return true;
            default: break;
            }
        }
        // Space toggles only in filter mode and only in the grid, so spaces can still be typed in
        // the search box.
        if (watched == grid_ && filter_ && key->key() == Qt::Key_Space) {
            ToggleCurrent();
            return true;
        }
    }
    return TfrmBasic::eventFilter(watched, event);
}

void TdlgLookup::done(int result) {
    // Cancel, Escape or closing the window restore the lookup state. The checks are rebuilt by
    // unchecking all and re-checking the saved texts, skipping any value that can no longer be
    // checked.
    if (result != Accepted) {
        lookup_.SetState(saved_->State);
        if (filter_) {
            filter_->CheckAll(0);
            for (const QString& v : std::as_const(saved_->Checked)) {
                try {
                    filter_->Check(v, true);
                } catch (const std::exception&) {
                }
            }
        }
    }
    // The height is kept on every close, accepted or not.
    KeptHeights().insert(lookup_.Code(), height());
    TfrmBasic::done(result);
}

bool ExecuteLookupDialog(TLookup& lookup, QWidget* anchor, const QString& initialText) {
    // The dialog is owned by the anchor's window, or by the active window when there is no anchor.
    // The search text is set before placing, so the dialog opens on the first match.
    QWidget* parent = anchor ? anchor->window() : QApplication::activeWindow();
    TdlgLookup dialog(lookup, parent);
    dialog.SetSearchText(initialText);
    dialog.PlaceNear(anchor);
    return dialog.exec() == QDialog::Accepted;
}
