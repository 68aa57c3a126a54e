#include "shell/message_dialog.h"

#include "core/translator.h"
#include "shell/product_title.h"
#include "views/images/image_lists.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {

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

TdlgDialog::TdlgDialog(QWidget* parent)
    : TfrmBasic(parent), icon_(new QLabel(this)), label_(new QLabel(this)), chbCheck_(new QCheckBox(this)),
      btnYes_(new QPushButton(QStringLiteral("Yes"), this)), btnNo_(new QPushButton(QStringLiteral("No"), this)),
      btnClose_(new QPushButton(QStringLiteral("Close"), this)), panIgnore_(new QWidget(this)),
      btnYes2_(new QPushButton(QStringLiteral("Yes"), panIgnore_)), btnIgnore_(new QPushButton(panIgnore_)) {
    setWindowTitle(ProductTitle());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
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
    SetKind(TMessageKind::Information);
    Initialize();
}

void TdlgDialog::SetKind(TMessageKind kind) {
    kind_ = kind;
    const int side = Scale(ListImageSize(TImageListKind::ImagesMessageType));
    icon_->setPixmap(KindIcon(kind).pixmap(side, side));
    const bool question = kind == TMessageKind::Confirmation || kind == TMessageKind::QuestionCancel;
    btnYes_->setVisible(question && !ignoreRow_);
    btnNo_->setVisible(question && !ignoreRow_);
    btnClose_->setVisible(kind != TMessageKind::Confirmation && !ignoreRow_);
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
    ignoreRow_ = !caption.isEmpty();
    btnIgnore_->setText(caption);
    panIgnore_->setVisible(ignoreRow_);
    SetKind(kind_);
}

QPushButton* TdlgDialog::DefaultButton() const {
    if (ignoreRow_) return btnIgnore_;
    if (kind_ == TMessageKind::Confirmation || kind_ == TMessageKind::QuestionCancel) return btnNo_;
    return btnClose_;
}

int TdlgDialog::EscapeResult() const {
    if (ignoreRow_) return int(TMessageAnswer::Cancel);
    if (kind_ == TMessageKind::Confirmation) return int(TMessageAnswer::No);
    return int(TMessageAnswer::Close);
}

void TdlgDialog::reject() { done(EscapeResult()); }

void TdlgDialog::Translate(bool translated) {
    if (!translated) return;
    const QString yes = GetText(QStringLiteral("TransConfirmation"), QStringLiteral("Ok.Caption"), btnYes_->text());
    btnYes_->setText(yes);
    btnYes2_->setText(yes);
    btnNo_->setText(GetText(QStringLiteral("TransConfirmation"), QStringLiteral("Cancel.Caption"), btnNo_->text()));
    btnClose_->setText(GetText(QStringLiteral("Base"), QStringLiteral("Close.Caption"), btnClose_->text()));
}

void TdlgDialog::showEvent(QShowEvent* event) {
    Arrange();
    DefaultButton()->setFocus();
    TfrmBasic::showEvent(event);
}

void TdlgDialog::Arrange() {
    const int margin = Scale(12);
    const int gap = Scale(6);
    const int side = Scale(32);
    const int labelLeft = Scale(62);
    const int labelRight = Scale(20);  // 62 + 337 + 20 = 419

    // The bottom row, right to left.
    std::vector<QPushButton*> row;
    if (ignoreRow_) {
        row = {btnIgnore_, btnYes2_};
    } else {
        for (QPushButton* b : {btnClose_, btnNo_, btnYes_})
            if (!b->isHidden()) row.push_back(b);
    }
    int buttonHeight = Scale(25);
    for (QPushButton* b : row) buttonHeight = std::max(buttonHeight, b->sizeHint().height());
    std::vector<int> widths;
    int rowWidth = 0;
    for (QPushButton* b : row) {
        int w = std::max(Scale(75), b->sizeHint().width());
        if (b == btnIgnore_) w = std::max(Scale(150), w);
        widths.push_back(w);
        rowWidth += w + (rowWidth ? gap : 0);
    }
    const bool checkShown = !chbCheck_->isHidden();
    const int checkWidth = checkShown ? chbCheck_->sizeHint().width() : 0;
    int width = std::max(Scale(419), margin + checkWidth + (checkShown ? margin : 0) + rowWidth + margin);

    // A word the label can not break (a path, an address) widens the dialog up to the screen.
    int longestWord = 0;
    for (const QString& word : message_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, label_->fontMetrics().horizontalAdvance(word) + 1);
    int widest = labelLeft + longestWord + labelRight;
    if (QScreen* screen = this->screen()) widest = std::min(widest, screen->availableGeometry().width() * 9 / 10);
    width = std::max(width, widest);

    const int labelWidth = width - labelLeft - labelRight;
    const int labelHeight = label_->heightForWidth(labelWidth);
    // At 96 DPI with 25-pixel buttons: max(104, label + 76); taller buttons add their excess.
    const int height = std::max(Scale(104), labelHeight + Scale(76) + buttonHeight - Scale(25));

    icon_->setGeometry(margin, margin, side, side);
    label_->setGeometry(labelLeft, margin, labelWidth, labelHeight);
    const int rowTop = height - margin - buttonHeight;
    int right = width - margin;
    if (ignoreRow_) {
        panIgnore_->setGeometry(0, rowTop, width, buttonHeight);
        for (size_t i = 0; i < row.size(); ++i) {
            row[i]->setGeometry(right - widths[i], 0, widths[i], buttonHeight);
            right -= widths[i] + gap;
        }
    } else {
        for (size_t i = 0; i < row.size(); ++i) {
            row[i]->setGeometry(right - widths[i], rowTop, widths[i], buttonHeight);
            right -= widths[i] + gap;
        }
    }
    if (checkShown) chbCheck_->setGeometry(margin, rowTop, std::max(checkWidth, right - margin), buttonHeight);
    setFixedSize(width, height);
    // Tab order follows the row left to right.
    QWidget* previous = chbCheck_;
    for (auto it = row.rbegin(); it != row.rend(); ++it) {
        setTabOrder(previous, *it);
        previous = *it;
    }
}
