/*
 * Logs a guarded step's failure under its context, with the owner in parentheses when one is
 * given, and shows the exception's message when asked with Box.
 */
#include "core/guard.h"

#include "core/exception.h"
#include "core/message_service.h"

void ReportFailure(const QString& context, const QString& owner, const std::exception& error, TShowError show,
                   int32_t source) {
    ::LogError(owner.isEmpty() ? context : context + QStringLiteral(" (") + owner + QLatin1Char(')'), error, source);
    if (show == TShowError::Box) ShowError(ExceptionMessage(error));
}
