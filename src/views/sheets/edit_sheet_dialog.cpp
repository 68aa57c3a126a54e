/*
 * Builds a modal dialog for a sheet's name and page icon and returns the choice through
 * ExecuteEditSheet. Every change to the name runs Check, which shows a hint and turns OK off when
 * the trimmed name is empty or equals another sheet's name, ignoring case. The icon list starts
 * with a None entry holding -1, followed by each page image found among numbers 0 to 63, each item
 * keeping its image number as user data.
 */
#include "views/sheets/edit_sheet_dialog.h"

#include "core/translator.h"
#include "views/forms/form_support.h"
#include "views/images/image_lists.h"
#include "views/sheets/sheet_texts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int MaxSheetName = 64;
constexpr int MaxPageImages = 64;
}  // namespace

TdlgEditSheet::TdlgEditSheet(QWidget* parent, const QStringList& otherNames, const QString& name, int imageIndex)
    : TfrmBasic(parent), others_(otherNames) {
    setObjectName(QStringLiteral("TdlgEditSheet"));
    // A longer incoming name is cut to 64 characters, the edit's own limit.
    name_ = new QLineEdit(name.left(MaxSheetName), this);
    name_->setMaxLength(MaxSheetName);
    hint_ = new QLabel(this);
    hint_->setStyleSheet(QStringLiteral("color: #B00000;"));
    icons_ = new QListWidget(this);
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(16, 16));
    icons_->setGridSize(QSize(28, 28));
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    // Tall enough for four grid rows of 28 pixels plus a small margin.
    icons_->setMinimumHeight(4 * 28 + 8);
    auto* none = new QListWidgetItem(icons_);
    // The None entry is always row 0; Translate sets its text by that row.
    none->setData(Qt::UserRole, -1);
    for (int i = 0; i < MaxPageImages; ++i) {
        const QIcon icon = ListImage(TImageListKind::PageImages, i);
        // Missing images are skipped, so list rows and image numbers can differ; the tooltip shows
        // the number counted from 1.
        if (icon.isNull()) continue;
        auto* item = new QListWidgetItem(icon, QString(), icons_);
        item->setData(Qt::UserRole, i);
        item->setToolTip(QString::number(i + 1));
    }
    // Selects the row whose stored number equals imageIndex; if none matches, for example 70 or a
    // missing image, row 0 (None) is chosen.
    for (int row = 0; row < icons_->count(); ++row)
        if (icons_->item(row)->data(Qt::UserRole).toInt() == imageIndex) icons_->setCurrentRow(row);
    if (!icons_->currentItem()) icons_->setCurrentRow(0);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(name_, &QLineEdit::textChanged, this, [this] { Check(); });

    nameLabel_ = new QLabel(this);
    nameLabel_->setBuddy(name_);
    iconLabel_ = new QLabel(this);
    iconLabel_->setBuddy(icons_);
    auto* form = new QFormLayout;
    form->addRow(nameLabel_, name_);
    form->addRow(QString(), hint_);
    form->addRow(iconLabel_, icons_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    // Runs once at the start so OK begins off for an empty or taken name.
    Check();
    Initialize();
}

void TdlgEditSheet::Translate(bool) {
    const QString group = QStringLiteral("EditSheet");
    setWindowTitle(GetText(group, QStringLiteral("Caption"), QStringLiteral("Edit Sheet")));
    nameLabel_->setText(GetText(group, QStringLiteral("Name"), QStringLiteral("&Name:")));
    iconLabel_->setText(GetText(group, QStringLiteral("Icon"), QStringLiteral("&Icon:")));
    icons_->item(0)->setText(GetText(group, QStringLiteral("NoIcon"), QStringLiteral("None")));
    // Runs again so the hint text follows the new language.
    Check();
}

QString TdlgEditSheet::SheetName() const { return name_->text().trimmed(); }

int TdlgEditSheet::ImageIndex() const {
    // With no current item the result is -1, the same as None.
    return icons_->currentItem() ? icons_->currentItem()->data(Qt::UserRole).toInt() : -1;
}

void TdlgEditSheet::Check() {
    const QString name = SheetName();
    // The trimmed name is compared, so " Sales " clashes with "sales".
    const bool used = std::any_of(others_.begin(), others_.end(),
                                  [&](const QString& o) { return o.compare(name, Qt::CaseInsensitive) == 0; });
    hint_->setText(used ? SheetTexts::NameUsed() : QString());
    hint_->setVisible(used);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!name.isEmpty() && !used);
}

bool ExecuteEditSheet(QWidget* parent, const QStringList& otherNames, QString& name, int& imageIndex) {
    TdlgEditSheet dialog(parent, otherNames, name, imageIndex);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The trimmed name is handed back, not the raw text.
    name = dialog.SheetName();
    imageIndex = dialog.ImageIndex();
    return true;
}
