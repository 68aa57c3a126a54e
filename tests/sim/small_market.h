// A market small enough to reason about: one board with an order book, one share, one bond,
// two firms with one trader each (password demo1), no simulated firms and so no activity.
#pragma once

namespace simtest {

// A JSON scenario text that the tests parse, extend and hand to the simulated server. The clock
// starts at 11:00, inside the 10:00 to 18:00 session of BOOK, which takes methods 0, 1, 14 and 15,
// while QTS takes only method 16. AAA trades in lots of 10 with a 0.05 step and is the index's
// only member; BND trades in single lots. Each firm has one bank account of 100000.00 UAH and one
// trading account holding 1000 AAA and 10 BND, and these bound what a purchase or a sale may
// reach.
inline const char* kSmallMarket = R"({
"tradeDate": "2030-03-14",
"clockStart": "11:00:00",
"markets": [{"id": "MKT", "name": "Ринок", "latName": "Market"}],
"boards": [{"id": "BOOK", "name": "Стакан", "latName": "Book", "market": "MKT", "methods": [0, 1, 14, 15], "settleCode": "T0"},
           {"id": "QTS", "name": "Котирування", "latName": "Quotes", "market": "MKT", "methods": [16], "settleCode": "T0"}],
"instruments": [{"id": "SHRS", "name": "Акції", "type": "S"}],
"currencies": [{"code": "UAH", "name": "Гривня", "crossRate": "1.0000"}],
"settleCodes": [{"code": "T0", "name": "Today", "days": 0}],
"securities": [
  {"code": "AAA", "name": "Share A", "type": "1", "instrument": "SHRS", "boards": ["BOOK", "QTS"], "decimals": 2, "lotSize": 10,
   "minStep": "0.05", "prevPrice": "10.00", "faceValue": "1.00"},
  {"code": "BND", "name": "Bond B", "type": "3", "instrument": "SHRS", "boards": ["BOOK"], "decimals": 2, "lotSize": 1,
   "minStep": "0.01", "prevPrice": "990.00", "faceValue": "1000.00", "maturity": "2032-03-14", "couponValue": "50.00",
   "couponPeriod": 182, "nextCoupon": "2030-06-14"}],
"indexes": [{"code": "IDX", "shortName": "IDX", "name": "Index", "decimals": 2, "prevValue": "100.00", "members": ["AAA"]}],
"schedule": [{"time": "10:00:00", "type": "OPEN", "board": "BOOK"}, {"time": "18:00:00", "type": "CLOS", "board": "BOOK"}],
"firms": [{"id": "FA", "name": "Firm A", "type": "1000000000000000"}, {"id": "FB", "name": "Firm B", "type": "1000000000000000"}],
"users": [
  {"id": "UA", "name": "User A", "firm": "FA", "type": "10000000000000000000000000000000",
   "password": "pbkdf2-sha256$20000$838acc3136ff810231794e066f550f74$98f838e87ad9de2120ee532d6478da087e65d5af4d9f65bdd3cfa6f2126dd30a"},
  {"id": "UB", "name": "User B", "firm": "FB", "type": "10000000000000000000000000000000",
   "password": "pbkdf2-sha256$20000$838acc3136ff810231794e066f550f74$98f838e87ad9de2120ee532d6478da087e65d5af4d9f65bdd3cfa6f2126dd30a"}],
"bankAccounts": [{"id": "MA", "firm": "FA", "currency": "UAH", "openBalance": "100000.00"},
                 {"id": "MB", "firm": "FB", "currency": "UAH", "openBalance": "100000.00"}],
"accounts": [{"id": "TA", "firm": "FA", "bankAccount": "MA", "holdings": {"AAA": 1000, "BND": 10}},
             {"id": "TB", "firm": "FB", "bankAccount": "MB", "holdings": {"AAA": 1000, "BND": 10}}]
})";

}  // namespace simtest
