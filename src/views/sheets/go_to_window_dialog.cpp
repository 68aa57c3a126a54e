/*
 * Lists the table windows of all sheets, or of one chosen sheet, keeps those whose name holds the
 * filter text (case ignored), and lets the user pick one. The combo's first entry means all sheets
 * and entry i+1 stands for sheet i; changing the combo or the filter rebuilds the list through
 * Fill. Each list item stores a raw pointer to its window, which Chosen returns as it is.
 */
#include "views/sheets/go_to_window_dialog.h"

#include "core/translator.h"
#include "tables/trd_table.h"
#include "views/forms/form_support.h"
#include "views/images/image_lists.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheet_texts.h"
#include "views/sheets/table_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TdlgGoToWindow::TdlgGoToWindow(QWidget* parent, const TSheetList& sheets) : TfrmBasic(parent), sheets_(sheets) {
    setObjectName(QStringLiteral("TdlgGoToWindow"));
    sheet_ = new QComboBox(this);
    // This empty first entry means all sheets; Translate gives it its text.
    sheet_->addItem(QString());
    for (int i = 0; i < sheets.Count(); ++i)
        sheet_->addItem(ListImage(TImageListKind::PageImages, sheets.At(i)->ImageIndex()), sheets.At(i)->Caption());
    filter_ = new QLineEdit(this);
    filter_->setClearButtonEnabled(true);
    list_ = new QListWidget(this);
    list_->setIconSize(QSize(16, 16));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking an item accepts at once, like OK.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(sheet_, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
    connect(filter_, &QLineEdit::textChanged, this, [this] { Fill(); });
    // OK is on only while a row is current, so an empty list can't be accepted.
    connect(list_, &QListWidget::currentRowChanged, this,
            [this, buttons](int row) { buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0); });

    sheetLabel_ = new QLabel(this);
    sheetLabel_->setBuddy(sheet_);
    filterLabel_ = new QLabel(this);
    filterLabel_->setBuddy(filter_);
    auto* form = new QFormLayout;
    form->addRow(sheetLabel_, sheet_);
    form->addRow(filterLabel_, filter_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(360, 420);
    // The first Fill runs here, before any signal has fired, so the list is full when the dialog
    // opens.
    Fill();
    filter_->setFocus();
    Initialize();
}

void TdlgGoToWindow::Translate(bool) {
    const QString group = QStringLiteral("GoToWindow");
    setWindowTitle(GetText(group, QStringLiteral("Caption"), QStringLiteral("Go To Window")));
    sheetLabel_->setText(GetText(group, QStringLiteral("Sheet"), QStringLiteral("&Sheet:")));
    filterLabel_->setText(GetText(group, QStringLiteral("Filter"), QStringLiteral("&Find:")));
    sheet_->setItemText(0, SheetTexts::ShowAllSheets());
}

void TdlgGoToWindow::Fill() {
    list_->clear();
    const QString text = filter_->text().trimmed();
    // Combo index 0 gives -1 for all sheets; index 3 gives sheet 2.
    const int only = sheet_->currentIndex() - 1;
    for (int i = 0; i < sheets_.Count(); ++i) {
        if (only >= 0 && i != only) continue;
        const TSheetItem* s = sheets_.At(i);
        for (int k = 0; k < s->Windows().Count(); ++k) {
            TTableWindow* w = s->Windows().At(k);
            // A window with no table is listed and matched by its code.
            const QString name = w->Table() ? w->Table()->GetShortCaption() : w->Code();
            if (!text.isEmpty() && !name.contains(text, Qt::CaseInsensitive)) continue;
            auto* item =
                new QListWidgetItem(ListImage(TImageListKind::Images16, w->Table() ? w->Table()->GetIconIndex() : -1),
                                    only >= 0 ? name : name + QStringLiteral("  \u2014  ") + s->Caption(), list_);
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(w)));
        }
    }
    // The first match becomes current so Enter picks it at once; with no match nothing is current
    // and OK is off.
    list_->setCurrentRow(list_->count() > 0 ? 0 : -1);
}

TTableWindow* TdlgGoToWindow::Chosen() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? static_cast<TTableWindow*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Setting the text fires textChanged, which refills the list.
void TdlgGoToWindow::SetFilter(const QString& text) { filter_->setText(text); }

// Takes combo numbering: 0 for all sheets, i+1 for sheet i.
void TdlgGoToWindow::SelectSheet(int comboIndex) { sheet_->setCurrentIndex(comboIndex); }

// Counts the rows left after the current sheet choice and filter.
int TdlgGoToWindow::VisibleCount() const { return list_->count(); }
