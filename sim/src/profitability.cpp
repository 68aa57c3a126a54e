// "info" with resource "infoservice/profitability": a bond's price to its yield and back, by the
// same simple yield the market's rows show; "batchcalc": that yield for many prices at once.
#include "profitability.h"

#include "exchange_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace ravo::sim {

// couponCents is one period's coupon in hundredths, scaled up to a 365-day year. For example, 5000
// cents every 182 days gives 50 * 365 / 182 ≈ 100.27. A period of 0 gives no coupon.
double yearlyCoupon(const ScSecurity& s) {
    return s.couponPeriod > 0 ? static_cast<double>(s.couponCents) / 100.0 * 365.0 / s.couponPeriod : 0.0;
}

// Floors the count at one day, so settling on the maturity date still divides by a positive number
// of years. 730 days gives 2.0.
double yearsLeft(int64_t days) { return static_cast<double>(std::max<int64_t>(1, days)) / 365.0; }

// For example, face 1000, price 950, coupon 100 and 2 years give (100 + 25) / 975 * 100 ≈ 12.82.
double simpleYield(double face, double price, double coupon, double years) {
    return (coupon + (face - price) / years) / ((face + price) / 2.0) * 100.0;
}

// Solves simpleYield for the price. With y = yield/200, the equation y(F+P) = C + (F−P)/T gives P
// = (C + F/T − yF) / (y + 1/T). A large yield can make this non-positive, which the caller
// rejects.
double priceForYield(double face, double yield, double coupon, double years) {
    const double y = yield / 200.0;
    return (coupon + face / years - y * face) / (y + 1.0 / years);
}

// faceValue is stored in units of 10^-decimals. The yield is clamped to ±999, then rounded to two
// decimals, so 12.8205 becomes 12.82.
double quotedYield(const ScSecurity& s, double price, int64_t daysLeft) {
    const double face = static_cast<double>(s.faceValue) / static_cast<double>(pow10(s.decimals));
    const double y = simpleYield(face, price, yearlyCoupon(s), yearsLeft(daysLeft));
    return std::round(std::clamp(y, -999.0, 999.0) * 100.0) / 100.0;
}

