/*
 * Shows one transaction's confirmation from a TConfirmationModel. At the top is a band with the
 * kind's icon and the subject, tinted by the model's side colour. Below it are a read-only
 * name/value list and the answer buttons. Translate and LanguageChange events both go through
 * Retranslate, which rebuilds the rows from the model and refits the dialog to them. Ask places
 * the dialog, runs it modally and saves its place. InstallConfirmationDialog registers, through
 * SetConfirmUI, a callback that builds a dialog on the stack for each model it receives.
 */
#include "shell/confirmation_dialog.h"

#include "core/translator.h"
#include "shell/main_window.h"
#include "trading/confirmation_model.h"
#include "views/controls/drawing.h"
#include "views/forms/dialog_positions.h"
#include "views/images/image_lists.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Looks up translations in the TransConfirmation section, with English as the fallback; the
// English text is read as Latin-1.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TransConfirmation"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// Falls back to the style's question icon when the image list has no image for this kind.
QIcon KindIcon(int kind) {
    QIcon icon = ListImage(TImageListKind::ImagesMessageType, kind);
    return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion) : icon;
}

}  // namespace

TdlgConfirmation::TdlgConfirmation(TConfirmationModel& model, QWidget* parent)
    : TfrmBasic(parent), model_(model), band_(new QWidget(this)), icon_(new QLabel(band_)), subject_(new QLabel(band_)),
      list_(new QTreeWidget(this)), btnYes_(new QPushButton(this)), btnNo_(new QPushButton(this)),
      btnAbort_(new QPushButton(this)), btnClose_(new QPushButton(this)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    band_->setObjectName(QStringLiteral("panTop"));
    icon_->setObjectName(QStringLiteral("imgKind"));
    subject_->setObjectName(QStringLiteral("memSubject"));
    list_->setObjectName(QStringLiteral("lvParams"));
    btnYes_->setObjectName(QStringLiteral("btnYes"));
    btnNo_->setObjectName(QStringLiteral("btnNo"));
    btnAbort_->setObjectName(QStringLiteral("btnAbort"));
    btnClose_->setObjectName(QStringLiteral("btnClose"));

    // The band carries the side's colour behind the icon and the subject.
    band_->setAutoFillBackground(true);
    // A colour of 0 leaves the band on the default palette; any other colour also gets black text
    // over it.
    if (const int colour = model_.SideColour()) {
        QPalette palette = band_->palette();
        palette.setColor(QPalette::Window, ColourOf(static_cast<uint32_t>(colour)));
        palette.setColor(QPalette::WindowText, Qt::black);
        band_->setPalette(palette);
    }
    // The icon's side is the image list's size, scaled, and the label is fixed to that square.
    const int side = Scale(ListImageSize(TImageListKind::ImagesMessageType));
    icon_->setPixmap(KindIcon(model_.MessageKind).pixmap(side, side));
    icon_->setFixedSize(side, side);
    // Plain text, so a subject that contains markup characters shows exactly as given.
    subject_->setTextFormat(Qt::PlainText);
    subject_->setWordWrap(true);
    subject_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    subject_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    subject_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont bold = subject_->font();
    bold.setBold(true);
    subject_->setFont(bold);
    auto* bandLayout = new QHBoxLayout(band_);
    bandLayout->setContentsMargins(Scale(8), Scale(8), Scale(12), Scale(8));
    bandLayout->setSpacing(Scale(10));
    bandLayout->addWidget(icon_, 0, Qt::AlignTop);
    bandLayout->addWidget(subject_, 1);

    // The parameters: read, never edited; every row shows without scrolling.
    list_->setColumnCount(2);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // There is no horizontal scroll bar; FitToContents sizes the columns to their widest texts
    // instead.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->header()->setSectionsMovable(false);
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);

    for (QPushButton* b : {btnYes_, btnNo_, btnAbort_, btnClose_}) b->setAutoDefault(true);
    connect(btnYes_, &QPushButton::clicked, this, [this] { done(crYes); });
    connect(btnNo_, &QPushButton::clicked, this, [this] { done(crNo); });
    connect(btnAbort_, &QPushButton::clicked, this, [this] { done(crAbort); });
    connect(btnClose_, &QPushButton::clicked, this, [this] { done(crClose); });
    // View mode replaces Yes and No with Close. Abort shows only when the model offers it, in
    // either mode.
    const bool view = model_.ViewOnly();
    btnYes_->setVisible(!view);
    btnNo_->setVisible(!view);
    btnAbort_->setVisible(model_.HasAbort());
    btnClose_->setVisible(view);
    // Enter sends what the dialog shows; Escape (No) keeps it back.
    DefaultButton()->setDefault(true);

    // Right-aligned: without Abort, Yes and No move one place to the right.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(6));
    buttons->addStretch(1);
    for (QPushButton* b : {btnYes_, btnNo_, btnAbort_, btnClose_}) buttons->addWidget(b);

    auto* body = new QVBoxLayout;
    const int margin = Scale(10);
    body->setContentsMargins(margin, margin, margin, margin);
    body->setSpacing(Scale(8));
    body->addWidget(list_, 1);
    body->addLayout(buttons);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(band_);
    root->addLayout(body, 1);

    setTabOrder(btnYes_, btnNo_);
    setTabOrder(btnNo_, btnAbort_);
    Initialize();
}

