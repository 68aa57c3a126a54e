#pragma once

// The second leg of a repo as the server computes it from the first: read once under the repo
// model's key, and the yield of either leg's price asked from the profit calculator.

#include <QDate>
#include <QString>

#include <cstdint>

class TRepoDlgModel;

struct TRepo2Params {
    bool Read = false;
    double OrderValue = 0;  // currency
    int64_t Quantity = 0;
    double StartDiscount = 0;      // fraction
    double Price = 0, Price2 = 0;  // currency per security
    double Repo2Value = 0, Repo2Amount = 0, Repo2Coupons = 0;
};

class TRepo2ParamsModel {
public:
    explicit TRepo2ParamsModel(const TRepoDlgModel& repo) : repo_(repo) {}

    // Asks the server; false (and nothing read) without a key or an answer.
    bool Read();
    const TRepo2Params& Values() const { return values_; }
    // The legs' yields by the calculator; empty without one or when it computes nothing.
    bool CanCalculate() const;
    bool Yield(bool secondLeg, double& yield) const;

private:
    const TRepoDlgModel& repo_;
    TRepo2Params values_;
};
