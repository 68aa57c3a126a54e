/*
 * A modal dialog that takes the current password and the new one twice, and hands all three to
 * ChangePwd::Execute. Any text change reruns UpdateButtons. Enter in an edit, or OK, runs
 * ChangePassword, which disables the dialog during the call and accepts only on a zero result.
 * Every close path passes through done, which wipes the edits, and the destructor wipes them
 * again.
 */
#include "shell/change_pwd_dialog.h"

#include "core/guard.h"
#include "core/translator.h"
#include "shell/dialog_runs.h"
#include "trading/change_pwd_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looks the key up in the TdlgChangePwd section of the translations, with the English text as the
// fallback.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TdlgChangePwd"), QString::fromLatin1(key), QString::fromUtf8(english));
}

constexpr int kMaxLength = 10;

}  // namespace

TdlgChangePwd::TdlgChangePwd(QWidget* parent) : TfrmBasic(parent) {
    setObjectName(QStringLiteral("dlgChangePwd"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Each edit is built the same way: masked, length-limited, and wired so that typing updates
    // the buttons and Enter tries the change.
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(kMaxLength);
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(Scale(140));
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
        // Enter goes through ChangePassword, which refuses while OK is disabled, so a form with an
        // empty edit is never sent.
        connect(e, &QLineEdit::returnPressed, this, [this] { ChangePassword(); });
        return e;
    };
    auto label = [this](const char* name, QLineEdit* buddy) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    current_ = edit("edCurrent");
    fresh_ = edit("edNew");
    repeated_ = edit("edRepeat");
    currentLabel_ = label("lblCurrent", current_);
    freshLabel_ = label("lblNew", fresh_);
    repeatedLabel_ = label("lblRepeat", repeated_);
    show_ = new QCheckBox(this);
    show_->setObjectName(QStringLiteral("chkShowPassword"));
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("btnOk"));
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Scale(8));
    grid->setVerticalSpacing(Scale(6));
    grid->addWidget(currentLabel_, 0, 0);
    grid->addWidget(current_, 0, 1);
    grid->addWidget(freshLabel_, 1, 0);
    grid->addWidget(fresh_, 1, 1);
    grid->addWidget(repeatedLabel_, 2, 0);
    grid->addWidget(repeated_, 2, 1);
    grid->addWidget(show_, 3, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* root = new QVBoxLayout(this);
    const int m = Scale(10);
    root->setContentsMargins(m, m, m, m);
    root->setSpacing(Scale(10));
    root->addLayout(grid);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(show_, &QCheckBox::toggled, this, [this](bool on) {
        // One tick masks or unmasks all three edits together.
        for (QLineEdit* e : {current_, fresh_, repeated_}) e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(ok_, &QPushButton::clicked, this, [this] { ChangePassword(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    setTabOrder(current_, fresh_);
    setTabOrder(fresh_, repeated_);
    setTabOrder(repeated_, show_);
    setTabOrder(show_, ok_);
    setTabOrder(ok_, cancel_);
    Initialize();
    // Runs once here so that OK starts disabled, since all three edits are empty.
    UpdateButtons();
}

// Clears the typed passwords even when the dialog is destroyed without passing through done.
TdlgChangePwd::~TdlgChangePwd() { Wipe(); }

void TdlgChangePwd::Translate(bool) {
    setWindowTitle(Text("Caption", "Change password"));
    currentLabel_->setText(Text("lblCurrent.Caption", "&Current password:"));
    freshLabel_->setText(Text("lblNew.Caption", "&New password:"));
    repeatedLabel_->setText(Text("lblRepeat.Caption", "&Repeat new password:"));
    show_->setText(Text("chkShowPassword.Caption", "&Show password"));
    ok_->setText(Text("btnOk.Caption", "OK"));
    cancel_->setText(Text("btnCancel.Caption", "Cancel"));
    for (QPushButton* b : {ok_, cancel_}) b->setMinimumWidth(std::max(Scale(80), b->sizeHint().width()));
}

void TdlgChangePwd::UpdateButtons() {
    // This only checks that no edit is empty; nothing here compares the new password with its
    // repetition.
    const bool filled = !current_->text().isEmpty() && !fresh_->text().isEmpty() && !repeated_->text().isEmpty();
    ok_->setEnabled(filled && !executing_);
    // With all three filled, Enter means OK; otherwise it means Cancel.
    ok_->setDefault(filled);
    cancel_->setDefault(!filled);
}

void TdlgChangePwd::ChangePassword() {
    // Stops re-entry, such as a second Enter while Execute is still running, and stops Enter while
    // an edit is still empty.
    if (executing_ || !ok_->isEnabled()) return;
    executing_ = true;
    setEnabled(false);
    // Starts non-zero, so the dialog stays open unless Execute returns exactly 0.
    int result = 1;
    Guarded(QStringLiteral("dlgChangePwd.Execute"),
            [&] { result = ChangePwd::Execute(current_->text(), fresh_->text(), repeated_->text()); });
    // Re-enabled on every path; UpdateButtons then restores OK's state now that executing_ is
    // false.
    setEnabled(true);
    executing_ = false;
    UpdateButtons();
    if (result == 0) {
        hide();
        accept();
    }
}

void TdlgChangePwd::Wipe() {
    for (QLineEdit* e : {current_, fresh_, repeated_}) e->clear();
}

void TdlgChangePwd::done(int result) {
    // Accept, reject and the title-bar cross all end here, so the edits are wiped before the base
    // class closes the dialog.
    Wipe();
    TfrmBasic::done(result);
}

bool ExecuteChangePwdDialog(QWidget* parent, TBaseParamSet*, int) {
    // Without a parent, the active window owns the dialog.
    TdlgChangePwd dialog(parent ? parent : QApplication::activeWindow());
    dialog.CurrentEdit()->setFocus();
    return ExecAtKeptPlace(dialog, parent);
}
