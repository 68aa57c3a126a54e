#pragma once

// "Save Orders to Packet": what is about to go into the packet, and where: the user's packet
// ("Ok"), a file ("Save to File...") or nowhere ("Close").

#include "views/forms/basic_form.h"

class QLabel;
class QPushButton;

class TdlgStoreOrdersToPacket : public TfrmBasic {
    Q_OBJECT
public:
    // The answers, as the dialog's results.
    enum : int { srPacket = 1, srClose = 2, srFile = 4 };

    TdlgStoreOrdersToPacket(int count, const QString& secCode, const QString& board, const QString& tableCaption,
                            QWidget* parent = nullptr);
    void Translate(bool translated) override;
    QString Message() const;

private:
    int count_;
    QString secCode_, board_, caption_;
    QLabel* message_;
    QPushButton *ok_, *file_, *close_;
};

// Shows the dialog modally where it was last; its result (1, 4 or 2).
int ShowStoreDialog(int count, const QString& secCode, const QString& board, const QString& tableCaption,
                    QWidget* parent);
