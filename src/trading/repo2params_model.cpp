/*
 * Reads the server's second-leg figures of a repo and asks the profit calculator for either leg's
 * yield. Every Read first resets the values, so after a failed Read the Read flag is false.
 * CanCalculate needs that flag, so Yield answers only after a successful Read, and only for a bond
 * with a calculator present.
 */
#include "trading/repo2params_model.h"

#include "data/mem_table_reader.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"
#include "trading/profit_calculator_hook.h"
#include "trading/repo_models.h"
#include "trading/settle_code_lookup.h"

#include <memory>

namespace {

double Number(const TMemTable& table, const char* name) {
    const TMemField* field = table.FindField(QString::fromLatin1(name));
    // A field the answer lacks, or a null one, reads as 0, so a partial answer still fills the
    // struct.
    return field && !field->IsNull() ? field->AsVariant().toDouble() : 0;
}

}  // namespace

bool TRepo2ParamsModel::Read() {
    values_ = TRepo2Params();
    const QString key = repo_.Repo2ParamsKey();
    // An empty key, which is what Repo2ParamsKey returns when it refuses a value, ends here with
    // the values already reset.
    if (key.isEmpty() || !MetaData) return false;
    auto table = std::make_unique<TMemTable>();
    TMemTable* declared = table.get();
    if (!MetaData->DefineMemTable(QStringLiteral("REPO2PARAMS"), QString(), declared)) return false;
    if (!MakeMemTable(QStringLiteral("REPO2PARAMS"), key, *table) || table->RecordCount() == 0) return false;
    // Only the first record is used; records are numbered from 1.
    table->SetRecNo(1);
    values_.Read = true;
    values_.OrderValue = Number(*table, "REPOORDERVALUE");
    values_.Quantity = static_cast<int64_t>(Number(*table, "QUANTITY"));
    // The prices and the discount come in units of 0.0001.
    values_.StartDiscount = Number(*table, "STARTDISCOUNT") / 10000;
    values_.Price = Number(*table, "PRICE") / 10000;
    values_.Price2 = Number(*table, "PRICE2") / 10000;
    values_.Repo2Value = Number(*table, "REPO2VALUE");
    values_.Repo2Amount = Number(*table, "REPO2AMOUNT");
    values_.Repo2Coupons = Number(*table, "REPO2COUPONS");
    return true;
}

bool TRepo2ParamsModel::CanCalculate() const { return HasProfitCalculator() && repo_.IsBondType() && values_.Read; }

bool TRepo2ParamsModel::Yield(bool secondLeg, double& yield) const {
    if (!CanCalculate()) return false;
    TProfitCalculatorRecord record;
    record.Board = repo_.Board();
    record.SecCode = repo_.SecCode();
    record.SettleCode = repo_.SettleCode();
    // The calculator takes the price back in units of 0.0001: a leg price of 101.25 goes in as
    // 1012500.
    record.Price = (secondLeg ? values_.Price2 : values_.Price) * 10000;
    // The second leg settles on the selected term's second date, the first leg on the settle
    // code's date.
    const QDate date = secondLeg ? repo_.SettleCodes().SettleDate2() : repo_.SettleDate();
    record.SettleDate = QDateTime(date, QTime());
    if (!OpenProfitCalculator(pcmWindowless, record)) return false;
    yield = record.Yield;
    return true;
}
