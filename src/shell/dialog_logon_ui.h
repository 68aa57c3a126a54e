#pragma once

// The log-on questions answered with the terminal's dialogs.

#include "core/logon_ui.h"

#include <functional>

class QWidget;

class TDialogLogonUI : public ILogonUI {
public:
    explicit TDialogLogonUI(QWidget* parent = nullptr) : parent_(parent) {}

    // The log-on dialog's set-up button; the button is disabled while this is empty.
    std::function<void()> OnSetup;

    bool AskLogon(TLogonAnswers& answers) override;
    TUpdateAnswer AskUpdate(const QString& version) override;
    bool AskBoards(TSelectBoardsModel& model) override;

    // A release build: four parts, the last an even number above zero. Its update is mandatory.
    static bool IsReleaseVersion(const QString& version);
    // The command line asks not to be bothered with optional updates ("-u" or "/u", any case,
    // a value after "=" ignored).
    static bool SkipsOptionalUpdates(const QStringList& arguments);

private:
    QWidget* parent_;
};
