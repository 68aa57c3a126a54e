/*
 * Builds and sizes the program's message box. The constructor lays out an icon beside a wrapped
 * plain-text label, with a row of a check box and buttons below; SetKind and SetIgnoreCaption then
 * choose which buttons show and which is the default. Each button ends the dialog with its
 * TMessageAnswer code, and Escape ends it through EscapeResult. Arrange fixes the size from the
 * text and the captions, on every show and on a language change while the dialog is visible.
 */
#include "shell/message_dialog.h"

#include "core/translator.h"
#include "shell/product_title.h"
#include "views/images/image_lists.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The image list is tried first by the kind's numeric value, and the style's standard icons are
// used only when it has none. Confirmation and QuestionCancel share the question icon;
// Information, and any value the switch does not name, gets the information icon.
QIcon KindIcon(TMessageKind kind) {
    QIcon icon = ListImage(TImageListKind::ImagesMessageType, static_cast<int>(kind));
    if (!icon.isNull()) return icon;
    QStyle* style = QApplication::style();
    switch (kind) {
    case TMessageKind::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TMessageKind::Confirmation:
    case TMessageKind::QuestionCancel: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case TMessageKind::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TMessageKind::Information: break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

}  // namespace

// Members are built in the header's declaration order, where panIgnore_ comes before btnYes2_ and
// btnIgnore_; swapping them there would give the two buttons an unset parent.
TdlgDialog::TdlgDialog(QWidget* parent)
    : TfrmBasic(parent), icon_(new QLabel(this)), label_(new QLabel(this)), chbCheck_(new QCheckBox(this)),
      btnYes_(new QPushButton(this)), btnNo_(new QPushButton(this)), btnClose_(new QPushButton(this)),
      panIgnore_(new QWidget(this)), btnYes2_(new QPushButton(panIgnore_)), btnIgnore_(new QPushButton(panIgnore_)) {
    setWindowTitle(ProductTitle());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The dialog is not deleted when it closes, so its state, such as Checked(), can still be read
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    icon_->setObjectName(QStringLiteral("imgKind"));
    label_->setObjectName(QStringLiteral("labMessage"));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chbCheck_->setObjectName(QStringLiteral("chbCheck"));
    chbCheck_->hide();
    btnYes_->setObjectName(QStringLiteral("btnYes"));
    btnNo_->setObjectName(QStringLiteral("btnNo"));
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    panIgnore_->setObjectName(QStringLiteral("panIgnore"));
    btnYes2_->setObjectName(QStringLiteral("btnYes2"));
    btnIgnore_->setObjectName(QStringLiteral("btnIgnore"));
    panIgnore_->hide();
    for (QPushButton* b : {btnYes_, btnNo_, btnClose_, btnYes2_, btnIgnore_}) b->setAutoDefault(true);
    connect(btnYes_, &QPushButton::clicked, this, [this] { done(int(TMessageAnswer::Yes)); });
    connect(btnYes2_, &QPushButton::clicked, this, [this] { done(int(TMessageAnswer::Yes)); });
    connect(btnNo_, &QPushButton::clicked, this, [this] { done(int(TMessageAnswer::No)); });
    connect(btnClose_, &QPushButton::clicked, this, [this] { done(int(TMessageAnswer::Close)); });
    connect(btnIgnore_, &QPushButton::clicked, this, [this] { done(int(TMessageAnswer::Ignore)); });

    // The icon beside the text; below, the check box at the left and the buttons at the right.
    const int side = Scale(ListImageSize(TImageListKind::ImagesMessageType));
    icon_->setFixedSize(side, side);
    auto* message = new QHBoxLayout;
    message->setSpacing(Scale(18));
    message->addWidget(icon_, 0, Qt::AlignTop);
    message->addWidget(label_, 1);

    auto* ignoreRow = new QHBoxLayout(panIgnore_);
    ignoreRow->setContentsMargins(0, 0, 0, 0);
    ignoreRow->setSpacing(Scale(6));
    ignoreRow->addWidget(btnYes2_);
    ignoreRow->addWidget(btnIgnore_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scale(6));
    buttons->addWidget(chbCheck_);
    buttons->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{btnYes_, btnNo_, btnClose_, panIgnore_}) buttons->addWidget(w);

    auto* root = new QVBoxLayout(this);
    const int margin = Scale(12);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(Scale(12));
    root->addLayout(message, 1);
    root->addLayout(buttons);

    // While ignoreRow_ is still false, this leaves only Close visible, and it becomes the default.
    SetKind(TMessageKind::Information);
    Initialize();
}

