// The texts of the account-information dialog: positions as grouped integers, dashes before data.

#include "trading/trd_acc_info_model.h"
#include "tables/param_set.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <memory>
#include <optional>

namespace {

// A set with the fields of the account's positions row; every position starts empty, as the
// action leaves them before the row arrives.
std::unique_ptr<TBaseParamSet> BalanceSet() {
    auto set = std::make_unique<TBaseParamSet>();
    set->Fields()->BeginDeclare();
    set->Fields()->AddFieldDecls(
        "ACCOUNT STRING(12)\nFIRMID STRING(12)\nSECCODE STRING(12)\nOPENBAL INT64\nCURRENTPOS INT64\n"
        "PLANNEDPOSBUY INT64\nPLANNEDPOSSELL INT64\nPLANNED INT64");
    set->Fields()->EndDeclare();
    set->Append();
    set->SetRecNo(1);
    for (const QString& field : TTrdAccInfoModel::ValueFields()) set->FieldByName(field)->SetNull(true);
    set->SetAsString("ACCOUNT", "T010001");
    set->SetAsString("SECCODE", "PLAG");
    return set;
}

}  // namespace

TEST(TrdAccInfoModel, PositionsReadAsIntegersWithBlanksBetweenTheThousands) {
    struct Case {
        const char* name;
        std::optional<qint64> value;
        const char* text;
    };
    const Case cases[] = {
        {"empty", std::nullopt, ""},
        {"zero", 0, "0"},
        {"below a thousand", 999, "999"},
        {"a thousand", 1000, "1 000"},
        {"negative", -1234, "-1 234"},
        {"negative hundreds", -100, "-100"},
        {"millions", 12345678, "12 345 678"},
        {"negative millions", -1000000, "-1 000 000"},
        {"billions", 5000000000LL, "5 000 000 000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = BalanceSet();
        set->FieldByName("CURRENTPOS")->SetAsInt64(50000);  // the row has arrived
        TMemField* open = set->FieldByName("OPENBAL");
        if (c.value)
            open->SetAsInt64(*c.value);
        else
            open->SetNull(true);
        TTrdAccInfoModel model(set.get());
        EXPECT_EQ(model.OpenBal(), QString::fromUtf8(c.text));
        EXPECT_EQ(model.CurrentPos(), "50 000");
    }
}

TEST(TrdAccInfoModel, BeforeAnyDataEveryValueReadsADash) {
    auto set = BalanceSet();
    TTrdAccInfoModel model(set.get());
    EXPECT_EQ(model.Account(), "T010001");
    EXPECT_EQ(model.SecCode(), "PLAG");
    EXPECT_FALSE(model.HasData());
    for (const QString& field : TTrdAccInfoModel::ValueFields())
        EXPECT_EQ(model.ValueText(field), "-") << field.toStdString();

    // A zero is data: the other values then show as empty, not as dashes.
    set->FieldByName("PLANNED")->SetAsInt64(0);
    EXPECT_TRUE(model.HasData());
    EXPECT_EQ(model.Planned(), "0");
    EXPECT_EQ(model.PlannedPosBuy(), "");

    TTrdAccInfoModel none(nullptr);
    EXPECT_EQ(none.Account(), "");
    EXPECT_EQ(none.OpenBal(), "-");
}
