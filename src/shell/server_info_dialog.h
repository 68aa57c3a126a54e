#pragma once

// The connection information: the selected connection's server and host, and how long the
// user has been logged on, updated every second.

#include "views/forms/basic_form.h"

#include <QDateTime>

class QLabel;
class QPushButton;

class TdlgServerInfo : public TfrmBasic {
    Q_OBJECT
public:
    TdlgServerInfo(const QString& serverPath, const QString& host, const QDateTime& logonMoment,
                   QWidget* parent = nullptr);

    void Translate(bool translated) override;
    // The time logged on as hours, minutes and seconds; hours go on past a day.
    static QString ElapsedText(const QDateTime& since, const QDateTime& now);

private:
    void UpdateTime();

    QDateTime logonMoment_;
    QLabel* serverIpCaption_;
    QLabel* connectionTimeCaption_;
    QLabel* connectionTime_;
    QPushButton* close_;
};

// The dialog for the selected connection and the logged-on user, modal.
void ShowServerInfo();
