/*
 * Stateless helpers for the simulator: trimming and ASCII case, UTF-8 aware cutting and
 * validation, padded base64 decoding, exact fixed-point decimals with a rounding multiply-divide,
 * a Gregorian date counted in days from 1970-01-01, time-of-day conversion, and JSON string and
 * error-body output. parseScaled and Date::parse build on parseInteger. Date's arithmetic goes
 * through days and fromDays, and errorBody writes through appendJsonString.
 */
#include "text.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace ravo::sim {

// Strips only blank, tab, CR and LF from both ends. An all-blank text gives an empty string,
// because the second loop stops at b.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// Changes ASCII a to z only; bytes above 0x7F, and so UTF-8 letters, stay as they are.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string padRight(std::string_view s, std::size_t width) {
    std::string r(s);
    if (r.size() < width) r.append(width - r.size(), ' ');
    return r;
}

// substr clamps to the text's length, so a prefix longer than s compares unequal instead of
// throwing.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Counts lead bytes (those not of the form 10xxxxxx) and stops at the lead byte of character
// chars+1, so the continuation bytes of the last kept character stay. For "aéb" with chars 2 the
// cut falls before b, keeping 3 bytes.
std::string utf8Prefix(std::string_view s, std::size_t chars) {
    std::size_t i = 0, n = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == chars) break;
            ++n;
        }
    }
    return std::string(s.substr(0, i));
}

// Steps back from the cut while the byte there is a continuation byte, so a multi-byte character
// is dropped whole. The "..." comes on top of the limit, so the result can be up to bytes+3 long.
std::string shorten(std::string_view s, std::size_t bytes) {
    if (s.size() <= bytes) return std::string(s);
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return std::string(s.substr(0, n)) + "...";
}

// An n of zero or below gives 1; results fit int64_t for n up to 18.
int64_t pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

std::optional<int64_t> parseInteger(std::string_view text) {
    // The 18-character limit, sign included, keeps every accepted value below 10^18, so v cannot
    // overflow in the loop.
    if (text.empty() || text.size() > 18) return std::nullopt;
    bool neg = false;
    std::size_t i = 0;
    // Only '-' counts as a sign. A '+' or a blank is refused as a non-digit, and "-" alone is
    // refused just below.
    if (text[0] == '-') {
        neg = true;
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return neg ? -v : v;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    // Only padded input is accepted. Each group of four characters gives three bytes, less one
    // byte for each '=' pad.
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            int v = value(c);
            // '=' counts only in the third or fourth place of the final group. A real character
            // after a pad, or any other byte, refuses the whole text.
            if (c == '=' && last && k >= 2) {
                ++pad;
                v = 0;
            } else if (v < 0 || pad) {
                return std::nullopt;
            }
            bits = bits << 6 | static_cast<uint32_t>(v);
        }
        // The 24 collected bits give the bytes high first; one pad drops the last byte and two
        // pads drop the last two.
        out += static_cast<char>(bits >> 16 & 0xff);
        if (pad < 2) out += static_cast<char>(bits >> 8 & 0xff);
        if (pad < 1) out += static_cast<char>(bits & 0xff);
    }
    return out;
}

std::optional<std::vector<std::size_t>> utf8Starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. Anything else, such as a stray continuation byte, gives 0 and refuses the
        // text.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Lead bytes 0xC0 and 0xC1 are refused as two-byte forms, and a sequence that runs past
        // the end refuses the text.
        if (n == 0 || (n == 2 && c < 0xc2) || i + n > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return std::nullopt;
        starts.push_back(i);
        i += n;
    }
    return starts;
}

// Splits at the first dot. The fraction may have up to decimals digits and is scaled up to exactly
// that many. With 2 decimals, "12.3" gives 12*100 + 3*10 = 1230, and "-.5" gives -50.
std::optional<int64_t> parseScaled(std::string_view text, int decimals) {
    auto dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (static_cast<int>(frac.size()) > decimals) return std::nullopt;
    // The sign comes from the text rather than from w, so "-0.5" stays negative although its whole
    // part parses to 0.
    bool neg = !whole.empty() && whole[0] == '-';
    auto w = parseInteger(whole.empty() || whole == "-" ? std::string_view("0") : whole);
    if (!w) return std::nullopt;
    int64_t f = 0;
    for (char c : frac) {
        if (c < '0' || c > '9') return std::nullopt;
        f = f * 10 + (c - '0');
    }
    f *= pow10(decimals - static_cast<int>(frac.size()));
    int64_t mag = (*w < 0 ? -*w : *w) * pow10(decimals) + f;
    return neg ? -mag : mag;
}

