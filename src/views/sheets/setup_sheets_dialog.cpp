/*
 * Lets the user add, rename, delete and reorder sheets and close their windows, all on a
 * TSheetsSetup draft that Of takes from the live sheet list. Edits change only the draft: Fill
 * rebuilds the sheet list widget from it, FillWindows rebuilds the windows list of the current
 * sheet, and each edit enables the Apply button. Apply hands the whole draft to OnApply and
 * disables the button again. OK applies only while Apply is enabled. Sheets are told apart by Id,
 * which is stored on each list item so a drag can be mapped back to the draft.
 */
#include "views/sheets/setup_sheets_dialog.h"

#include "core/message_service.h"
#include "core/translator.h"
#include "tables/param_set.h"
#include "tables/trd_table.h"
#include "views/forms/form_support.h"
#include "views/images/image_lists.h"
#include "views/sheets/edit_sheet_dialog.h"
#include "views/sheets/sheet_texts.h"
#include "views/sheets/table_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Looks up the dialog's texts by key, passing the English text along with the key.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("SetupSheets"), QString::fromLatin1(key), QString::fromUtf8(english));
}

}  // namespace

// Snapshots the sheets in list order. Each window is captioned with its table's short caption, or
// with its code when it has no table. Every sheet gets a Windows entry, even one with no windows.
TSheetsSetup TSheetsSetup::Of(const TSheetList& sheets) {
    TSheetsSetup setup;
    for (int i = 0; i < sheets.Count(); ++i) {
        const TSheetItem* s = sheets.At(i);
        setup.Sheets.push_back({s->Id(), s->Caption(), s->ImageIndex()});
        auto& windows = setup.Windows[s->Id()];
        for (int k = 0; k < s->Windows().Count(); ++k) {
            const TTableWindow* w = s->Windows().At(k);
            windows.push_back({w->Id(), w->Table() ? w->Table()->GetShortCaption() : w->Code()});
        }
    }
    return setup;
}

TdlgSetupSheets::TdlgSetupSheets(QWidget* parent, TSheetsSetup setup) : TfrmBasic(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("TdlgSetupSheets"));
    sheets_ = new QListWidget(this);
    // Dragging a row reorders the list, and the model's rowsMoved signal then calls ReadOrder to
    // reorder the draft.
    sheets_->setDragDropMode(QAbstractItemView::InternalMove);
    sheets_->setIconSize(QSize(16, 16));
    windows_ = new QListWidget(this);
    // Several windows can be selected and closed at once.
    windows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    windowsCaption_ = new QLabel(this);
    windowsCaption_->setBuddy(windows_);

    add_ = new QPushButton(this);
    modify_ = new QPushButton(this);
    delete_ = new QPushButton(this);
    close_ = new QPushButton(this);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    apply_ = buttons->button(QDialogButtonBox::Apply);
    // Apply stays disabled until an edit; its enabled state is the dialog's only record of
    // unapplied changes.
    apply_->setEnabled(false);

    connect(add_, &QPushButton::clicked, this, [this] {
        // A new sheet is offered only while the sheet limit allows one more. The existing captions
        // go to the editor, with an empty name and image -1 as start values.
        if (!CheckSheetLimit(static_cast<int>(setup_.Sheets.size()))) return;
        QStringList names;
        for (const auto& s : setup_.Sheets) names << s.Caption;
        QString name;
        int image = -1;
        if (ExecuteEditSheet(this, names, name, image)) AddSheet(name, image);
    });
    connect(modify_, &QPushButton::clicked, this, [this] {
        // The names passed leave out the sheet being edited, and the editor starts from that
        // sheet's caption and image.
        const int row = sheets_->currentRow();
        if (row < 0) return;
        QStringList names;
        for (int i = 0; i < static_cast<int>(setup_.Sheets.size()); ++i)
            if (i != row) names << setup_.Sheets[static_cast<size_t>(i)].Caption;
        QString name = setup_.Sheets[static_cast<size_t>(row)].Caption;
        int image = setup_.Sheets[static_cast<size_t>(row)].ImageIndex;
        if (ExecuteEditSheet(this, names, name, image)) ModifySheet(name, image);
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        const int row = sheets_->currentRow();
        if (row < 0) return;
        if (ShowMessage(TMessageKind::Confirmation,
                        SheetTexts::DeleteSheet(setup_.Sheets[static_cast<size_t>(row)].Caption)) ==
            TMessageAnswer::Yes)
            DeleteSheet();
    });
    connect(close_, &QPushButton::clicked, this, [this] { CloseWindows(); });
    connect(sheets_, &QListWidget::currentRowChanged, this, [this] { FillWindows(); });
    connect(sheets_->model(), &QAbstractItemModel::rowsMoved, this, [this] { ReadOrder(); });
    connect(sheets_, &QListWidget::itemDoubleClicked, modify_, &QPushButton::click);
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // OK applies pending changes first, so accepting keeps the edits.
        if (apply_->isEnabled()) Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(add_);
    side->addWidget(modify_);
    side->addWidget(delete_);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(sheets_, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(windows_, 1);
    auto* bottomSide = new QVBoxLayout;
    bottomSide->addWidget(close_);
    bottomSide->addStretch();
    bottom->addLayout(bottomSide);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(windowsCaption_);
    layout->addLayout(bottom, 1);
    layout->addWidget(buttons);
    resize(480, 460);
    // Fill(0) selects the first sheet, if there is one, and lists its windows.
    Fill(0);
    Initialize();
}

