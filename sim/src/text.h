// Small text, number, date and time helpers of the exchange simulator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::sim {

std::string trim(std::string_view s);
std::string upper(std::string_view s);
std::string padRight(std::string_view s, std::size_t width);
bool startsWith(std::string_view s, std::string_view prefix);
// The first `chars` characters of UTF-8 text.
std::string utf8Prefix(std::string_view s, std::size_t chars);
// At most `bytes` bytes of UTF-8 text, cut between characters, with "..." when cut.
std::string shorten(std::string_view s, std::size_t bytes);

// Exact decimal texts: "12.34" with 2 decimals <-> 1234. Refuses more decimals than allowed.
std::optional<int64_t> parseScaled(std::string_view text, int decimals);
std::string formatScaled(int64_t units, int decimals);
std::optional<int64_t> parseInteger(std::string_view text);

// Standard base64 with padding; nullopt for anything else.
std::optional<std::string> decodeBase64(std::string_view text);
// Whole UTF-8 characters only; nullopt when the text is not valid UTF-8. Otherwise the byte
// offset where each character starts.
std::optional<std::vector<std::size_t>> utf8Starts(std::string_view text);

// a * b / c rounded half away from zero, without overflow for the ranges used here.
int64_t mulDiv(int64_t a, int64_t b, int64_t c);
int64_t pow10(int n);

// Calendar date as a day number, and a time of day in seconds.
struct Date {
    int year = 1970, month = 1, day = 1;
    static std::optional<Date> parse(std::string_view text);  // yyyy-mm-dd
    static Date fromDays(int64_t days);                       // days since 1970-01-01
    static Date today();                                      // local calendar date
    int64_t days() const;
    int weekday() const;  // 0 Monday .. 6 Sunday
    Date plusDays(int64_t n) const { return fromDays(days() + n); }
    Date plusBusinessDays(int n) const;
    std::string text() const;  // yyyy-mm-dd
    bool operator==(const Date&) const = default;
};

std::optional<int> parseTimeOfDay(std::string_view text);  // hh:nn:ss
std::string formatTimeOfDay(int seconds);                  // hh:nn:ss

// JSON string literal with quotes; UTF-8 and character 127 pass unchanged.
void appendJsonString(std::string& out, std::string_view s);
std::string jsonString(std::string_view s);

// The protocol's error body: {"error":"(nnn) text"} written compactly.
std::string errorBody(int code, std::string_view text);

}  // namespace ravo::sim