namespace {

// printf rounds half-way cases by the C library's rules. 64 bytes is enough for the four-decimal
// yields and prices given here, whose magnitudes are bounded.
std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// "CALC" and blanks, then NAME=VALUE pieces parted by character 127.
std::map<std::string, std::string> calcParams(const std::string& text) {
    // The "CALC" prefix is case-sensitive. Keys are trimmed and upper-cased and values trimmed.
    // Pieces without '=' are ignored, and a repeated key keeps its last value.
    std::string rest = trim(text);
    if (!startsWith(rest, "CALC")) throw ProtocolError(err::BadParams, "The parameters must start with CALC.");
    rest = trim(rest.substr(4));
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('\x7f', start);
        std::string piece = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t eq = piece.find('=');
        if (eq != std::string::npos) out[upper(trim(piece.substr(0, eq)))] = trim(piece.substr(eq + 1));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Only digits, '.' and '-', up to 24 characters, are allowed, and strtod must consume all of them.
// Exponents, blanks and "1.2.3" are therefore refused, and a missing or empty value also gives
// nullopt.
std::optional<double> number(const std::map<std::string, std::string>& p, const char* name) {
    auto it = p.find(name);
    if (it == p.end() || it->second.empty() || it->second.size() > 24 ||
        it->second.find_first_not_of("0123456789.-") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    if (end != it->second.c_str() + it->second.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::string Exchange::profitability(int64_t sessionId, const std::string& params) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    m.session(sessionId);
    const auto p = calcParams(params);
    auto secId = p.find("SECID");
    const ScSecurity* s = secId == p.end() ? nullptr : m.sc.security(secId->second);
    if (!s) throw ProtocolError(err::BadParams, "The security is not found.");
    // Only a bond with a maturity date and a positive face value can be priced. Anything else
    // answers NoData rather than BadParams.
    if (!s->isBond() || !s->maturity || s->faceValue <= 0) throw ProtocolError(err::NoData, "Not enough data");
    auto ddate = p.find("DDATE");
    std::optional<Date> settle = ddate == p.end() ? std::nullopt : Date::parse(ddate->second);
    if (!settle) throw ProtocolError(err::NoData, "Not enough data");
    if (settle->days() >= s->maturity->days())
        throw ProtocolError(err::BadParams, "The settlement date must be before maturity.");
    // FLAG=1 means the given price, and the answered price, include accrued interest.
    const bool withAccrued = p.count("FLAG") && p.at("FLAG") == "1";
    const auto price = number(p, "PRICE");
    const auto yield = number(p, "PA");
    // When both PRICE and PA are given, PRICE wins; the yield is used only when no price is given.
    if (!price && !yield) throw ProtocolError(err::NoData, "Not enough data");

    const double scale = static_cast<double>(pow10(s->decimals));
    const double face = static_cast<double>(s->faceValue) / scale;
    const bool coupons = s->couponPeriod > 0 && s->couponCents > 0;
    // The coupon period the settlement falls in, and what has accrued in it by then.
    Date next = *s->maturity;
    double accrued = 0;
    // The two loops move the known coupon date by whole periods until settle falls in [nc −
    // period, nc). For example, nextCoupon at day 100 with a period of 30 and settle at day 145
    // gives nc = 160. The run is then 15 days, so the accrued interest is half the coupon.
    if (coupons && s->nextCoupon) {
        int64_t nc = s->nextCoupon->days();
        while (nc <= settle->days()) nc += s->couponPeriod;
        while (nc - s->couponPeriod > settle->days()) nc -= s->couponPeriod;
        // The next coupon date is capped at maturity, so "days" never counts past it.
        next = Date::fromDays(std::min(nc, s->maturity->days()));
        int64_t run = settle->days() - (nc - s->couponPeriod);
        accrued = static_cast<double>(mulDiv(s->couponCents, run, s->couponPeriod)) / 100.0;
    }
    // The maturity check above makes this count positive.
    const int64_t daysLeft = s->maturity->days() - settle->days();
    double clean = 0, percent = 0;
    if (price) {
        clean = *price - (withAccrued ? accrued : 0.0);
        if (clean <= 0) throw ProtocolError(err::BadParams, "The price must be above the accrued interest.");
        percent = quotedYield(*s, clean, daysLeft);
    } else {
        percent = *yield;
        clean = priceForYield(face, percent, yearlyCoupon(*s), yearsLeft(daysLeft));
        if (!std::isfinite(clean) || clean <= 0) throw ProtocolError(err::BadParams, "The yield gives no price.");
    }
    // A given price is echoed unchanged. A price derived from a yield is the clean price, plus
    // accrued interest when FLAG=1, rounded to four decimals.
    const double answered = price ? *price : std::round((clean + (withAccrued ? accrued : 0.0)) * 10000.0) / 10000.0;

    // code is 1 only for a coupon bond. Otherwise cdate is a fixed date, cval is the quoted text
    // "null", and days counts to maturity.
    std::string out = "{\"code\":" + std::string(coupons ? "1" : "0") + ",\"error\":null";
    out += ",\"price\":" + fixed(answered, 4) + ",\"percent\":" + fixed(percent, 2);
    out += ",\"cdate\":" + jsonString(coupons ? next.text() : std::string("1899-12-30"));
    out += ",\"nkd\":" + jsonString(fixed(accrued, 2));
    out += ",\"cval\":" + jsonString(coupons ? formatScaled(s->couponCents, 2) : std::string("null"));
    out += ",\"days\":" + jsonString(std::to_string(next.days() - settle->days()));
    out += ",\"facevalue\":" + jsonString(formatScaled(s->faceValue, s->decimals)) + "}";
    return out;
}

// Entries that cannot be priced are left out without an error: unknown or non-bond securities, a
// missing maturity or face value, a non-positive price, or settlement on or after maturity. idx
// lets the caller match each answer to its item.
std::string Exchange::batchCalc(int64_t sessionId, const std::vector<YieldItem>& items) {
    Impl& m = *impl_;
    std::lock_guard<std::mutex> g(m.mu);
    m.session(sessionId);
    std::string out = "{\"items\":[";
    bool first = true;
    // Last item first: the terminal must not rely on the order of the answer.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const ScSecurity* s = m.sc.security(trim(it->security));
        if (!s || !s->isBond() || !s->maturity || s->faceValue <= 0 || it->price <= 0) continue;
        const int64_t daysLeft = s->maturity->days() - m.settleDate(trim(it->settleCode)).days();
        if (daysLeft <= 0) continue;
        // item prices arrive as integers in units of 10^-decimals and are turned into currency
        // units here.
        const double price = static_cast<double>(it->price) / static_cast<double>(pow10(s->decimals));
        out += first ? "" : ",";
        out += "{\"idx\":" + std::to_string(it->idx) + ",\"yield\":" + fixed(quotedYield(*s, price, daysLeft), 2) + "}";
        first = false;
    }
    return out + "]}";
}

}  // namespace ravo::sim
