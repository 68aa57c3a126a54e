/*
 * Shows one account's position in one security, read-only: the account and the security side by
 * side, then five labelled values from the model, then a Close button. kRows fixes the order of
 * the value rows, and ShowValues reads the model's value fields by the same position, so both
 * lists must stay in step. The constructor builds the layout and fills the values, and Translate
 * sets the captions. Execute sizes the dialog, places it from the main window's saved positions
 * when it has them, runs it modally and saves its place afterwards. OpenTrdAccInfoDialog builds
 * the model from the parameter set and always returns true.
 */
#include "shell/trd_acc_info_dialog.h"

#include "core/translator.h"
#include "shell/main_window.h"
#include "trading/trd_acc_info_model.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keys are taken as Latin-1 and the English text as UTF-8.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TrdAccInfo"), QString::fromLatin1(key), QString::fromUtf8(english));
}

struct TValueRow {
    const char* Name;     // the value label's object name
    const char* Key;      // its caption's language key
    const char* English;  // and the caption's own text
};

// Row i here, captions_[i], values_[i] and the model's i-th value field all describe the same
// value.
const TValueRow kRows[5] = {
    {"edOpenBal", "labOpenBal.Caption", "Open balance:"},
    {"edCurrentPos", "labCurrentPos.Caption", "Current position:"},
    {"edPlannedPosBuy", "labPlannedPosBuy.Caption", "Planned (buy):"},
    {"edPlannedPosSell", "labPlannedPosSell.Caption", "Planned (sell):"},
    {"edPlanned", "labPlanned.Caption", "Planned:"},
};

// A read-only value on a sunken field, its text selectable for copying.
QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text, so a value is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

TdlgTrdAccInfo::TdlgTrdAccInfo(TTrdAccInfoModel& model, QWidget* parent)
    : TfrmBasic(parent), model_(model), grpAccount_(new QGroupBox(this)), grpPositions_(new QGroupBox(this)),
      labAccount_(new QLabel(grpAccount_)), labSecCode_(new QLabel(grpAccount_)),
      edAccount_(ValueLabel(grpAccount_, "edAccount")), edSecCode_(ValueLabel(grpAccount_, "edSecCode")),
      btnClose_(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    grpAccount_->setObjectName(QStringLiteral("grpAccount"));
    grpPositions_->setObjectName(QStringLiteral("grpPositions"));
    labAccount_->setObjectName(QStringLiteral("labAccount"));
    labSecCode_->setObjectName(QStringLiteral("labSecCode"));
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    // The buddy lets a mnemonic in the caption move focus to its value.
    labAccount_->setBuddy(edAccount_);
    labSecCode_->setBuddy(edSecCode_);

    // The account and the security side by side.
    auto* top = new QGridLayout(grpAccount_);
    top->setHorizontalSpacing(Scale(6));
    top->setVerticalSpacing(Scale(4));
    top->addWidget(labAccount_, 0, 0);
    top->addWidget(edAccount_, 0, 1);
    top->addWidget(labSecCode_, 0, 2);
    top->addWidget(edSecCode_, 0, 3);
    // Columns 1 and 3 take the spare width, so the two values grow while the captions keep their
    // size.
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    // Digits of even width, so the thousands line up from one row to the next.
    QFont digits = font();
    digits.setStyleHint(QFont::Monospace);
    // Both the hint and the generic family ask for a fixed-pitch face.
    digits.setFamily(QStringLiteral("monospace"));
    // Wide enough for a sign, twelve digits in groups of three and a trailing blank, plus 8 scaled
    // pixels of padding.
    const int valueWidth = QFontMetrics(digits).horizontalAdvance(QStringLiteral("-000 000 000 000 ")) + Scale(8);
    auto* grid = new QGridLayout(grpPositions_);
    grid->setHorizontalSpacing(Scale(12));
    grid->setVerticalSpacing(Scale(4));
    // The captions stay empty until Translate fills them.
    for (int i = 0; i < 5; ++i) {
        captions_[i] = new QLabel(grpPositions_);
        values_[i] = ValueLabel(grpPositions_, kRows[i].Name);
        values_[i]->setFont(digits);
        values_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A minimum width keeps short values from narrowing the column.
        values_[i]->setMinimumWidth(valueWidth);
        captions_[i]->setBuddy(values_[i]);
        grid->addWidget(captions_[i], i, 0);
        grid->addWidget(values_[i], i, 1);
    }
    grid->setColumnStretch(1, 1);

    btnClose_->setAutoDefault(true);
    btnClose_->setDefault(true);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose_);

    auto* root = new QVBoxLayout(this);
    const int margin = Scale(10);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(Scale(8));
    root->addWidget(grpAccount_);
    root->addWidget(grpPositions_);
    root->addLayout(buttons);
    // With SetFixedSize the dialog takes its layout's size and cannot be resized, so longer
    // translated captions widen it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    ShowValues();
    Initialize();
}

void TdlgTrdAccInfo::Translate(bool) {
    setWindowTitle(Text("Caption", "Account Information"));
    // Translations lose the blanks around a caption: they are put back here.
    auto framed = [](const QString& text) { return QLatin1Char(' ') + text.trimmed() + QLatin1Char(' '); };
    grpAccount_->setTitle(framed(Text("grpAccount.Caption", " Account / Security ")));
    grpPositions_->setTitle(framed(Text("grpPositions.Caption", " Positions ")));
    labAccount_->setText(Text("labAccount.Caption", "Account:"));
    labSecCode_->setText(Text("labSecCode.Caption", "Security:"));
    for (int i = 0; i < 5; ++i) captions_[i]->setText(Text(kRows[i].Key, kRows[i].English));
    btnClose_->setText(Text("btnClose.Caption", "Close"));
    // At least 75 scaled pixels, wider when the translated text needs more.
    btnClose_->setMinimumWidth(std::max(Scale(75), btnClose_->sizeHint().width()));
}

void TdlgTrdAccInfo::ShowValues() {
    edAccount_->setText(model_.Account());
    edSecCode_->setText(model_.SecCode());
    const QStringList& fields = TTrdAccInfoModel::ValueFields();
    // Value row i shows the model's i-th value field as text.
    for (int i = 0; i < 5; ++i) values_[i]->setText(model_.ValueText(fields[i]));
}

int TdlgTrdAccInfo::Execute(TDialogs* positions) {
    // The size is settled first, so the restored or centred position uses the final size.
    adjustSize();
    if (positions)
        RestorePosition(*positions);
    else
        CenterOnScreen(*this);
    // Focus starts on Close, which is also the default button, so Enter closes the dialog.
    btnClose_->setFocus();
    const int result = exec();
    // The place is saved however the dialog was closed.
    if (positions) SavePosition(*positions);
    return result;
}

bool OpenTrdAccInfoDialog(QWidget* parent, TBaseParamSet* set, int) {
    TTrdAccInfoModel model(set);
    // A null parent falls back to the active window.
    TdlgTrdAccInfo dialog(model, parent ? parent : QApplication::activeWindow());
    // The cast gives null when the parent is not the main window; the dialog is then centred and
    // its place not saved.
    auto* main = dynamic_cast<TfrmMain*>(parent);
    dialog.Execute(main ? &main->Dialogs() : nullptr);
    // true whatever way the dialog was closed.
    return true;
}
