/*
 * Checks a new password typed twice and, when it passes, sends it with the current one through a
 * change-password parameter set. Check returns the first refusal it finds, and CheckText turns
 * that refusal into the interface-language message. Execute either logs and shows that message, or
 * fills the set and runs it, returning 0 only when execution reports success.
 */
#include "trading/change_pwd_model.h"

#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "memtable/memory_table.h"
#include "tables/param_sets.h"
#include "trading/transaction_executor.h"

namespace ChangePwd {

TCheck Check(const QString& fresh, const QString& repeated) {
    if (fresh != repeated) return pcMismatch;
    // Mismatch is tested first, so two differing entries report pcMismatch even when one also has
    // a blank at an end; an empty password passes this test.
    if (!fresh.isEmpty() && (fresh.front().isSpace() || fresh.back().isSpace())) return pcBlankEnds;
    return pcOk;
}

QString CheckText(TCheck check) {
    switch (check) {
    case pcMismatch:
        return GetText(QStringLiteral("Consts"), QStringLiteral("PwdMismatch"),
                       QStringLiteral("The new password and its confirmation do not match."));
    case pcBlankEnds:
        return GetText(QStringLiteral("Consts"), QStringLiteral("PwdBlankEnds"),
                       QStringLiteral("The new password may not begin or end with a blank."));
    case pcOk: break;
    }
    return QString();
}

int Execute(const QString& current, const QString& fresh, const QString& repeated) {
    const TCheck check = Check(fresh, repeated);
    if (check != pcOk) {
        const QString text = CheckText(check);
        Log(Format(QStringLiteral("Changing Password: %s"), {text}), llWarning);
        ShowError(text);
        return 1;
    }
    TChangePwdParamSet set;
    set.Init();
    // An initialised set may hold no record, and one is appended so the two fields have a row to
    // be written to.
    if (set.RecordCount() == 0) set.Append();
    set.SetAsString(QStringLiteral("CURRENTPW"), current);
    set.SetAsString(QStringLiteral("NEWPW"), fresh);
    const int result = ExecuteParamSet(set);
    // The set goes with this call; its values are not left in it meanwhile.
    set.SetAsString(QStringLiteral("CURRENTPW"), QString());
    set.SetAsString(QStringLiteral("NEWPW"), QString());
    // Any result other than erSucceeded, including a failed execution, maps to 1.
    return result == erSucceeded ? 0 : 1;
}

}  // namespace ChangePwd