std::string formatScaled(int64_t units, int decimals) {
    if (decimals <= 0) return std::to_string(units);
    bool neg = units < 0;
    // The magnitude is built as -(units+1)+1 in unsigned arithmetic, so the lowest int64_t value
    // is not negated directly.
    uint64_t mag = neg ? static_cast<uint64_t>(-(units + 1)) + 1 : static_cast<uint64_t>(units);
    uint64_t p = static_cast<uint64_t>(pow10(decimals));
    std::string frac = std::to_string(mag % p);
    // Left-pads the remainder with zeros to decimals digits: -5 with 2 decimals gives mag 5, frac
    // "05" and "-0.05".
    frac.insert(0, static_cast<std::size_t>(decimals) - frac.size(), '0');
    return (neg ? "-" : "") + std::to_string(mag / p) + "." + frac;
}

// Multiplies in 128 bits (a GCC/Clang extension), so a*b cannot overflow, then rounds half away
// from zero. 5*1/2 gives q 2, r 1, twice 2 >= 2, so 3; -5*1/2 gives -3. A zero divisor throws
// std::invalid_argument.
int64_t mulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) throw std::invalid_argument("mulDiv by zero");
    __int128 n = static_cast<__int128>(a) * b;
    __int128 q = n / c, r = n % c;
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        __int128 den = c < 0 ? -static_cast<__int128>(c) : c;
        if (twice >= den) q += ((n < 0) != (c < 0)) ? -1 : 1;
    }
    return static_cast<int64_t>(q);
}

// Days from civil, after Howard Hinnant's public-domain algorithm.
int64_t Date::days() const {
    // Counts years from 1 March, so the leap day falls at the end of the year. For 1970-01-01: era
    // 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    int y = year - (month <= 2 ? 1 : 0);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date Date::fromDays(int64_t z) {
    // The inverse of days: shifts the epoch to 0000-03-01, splits into 400-year eras of 146097
    // days, and maps the March-based month back, adding one to the year for January and February.
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Date{static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

Date Date::today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

int Date::weekday() const {
    int64_t d = days();  // 1970-01-01 was a Thursday
    // Adds 7 before the final modulo because % keeps the sign of a negative day number; day 0
    // gives 3 (Thursday) and day -1 gives 2.
    return static_cast<int>(((d % 7) + 7 + 3) % 7);
}

// Moves one calendar day at a time and counts only Monday to Friday, so Friday plus 1 is Monday.
// An n of 0 returns the date unchanged, even on a weekend.
Date Date::plusBusinessDays(int n) const {
    Date d = *this;
    int step = n < 0 ? -1 : 1;
    for (int left = n < 0 ? -n : n; left > 0;) {
        d = d.plusDays(step);
        if (d.weekday() < 5) --left;
    }
    return d;
}

std::optional<Date> Date::parse(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    auto y = parseInteger(t.substr(0, 4)), m = parseInteger(t.substr(5, 2)), d = parseInteger(t.substr(8, 2));
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    Date r{static_cast<int>(*y), static_cast<int>(*m), static_cast<int>(*d)};
    // Round-trips through the day number to refuse dates such as 2023-02-30, which fromDays would
    // turn into 2 March.
    if (fromDays(r.days()) != r) return std::nullopt;
    return r;
}

std::string Date::text() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
    return buf;
}

std::optional<int> parseTimeOfDay(std::string_view t) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
    auto h = parseInteger(t.substr(0, 2)), m = parseInteger(t.substr(3, 2)), s = parseInteger(t.substr(6, 2));
    // Seconds may not be 60; results run from 0 to 86399.
    if (!h || !m || !s || *h < 0 || *h > 23 || *m < 0 || *m > 59 || *s < 0 || *s > 59) return std::nullopt;
    return static_cast<int>(*h * 3600 + *m * 60 + *s);
}

std::string formatTimeOfDay(int seconds) {
    // Out-of-range values are clamped, not wrapped: 90000 prints as 23:59:59, and 3725 prints as
    // 01:02:05.
    seconds = std::clamp(seconds, 0, 86399);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

void appendJsonString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

std::string jsonString(std::string_view s) {
    std::string r;
    appendJsonString(r, s);
    return r;
}

std::string errorBody(int code, std::string_view text) {
    char prefix[16];
    // Only the last three digits of the code show, zero-padded, so 7 gives "(007) ".
    std::snprintf(prefix, sizeof prefix, "(%03d) ", code % 1000);
    std::string r = "{\"error\":";
    appendJsonString(r, std::string(prefix) + std::string(text));
    r += "}";
    return r;
}

}  // namespace ravo::sim