void TdlgSetupSheets::Translate(bool) {
    setWindowTitle(Text("Caption", "Setup Sheets"));
    add_->setText(Text("Add", "&Add..."));
    modify_->setText(Text("Modify", "&Modify..."));
    delete_->setText(Text("Delete", "&Delete"));
    close_->setText(Text("CloseWindow", "&Close Window"));
    // Rebuilt here so the windows caption is retranslated too.
    FillWindows();
}

void TdlgSetupSheets::Fill(int select) {
    // Signals are blocked while the list is rebuilt, so currentRowChanged does not refill the
    // windows for each item; FillWindows runs once at the end instead.
    QSignalBlocker block(sheets_);
    sheets_->clear();
    for (const TSheetDraft& s : setup_.Sheets) {
        auto* item = new QListWidgetItem(ListImage(TImageListKind::PageImages, s.ImageIndex), s.Caption, sheets_);
        // The Id on each item lets ReadOrder map the dragged order back to the draft.
        item->setData(Qt::UserRole, s.Id);
    }
    // The selection is clamped to the last row. With 3 sheets, Fill(5) selects row 2; with none,
    // count-1 is -1 and no row is current.
    sheets_->setCurrentRow(std::min(select, sheets_->count() - 1));
    FillWindows();
}

void TdlgSetupSheets::FillWindows() {
    const int row = sheets_->currentRow();
    windows_->clear();
    // Modify and Delete need a current row that lies inside the draft.
    const bool has = row >= 0 && row < static_cast<int>(setup_.Sheets.size());
    modify_->setEnabled(has);
    delete_->setEnabled(has);
    windowsCaption_->setText(has ? SheetTexts::WindowsOf(setup_.Sheets[static_cast<size_t>(row)].Caption) : QString());
    if (!has) {
        close_->setEnabled(false);
        return;
    }
    // Windows already marked closed are left out, so a close shows at once even though nothing has
    // been applied.
    for (const auto& w : setup_.Windows[setup_.Sheets[static_cast<size_t>(row)].Id]) {
        if (setup_.ClosedWindows.contains(w.Id)) continue;
        auto* item = new QListWidgetItem(w.Caption, windows_);
        item->setData(Qt::UserRole, w.Id);
    }
    close_->setEnabled(windows_->count() > 0);
}

// Rebuilds the draft in the list's order by matching each item's Id. The draft is replaced only
// when the rebuilt list holds as many sheets as the draft; otherwise the previous order is kept.
void TdlgSetupSheets::ReadOrder() {
    std::vector<TSheetDraft> ordered;
    for (int i = 0; i < sheets_->count(); ++i) {
        const QString id = sheets_->item(i)->data(Qt::UserRole).toString();
        for (const TSheetDraft& s : setup_.Sheets)
            if (s.Id == id) ordered.push_back(s);
    }
    if (ordered.size() == setup_.Sheets.size()) setup_.Sheets = std::move(ordered);
    Changed(true);
}

void TdlgSetupSheets::AddSheet(const QString& name, int imageIndex) {
    // The new sheet gets a fresh GUID as its Id and is selected at the end of the list.
    setup_.Sheets.push_back({TBaseParamSet::NewGuid(), name, imageIndex});
    Fill(static_cast<int>(setup_.Sheets.size()) - 1);
    Changed(true);
}

void TdlgSetupSheets::ModifySheet(const QString& name, int imageIndex) {
    const int row = sheets_->currentRow();
    if (row < 0) return;
    TSheetDraft& s = setup_.Sheets[static_cast<size_t>(row)];
    // An empty name keeps the caption, while the image is always replaced.
    if (!name.isEmpty()) s.Caption = name;
    s.ImageIndex = imageIndex;
    Fill(row);
    Changed(true);
}

void TdlgSetupSheets::DeleteSheet() {
    const int row = sheets_->currentRow();
    if (row < 0) return;
    const QString id = setup_.Sheets[static_cast<size_t>(row)].Id;
    // All of the deleted sheet's windows are marked closed, so applying the draft closes them as
    // well.
    for (const auto& w : setup_.Windows[id]) setup_.ClosedWindows << w.Id;
    setup_.Sheets.erase(setup_.Sheets.begin() + row);
    // Selection moves to the previous row, or to row 0. Deleting row 0 of three selects the former
    // second sheet, and deleting the only sheet leaves none selected.
    Fill(std::max(0, row - 1));
    Changed(true);
}

void TdlgSetupSheets::CloseWindows() {
    // Selected windows are marked closed by Id, and FillWindows then drops them from the list.
    for (QListWidgetItem* item : windows_->selectedItems()) setup_.ClosedWindows << item->data(Qt::UserRole).toString();
    FillWindows();
    Changed(true);
}

void TdlgSetupSheets::Apply() {
    // OnApply receives the whole draft. The draft itself is kept, so further edits build on it.
    if (OnApply) OnApply(setup_);
    Changed(false);
}

void TdlgSetupSheets::Changed(bool changed) { apply_->setEnabled(changed); }
