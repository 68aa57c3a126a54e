/*
 * Answers the log-on questions with modal dialogs over parent_. Log-on needs a Profile. The update
 * prompt depends on whether the offered version is a release build and on the command line's skip
 * switch.
 */
#include "shell/dialog_logon_ui.h"

#include "core/format.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "net/profile.h"
#include "shell/logon_dialog.h"
#include "shell/product_title.h"
#include "shell/select_boards_dialog.h"

#include <QCoreApplication>

bool TDialogLogonUI::AskLogon(TLogonAnswers& answers) {
    // Without a profile the log-on is refused without showing anything.
    if (!Profile) return false;
    return ExecuteLogonDlg(*Profile, answers, OnSetup, parent_);
}

bool TDialogLogonUI::AskBoards(TSelectBoardsModel& model) { return ExecuteSelectBoardsDlg(model, parent_); }

bool TDialogLogonUI::IsReleaseVersion(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[3].isEmpty()) return false;
    bool ok = false;
    const int build = parts[3].toInt(&ok);
    return ok && build > 0 && build % 2 == 0;
}

bool TDialogLogonUI::SkipsOptionalUpdates(const QStringList& arguments) {
    // Index 0 holds the program itself and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.size() < 2 || (a[0] != QLatin1Char('-') && a[0] != QLatin1Char('/'))) continue;
        if (a[1].toLower() != QLatin1Char('u')) continue;
        // "-u", "/U" and "-u=x" match; "-update" does not, because its third character is neither
        // the end nor '='.
        if (a.size() == 2 || a[2] == QLatin1Char('=')) return true;
    }
    return false;
}

ILogonUI::TUpdateAnswer TDialogLogonUI::AskUpdate(const QString& version) {
    const bool mandatory = IsReleaseVersion(version.trimmed());
    // The switch is consulted only for optional updates; a mandatory one still asks.
    if (!mandatory && SkipsOptionalUpdates(QCoreApplication::arguments())) return uaContinue;
    const QString group = QStringLiteral("UpdateApp");
    const QString hint = GetText(group, QStringLiteral("UpdateHint"),
                                 QStringLiteral("Your application version is out of date. Application update "
                                                "increases reliability and adds new features."));
    const QString download =
        GetText(group, QStringLiteral("ConfDownload"), QStringLiteral("Download new version of %s?"));
    const QString text = hint + QStringLiteral("\n\n") + Format(download, {ProductTitle()});
    // A mandatory update offers no skipping: refusing it logs off.
    if (mandatory) return Confirm(text) ? uaUpdate : uaLogOff;
    // Yes updates, the skip button continues, and any other answer, such as closing the box, logs
    // off.
    switch (AskYesIgnore(text, GetText(group, QStringLiteral("SkipUpdationg"), QStringLiteral("Skip updating")))) {
    case TMessageAnswer::Yes: return uaUpdate;
    case TMessageAnswer::Ignore: return uaContinue;
    default: return uaLogOff;
    }
}
