/*
 * Models the asset withdrawal dialog over the base order model. The board list holds only TRAN,
 * the security list follows the currency of the chosen account, and money mode sends the currency
 * in place of a security. LoadFromParamSet fills the board, security, account and quantity through
 * the setters. Execute fills the "ASSET_WITHDRAWAL" set taken from the dialog registry and sends
 * it with the model's mode.
 */
#include "trading/withdrawal_model.h"

#include "core/exception.h"
#include "core/format.h"
#include "core/params.h"
#include "core/translator.h"
#include "data/db_lookup.h"
#include "memtable/memory_table.h"
#include "meta/sql_names.h"
#include "net/user.h"
#include "tables/param_sets.h"
#include "trading/transaction_executor.h"

namespace {

const QString kTran = QStringLiteral("TRAN");

// The look-up's cache table as SQL writes it.
QString TableOf(const TDBLookup& lookup) {
    // CheckSqlName runs before the name is written into SQL.
    const QString alias = lookup.ResolveTable();
    CheckSqlName(alias);
    return WrittenName(alias);
}

}  // namespace

// Reads the code's second character: "LUSD01" gives "USD". A digit there, as in "L01X", or a
// one-character code gives "UAH".
QString AccountCurrency(const QString& account) {
    const QString code = account.trimmed();
    if (code.isEmpty()) return QString();
    const QChar first = code.size() > 1 ? code.at(1) : QChar();
    if (first < QLatin1Char('A') || first > QLatin1Char('Z')) return QStringLiteral("UAH");
    return code.mid(1, 3);
}

// registry may be null; Execute then falls back to Params' dialog params.
TWithdrawalModel::TWithdrawalModel(TDialogParams* registry) : registry_(registry) {}
TWithdrawalModel::~TWithdrawalModel() = default;

