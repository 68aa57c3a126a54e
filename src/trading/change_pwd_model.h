#pragma once

// Changing the log-on password: the new one typed twice, checked before anything is sent.
// The passwords never reach the log.

#include <QString>

namespace ChangePwd {

enum TCheck { pcOk = 0, pcMismatch = 1, pcBlankEnds = 2 };

// A new password with a blank at an end would lose it in the fixed-width text the server reads,
// and its owner could not log on again: it is refused here.
TCheck Check(const QString& fresh, const QString& repeated);
// The refusal in the interface language; empty for pcOk.
QString CheckText(TCheck check);
// Checks (a refusal is shown and logged, nothing is sent), then sends CHANGE_PASSWORD.
// 0 when the server changed the password.
int Execute(const QString& current, const QString& fresh, const QString& repeated);

}  // namespace ChangePwd
