// The numbers a confirmation shows: amounts grouped by thousands as in the grids, identifiers as
// they are typed.

#include "trading/confirmation_model.h"

#include "table_fixture.h"
#include "tables/param_set.h"

#include <gtest/gtest.h>

namespace {

class TConfirmSet : public TBaseParamSet {
public:
    TConfirmSet(QString tran, QStringList confirm) : tran_(std::move(tran)), confirm_(confirm.join("\r\n")) { Init(); }
    QString TranName() const override { return tran_; }
    QString ConfirmFields() const override { return confirm_; }

private:
    QString tran_, confirm_;
};

}  // namespace

class ConfirmationNumbers : public TTablesTest {};

TEST_F(ConfirmationNumbers, AmountsAreGroupedIdentifiersAreNot) {
    struct TCase {
        const char* tran;
        const char* field;
        const char* security;  // RVIF has 2 decimals, BRST 4
        QVariant value;
        const char* text;
    };
    const TCase cases[] = {
        {"ORDER", "PRICE", "RVIF", qint64(1234500), "12 345.00"},
        {"ORDER", "PRICE", "BRST", qint64(98765432109), "9 876 543.2109"},
        {"ORDER", "QUANTITY", "RVIF", 31958, "31 958"},
        {"ORDER", "QUANTITY", "RVIF", 15, "15"},
        {"WD_REPORT", "REPORTNO", "", qint64(1000123), "1000123"},
    };
    for (const TCase& c : cases) {
        TConfirmSet set(QString::fromLatin1(c.tran), {QString::fromLatin1(c.field)});
        if (set.FindField("SECCODE")) set.FieldByName("SECCODE")->SetAsVariant(QString::fromLatin1(c.security));
        set.FieldByName(c.field)->SetAsVariant(c.value);
        const TConfirmationModel model(set);
        ASSERT_EQ(model.Rows().size(), 1u) << c.tran << " " << c.field;
        EXPECT_EQ(model.Rows().front().Value, c.text) << c.tran << " " << c.field;
    }
}