void TdlgConfirmation::Translate(bool) { Retranslate(); }

void TdlgConfirmation::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) Retranslate();
    TfrmBasic::changeEvent(event);
}

void TdlgConfirmation::Retranslate() {
    // The caption and the subject come from the model, not from the translation table.
    setWindowTitle(model_.Caption());
    subject_->setText(model_.Subject());
    btnYes_->setText(Text("Ok.Caption", "Yes"));
    btnNo_->setText(Text("Cancel.Caption", "No"));
    btnAbort_->setText(Text("Abort.Caption", "Abort"));
    btnClose_->setText(Text("Close.Caption", "Close"));
    list_->setHeaderLabels({Text("Name.Caption", "Name"), Text("Value.Caption", "Value")});
    // The rows are rebuilt from the model on every pass, so the size is refitted after them.
    FillRows();
    FitToContents();
}

void TdlgConfirmation::FillRows() {
    // The model rebuilds its rows first; the list is then cleared and filled in the model's order.
    model_.Rebuild();
    list_->clear();
    for (const TConfirmationModel::TRow& row : model_.Rows()) {
        auto* item = new QTreeWidgetItem(list_, QStringList{row.Name, row.Value});
        // Numeric values are right-aligned in the value column; all others are left-aligned.
        item->setTextAlignment(1, (row.Numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
}

void TdlgConfirmation::FitToContents() {
    // Columns as wide as their widest text, so no caption or value is cut.
    const int pad = Scale(12);
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    // The padding is added after the resize, so the widest text does not touch the column edge.
    list_->setColumnWidth(0, list_->columnWidth(0) + pad);
    // The value column is at least as wide as its header caption.
    const int valueWidth = std::max(list_->columnWidth(1), list_->header()->sectionSizeHint(1)) + pad;
    const int frame = 2 * list_->frameWidth();
    const int rows = list_->topLevelItemCount();
    const int rowHeight = rows > 0 ? list_->sizeHintForRow(0) : list_->fontMetrics().height();

    // This square serves as the screen only when neither the dialog nor the application reports
    // one.
    QRect screen(0, 0, 4096, 4096);
    if (QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    // A list longer or wider than the screen scrolls rather than pushing the buttons off it.
    list_->setMinimumSize(
        std::min(list_->columnWidth(0) + valueWidth + frame, screen.width() * 8 / 10),
        std::min(list_->header()->sizeHint().height() + rows * rowHeight + frame + Scale(2), screen.height() * 6 / 10));
    for (QPushButton* b : {btnYes_, btnNo_, btnAbort_, btnClose_})
        b->setMinimumWidth(std::max(Scale(75), b->sizeHint().width()));
    // The minimum width and height are each capped at 90% of the screen; on an available area of
    // 1920 by 1080 the caps are 1728 and 972. The model's ClientHeight is scaled like the other
    // sizes.
    setMinimumWidth(std::min(Scale(420), screen.width() * 9 / 10));
    setMinimumHeight(std::min(Scale(model_.ClientHeight()), screen.height() * 9 / 10));
    // Resizing and activating the layout applies the new minimums at once, including on a
    // retranslation while the dialog is shown.
    adjustSize();
    layout()->activate();
}

// Close in view mode, where Yes is hidden; Yes otherwise.
QPushButton* TdlgConfirmation::DefaultButton() const { return model_.ViewOnly() ? btnClose_ : btnYes_; }

// Escape and the title-bar cross never answer Abort.
void TdlgConfirmation::reject() { done(model_.ViewOnly() ? crClose : crNo); }

void TdlgConfirmation::showEvent(QShowEvent* event) {
    TfrmBasic::showEvent(event);
    // Focus moves to the default button each time the dialog shows, after the base class has
    // handled the event.
    DefaultButton()->setFocus();
}

int TdlgConfirmation::Ask(TDialogs* positions) {
    // With a store, the dialog reappears where it was last; without one, it is centred on the
    // screen.
    if (positions)
        RestorePosition(*positions);
    else
        CenterOnScreen(*this);
    const int result = exec();
    // The place is saved whatever the answer.
    if (positions) SavePosition(*positions);
    return result;
}

void InstallConfirmationDialog(QWidget* parent) {
    // If the parent window is destroyed before a confirmation is asked, data() returns null and
    // the active window is used instead.
    QPointer<QWidget> owner(parent);
    SetConfirmUI([owner](TConfirmationModel& model) {
        QWidget* parentWidget = owner.data();
        TdlgConfirmation dialog(model, parentWidget ? parentWidget : QApplication::activeWindow());
        // Only the main window carries a position store; a dialog with any other parent is
        // centred.
        auto* main = dynamic_cast<TfrmMain*>(parentWidget);
        return dialog.Ask(main ? &main->Dialogs() : nullptr);
    });
}