void TdlgDialog::SetKind(TMessageKind kind) {
    kind_ = kind;
    const int side = Scale(ListImageSize(TImageListKind::ImagesMessageType));
    icon_->setPixmap(KindIcon(kind).pixmap(side, side));
    const bool question = kind == TMessageKind::Confirmation || kind == TMessageKind::QuestionCancel;
    // With the ignore row off, Confirmation shows Yes and No, QuestionCancel shows Yes, No and
    // Close, and Error, Warning and Information show only Close. With the row on, all three are
    // hidden and panIgnore_ takes their place.
    btnYes_->setVisible(question && !ignoreRow_);
    btnNo_->setVisible(question && !ignoreRow_);
    btnClose_->setVisible(kind != TMessageKind::Confirmation && !ignoreRow_);
    // Clearing every button first leaves a single default after the kind or the row changes.
    for (QPushButton* b : {btnYes_, btnNo_, btnClose_, btnYes2_, btnIgnore_}) b->setDefault(false);
    DefaultButton()->setDefault(true);
}

void TdlgDialog::SetMessage(const QString& text) {
    message_ = text.trimmed();
    label_->setText(message_);
}

void TdlgDialog::SetCheckText(const QString& text) {
    chbCheck_->setText(text);
    chbCheck_->setVisible(!text.isEmpty());
}

void TdlgDialog::SetChecked(bool checked) { chbCheck_->setChecked(checked); }

bool TdlgDialog::Checked() const { return chbCheck_->isChecked(); }

void TdlgDialog::SetIgnoreCaption(const QString& caption) {
    // An empty caption turns the row off again; SetKind then brings the normal buttons back under
    // the new flag.
    ignoreRow_ = !caption.isEmpty();
    btnIgnore_->setText(caption);
    panIgnore_->setVisible(ignoreRow_);
    SetKind(kind_);
}

QPushButton* TdlgDialog::DefaultButton() const {
    if (ignoreRow_) return btnIgnore_;
    // For a question the default is No, so Enter answers No unless another button has the focus.
    if (kind_ == TMessageKind::Confirmation || kind_ == TMessageKind::QuestionCancel) return btnNo_;
    return btnClose_;
}

int TdlgDialog::EscapeResult() const {
    // Escape and the title bar's close both reach this through reject(). With the ignore row the
    // answer is Cancel, which no button gives; a Confirmation, which has no Close button, answers
    // No; every other kind answers Close.
    if (ignoreRow_) return int(TMessageAnswer::Cancel);
    if (kind_ == TMessageKind::Confirmation) return int(TMessageAnswer::No);
    return int(TMessageAnswer::Close);
}

void TdlgDialog::reject() { done(EscapeResult()); }

void TdlgDialog::Translate(bool) { Retranslate(); }

void TdlgDialog::Retranslate() {
    const QString yes =
        GetText(QStringLiteral("TransConfirmation"), QStringLiteral("Ok.Caption"), QStringLiteral("Yes"));
    btnYes_->setText(yes);
    btnYes2_->setText(yes);
    btnNo_->setText(
        GetText(QStringLiteral("TransConfirmation"), QStringLiteral("Cancel.Caption"), QStringLiteral("No")));
    btnClose_->setText(GetText(QStringLiteral("Base"), QStringLiteral("Close.Caption"), QStringLiteral("Close")));
}

void TdlgDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        // Captions change width with the language, so a visible dialog is sized again.
        if (isVisible()) Arrange();
    }
    TfrmBasic::changeEvent(event);
}

void TdlgDialog::showEvent(QShowEvent* event) {
    // Sizing on each show measures any text or kind changed since the last show; the focus then
    // starts on the default button.
    Arrange();
    DefaultButton()->setFocus();
    TfrmBasic::showEvent(event);
}

void TdlgDialog::Arrange() {
    // The row's buttons of one width, as wide as the widest caption needs; the wide one wider.
    int buttonWidth = Scale(75);
    // Hidden buttons count too, so the width stays the same across kinds. Example: at 96 DPI,
    // hints of 60, 90 and 70 pixels make every button 90 wide; if all hints are under 75, all
    // buttons are 75.
    for (QPushButton* b : {btnYes_, btnNo_, btnClose_, btnYes2_})
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
    for (QPushButton* b : {btnYes_, btnNo_, btnClose_, btnYes2_}) b->setFixedWidth(buttonWidth);
    btnIgnore_->setMinimumWidth(std::max(Scale(150), btnIgnore_->sizeHint().width()));

    // When there is no screen at all, a 4096-pixel square bounds the caps below.
    QRect screen(0, 0, 4096, 4096);
    if (QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    // A word the label can not break (a path, an address) widens the dialog up to the screen.
    int longestWord = 0;
    // Each run of non-space characters is measured one pixel wider than its advance. The longest
    // sets the label's minimum width, capped at 80% of the screen: on a 1920-wide screen, a
    // 2000-pixel path gets 1536.
    for (const QString& word : message_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, label_->fontMetrics().horizontalAdvance(word) + 1);
    label_->setMinimumWidth(std::min(longestWord, screen.width() * 8 / 10));

    // The layout's own minimum (buttons, check box, that word) or 419 at 96 DPI, the height
    // that the wrapped text needs at that width.
    layout()->activate();
    const int width = std::min(std::max(Scale(419), layout()->minimumSize().width()), screen.width() * 9 / 10);
    const int height = std::max(Scale(104), layout()->totalHeightForWidth(width));
    setFixedSize(width, std::min(height, screen.height() * 9 / 10));
}
