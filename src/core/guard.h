#pragma once

// Work whose failure is reported rather than raised: logged under a context and, unless told
// otherwise, shown to the user. The services' bool operations answer false that way.

#include "core/log.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

enum class TShowError : uint8_t { No = 0, Box = 1 };

// Logs "<context>: <message>", the context followed by " (<owner>)" when there is an owner,
// and shows the message when asked.
void ReportFailure(const QString& context, const QString& owner, const std::exception& error, TShowError show,
                   int32_t source = LogSourceAuto);

// Runs work. A std::exception it raises is reported as above and gives false; anything else
// thrown passes through. Work may answer a bool of its own: its false is the result then.
template <class Work>
bool Guarded(const QString& context, const QString& owner, Work&& work, TShowError show = TShowError::Box,
             int32_t source = LogSourceAuto) {
    using TAnswer = std::invoke_result_t<Work&>;
    static_assert(std::is_void_v<TAnswer> || std::is_same_v<TAnswer, bool>, "guarded work answers nothing or a bool");
    try {
        if constexpr (std::is_void_v<TAnswer>) {
            work();
            return true;
        } else {
            return work();
        }
    } catch (const std::exception& e) {
        ReportFailure(context, owner, e, show, source);
        return false;
    }
}

template <class Work>
bool Guarded(const QString& context, Work&& work, TShowError show = TShowError::Box, int32_t source = LogSourceAuto) {
    return Guarded(context, QString(), std::forward<Work>(work), show, source);
}