bool TWithdrawalModel::TranSelected() {
    // With no User object, the answer is false.
    if (!User) return false;
    for (const QString& board : User->SelectedBoards())
        if (board.trimmed().compare(kTran, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TWithdrawalModel::BoardsSQL(int) {
    // The board mask is not used. The name column is aliased to BOARDNAME, so either language
    // gives readers the same column.
    const QString name = LookupsInEnglish() ? QStringLiteral("b.LATNAME") : QStringLiteral("b.BOARDNAME");
    return QStringLiteral("SELECT ") + name + QStringLiteral(" AS BOARDNAME, b.BOARDID FROM ") + TableOf(*boards_) +
           QStringLiteral(" b WHERE (b.BOARDID = 'TRAN')");
}

// Any security the account may hold, once per code: the board TRAN lists none of its own.
QString TWithdrawalModel::SecuritiesSQL(int, const QString&, const QString&) {
    // Grouping by name and code lists a security found on several boards once, with the largest
    // lot size among them. A null CURRENCY keeps every currency.
    return QStringLiteral("SELECT s.SHORTNAME, s.SECCODE, MAX(s.LOTSIZE) AS LOTSIZE FROM ") + TableOf(*securities_) +
           QStringLiteral(
               " s WHERE (s.SECTYPE <> 'M') AND ((CAST(:CURRENCY AS VARCHAR(255)) IS NULL) OR "
               "(s.CURRENCYID = CAST(:CURRENCY AS VARCHAR(255))))%FILTER% GROUP BY s.SHORTNAME, s.SECCODE");
}

QString TWithdrawalModel::TrdAccSQL(const QString&, const QString&) {
    // The account EXT is never offered.
    return QStringLiteral("SELECT t.TRDACCID, t.DESCRIPTION FROM ") + TableOf(*trdAccs_) +
           QStringLiteral(" t WHERE (t.TRDACCID <> 'EXT')%FILTER%");
}

void TWithdrawalModel::InitLookups() {
    TBaseOrderDlgModel::InitLookups();
    // A single board is chosen at once, so the dialog opens with TRAN set.
    if (boards_->RecordCount() == 1) {
        boards_->MoveTo(1);
        SetBoard(boards_->ValueText(QStringLiteral("BOARDID")));
    }
}

QString TWithdrawalModel::CurrencyId() const { return AccountCurrency(account_); }

void TWithdrawalModel::SetAccount(const QString& code) {
    TBaseOrderDlgModel::SetAccount(code);
    // An empty account binds an empty currency.
    securities_->SetParam(QStringLiteral("CURRENCY"), CurrencyId());
    securities_->Open();
    // The chosen security survives only if the reopened list still holds it.
    if (!secCode_.isEmpty() && !securities_->Locate(QStringLiteral("SECCODE"), secCode_)) {
        secCode_.clear();
        TakeSecurityParticulars();
    }
    Changed();
}

void TWithdrawalModel::SetMoney(bool money) {
    if (money == money_) return;
    money_ = money;
    // Quantity counts pieces in one mode and hundredths of the currency in the other, so neither
    // carries over.
    quantity_.reset();
    pieces_ = 0;
    Changed();
}

void TWithdrawalModel::SetAdding(bool adding) {
    if (adding == adding_) return;
    adding_ = adding;
    Changed();
}

bool TWithdrawalModel::CanExecute() const {
    if (board_.isEmpty() || account_.isEmpty() || (!money_ && secCode_.isEmpty())) return false;
    return quantity_ && *quantity_ > 0;
}

void TWithdrawalModel::LoadFromParamSet(const TBaseParamSet& set) {
    if (set.RecordCount() == 0) return;
    const QString board = set.Text(QStringLiteral("SECBOARD"));
    const QString security = set.Text(QStringLiteral("SECCODE"));
    // Board, then security, then account: SetAccount reopens the securities by currency and may
    // clear the security just set.
    if (!board.isEmpty()) SetBoard(board);
    if (!security.isEmpty()) SetSecurity(security);
    if (!set.Text(QStringLiteral("ACCOUNT")).isEmpty()) SetAccount(set.Text(QStringLiteral("ACCOUNT")));
    // Only a quantity above 0 is taken; otherwise the quantity stays as it was.
    if (set.FindField(QStringLiteral("QUANTITY")) && !set.IsNull(QStringLiteral("QUANTITY")) &&
        set.AsInt64(QStringLiteral("QUANTITY")) > 0)
        SetQuantity(set.AsInt64(QStringLiteral("QUANTITY")));
    Changed();
}

void TWithdrawalModel::StoreToParamSet(TBaseParamSet& set) const {
    if (set.RecordCount() == 0) set.Append();
    // Every field is written as a string, and fields the set lacks are skipped.
    auto text = [&](const char* name, const QString& value) {
        if (TMemField* field = set.FindField(QString::fromLatin1(name))) field->SetAsString(value);
    };
    text("SECBOARD", board_);
    // Money is asked for under this code whatever the account's currency; the server takes the account's.
    text("SECCODE", money_ ? QStringLiteral("UAH") : secCode_);
    text("ACCOUNT", account_);
    // Without a quantity, QUANTITY goes as null.
    if (quantity_)
        set.SetAsInt64(QStringLiteral("QUANTITY"), *quantity_);
    else
        set.SetNull(QStringLiteral("QUANTITY"), true);
    text("CPFIRMID", User ? User->FirmId() : QString());
    if (set.FindField(QStringLiteral("UAH"))) set.SetAsBoolean(QStringLiteral("UAH"), money_);
    text("CURRENCYID", CurrencyId());
}

int TWithdrawalModel::Execute() {
    if (!CanExecute()) return 1;
    // Throws, without sending, when neither the registry nor Params gives dialog params.
    TDialogParams* params = registry_ ? registry_ : (Params ? Params->DialogParams() : nullptr);
    if (!params)
        throw Exception(Format(QStringLiteral("no dialog params for %s"), {QStringLiteral("ASSET_WITHDRAWAL")}));
    // The set comes from the registry rather than being made fresh, as it is in the condition
    // models.
    TBaseParamSet* set = DialogParamSet(*params, QStringLiteral("ASSET_WITHDRAWAL"));
    StoreToParamSet(*set);
    set->DialogMode = mode_;
    const int result = ExecuteParamSet(*set);
    // Changed runs after every send, whatever its result.
    Changed();
    return result == erSucceeded ? 0 : 1;
}
