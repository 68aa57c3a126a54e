// The simple yield of a bond and its inverse, shared by the market's rows and the profitability
// service: (coupon a year + (face - price) / years) / ((face + price) / 2), in per cent.
#pragma once

#include <cstdint>

namespace ravo::sim {

struct ScSecurity;

// The coupon a year per security, in currency units; 0 for a bond without coupons.
double yearlyCoupon(const ScSecurity& s);
// Years from `days` before maturity (at least one day).
double yearsLeft(int64_t days);
// Prices and the face value in currency units.
double simpleYield(double face, double price, double coupon, double years);
double priceForYield(double face, double yield, double coupon, double years);
// The yield the calculator answers, two decimals: of a bond at `price` (currency units, without
// accrued interest) settled `daysLeft` days before its maturity.
double quotedYield(const ScSecurity& s, double price, int64_t daysLeft);

}  // namespace ravo::sim
