/*
 * Asks where the selected orders should go, and each of the three buttons ends the dialog with its
 * own result. The message comes from one translatable text that holds two variants split by '|'.
 * The first names the security, board and table for a single order; the second gives only the
 * count and the table. Translate sets every caption, and ShowStoreDialog runs the dialog at its
 * kept place and turns a dialog closed without a button into the Close answer.
 */
#include "shell/store_packet_dialog.h"

#include "core/translator.h"
#include "shell/dialog_runs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TdlgStoreOrdersToPacket::TdlgStoreOrdersToPacket(int count, const QString& secCode, const QString& board,
                                                 const QString& tableCaption, QWidget* parent)
    : TfrmBasic(parent), count_(count), secCode_(secCode), board_(board), caption_(tableCaption),
      message_(new QLabel(this)), ok_(new QPushButton(this)), file_(new QPushButton(this)),
      close_(new QPushButton(this)) {
    setObjectName(QStringLiteral("dlgStoreOrdersToPacket"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    message_->setObjectName(QStringLiteral("labHintMessage"));
    ok_->setObjectName(QStringLiteral("btnOk"));
    file_->setObjectName(QStringLiteral("btnSaveToFile"));
    close_->setObjectName(QStringLiteral("btnClose"));
    message_->setWordWrap(true);
    message_->setMinimumWidth(Scale(360));
    ok_->setDefault(true);
    // done ends the modal run with the button's code, so each answer reaches the caller as a
    // distinct value.
    connect(ok_, &QPushButton::clicked, this, [this] { done(srPacket); });
    connect(file_, &QPushButton::clicked, this, [this] { done(srFile); });
    connect(close_, &QPushButton::clicked, this, [this] { done(srClose); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(file_);
    buttons->addWidget(close_);
    auto* root = new QVBoxLayout(this);
    root->addWidget(message_, 1);
    root->addLayout(buttons);
    Initialize();
}

QString TdlgStoreOrdersToPacket::Message() const {
    const QString both =
        GetText(QStringLiteral("StoreOrdersToPacket"), QStringLiteral("HintMessage.Caption"),
                QStringLiteral("There %[is %s order;are %s orders] selected for \"%s\" on \"%s\" board "
                               "in \"%s\" table to be saved to order packet.|There %[is %s order;are "
                               "%s orders] selected in \"%s\" table to be saved to order packet."));
    // The position of the bar, or -1 when a translation has only one variant.
    const qsizetype bar = both.indexOf(QLatin1Char('|'));
    // One order takes the first variant with four arguments; when there is no bar, left(-1)
    // returns the whole text.
    if (count_ == 1) return FormatPlural(both.left(bar), {count_, secCode_, board_, caption_}, count_, count_);
    // Any other count, such as 3, takes the text after the bar filled with the count and the table
    // caption; without a bar the whole text is used with only these two arguments.
    return FormatPlural(bar < 0 ? both : both.mid(bar + 1), {count_, caption_}, count_, count_);
}

void TdlgStoreOrdersToPacket::Translate(bool) {
    setWindowTitle(GetText(QStringLiteral("StoreOrdersToPacket"), QStringLiteral("Caption"),
                           QStringLiteral("Save Orders to Packet")));
    message_->setText(Message());
    ok_->setText(GetText(QStringLiteral("BaseAcceptPacket"), QStringLiteral("Ok.Caption"), QStringLiteral("Ok")));
    file_->setText(GetText(QStringLiteral("BaseAcceptPacket"), QStringLiteral("SaveToFile.Caption"),
                           QStringLiteral("Save to File...")));
    close_->setText(GetText(QStringLiteral("Base"), QStringLiteral("Close.Caption"), QStringLiteral("Close")));
}

int ShowStoreDialog(int count, const QString& secCode, const QString& board, const QString& tableCaption,
                    QWidget* parent) {
    TdlgStoreOrdersToPacket dialog(count, secCode, board, tableCaption, parent);
    const int result = ExecResultAtKeptPlace(dialog, parent);
    // A result of 0, as from a window closed without a button, is reported as Close.
    return result == 0 ? TdlgStoreOrdersToPacket::srClose : result;
}
