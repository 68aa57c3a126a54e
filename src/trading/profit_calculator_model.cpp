/*
 * Holds the state of a bond profit calculator: the securities that have a yield, the chosen
 * security, settlement date or settlement code, price, yield and the server's last answer. Every
 * setter drops the last answer, so the display texts show "-" until the next calculation.
 * PrepareCalc checks the dates and builds the request text, and TakeAnswer stores the reply.
 * Calculate does both through a lazily created TProfitClient. CalculateWindowless runs the same
 * chain on a temporary model and writes the result back into the caller's record.
 */
#include "trading/profit_calculator_model.h"

#include "core/exception.h"
#include "core/guard.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "data/db_lookup.h"
#include "data/mem_lookup.h"
#include "net/profile.h"
#include "net/user.h"
#include "trading/settle_code_lookup.h"

#include <cmath>

namespace {

// Separates the fields of the request text built by ParamText.
constexpr QChar kSeparator(0x7F);
// The price edit has four decimals: prices are held in these units.
constexpr double kPriceUnits = 10000.0;

// Null when there is no classifier or the code is empty.
const TSecurity* SecurityOf(const QString& code) {
    return Classifier && !code.isEmpty() ? Classifier->Securities().Find(code) : nullptr;
}

QString DateText(const QDate& date) {
    // An unknown date goes as the empty date of the server.
    return (date.isValid() ? date : QDate(1899, 12, 30)).toString(QStringLiteral("yyyy-MM-dd"));
}

// Looks up the calculator dialog's texts by key, passing the English text along.
QString Text(const char* key, const char* english) {
    return GetText(QStringLiteral("TdlgProfitCalculator"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// Empty answer fields show as "-", as when there is no answer at all.
QString Dash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

}  // namespace

TProfitCalculatorModel::TProfitCalculatorModel() = default;
TProfitCalculatorModel::~TProfitCalculatorModel() = default;

// Parameters are numbered by bound position, not by type index. If only the first and third types
// have a yield, T1 is bound to "1" and T2 to "3". Grouping by short name and code, with MAX over
// remarks and lot size, gives one row per security.
void TProfitCalculatorModel::InitLookups() {
    securities_ = MakeLookup(QStringLiteral("Securities"));
    securities_->Strict = true;
    // The types with a yield, bound one by one.
    static const QString kTypes = QStringLiteral("123456789ABCM");
    QStringList places;
    for (int i = 0; i < kTypes.size(); ++i) {
        if (!TClassifier::HasYield(i)) continue;
        const QString name = QStringLiteral("T") + QString::number(places.size() + 1);
        securities_->SetParam(name, kTypes.mid(i, 1));
        places << QLatin1Char(':') + name;
    }
    securities_->SetSQL(QStringLiteral("SELECT s.SHORTNAME, s.SECCODE, MAX(s.REMARKS) AS REMARKS, MAX(s.LOTSIZE) AS "
                                       "LOTSIZE FROM ") +
                        CacheTable(QStringLiteral("SECURITIES")) + QStringLiteral(" s WHERE s.SECTYPE IN (") +
                        places.join(QStringLiteral(", ")) + QStringLiteral(") GROUP BY s.SHORTNAME, s.SECCODE"));
    securities_->Open();
}

// Null until ReadSettleCodes has run in settlement-code mode.
TLookup* TProfitCalculatorModel::SettleCodes() const { return settleCodes_ ? settleCodes_->Codes() : nullptr; }

// The lookup is created on first use and read for the padded board and security key. A code that
// was already chosen is passed through Select again, and an empty one stays empty.
void TProfitCalculatorModel::ReadSettleCodes() {
    if (!SettleMode()) return;
    if (!settleCodes_) settleCodes_ = std::make_unique<TSecSettleCodeLookup>();
    settleCodes_->Read(SettleCodeKey());
    settleCode_ = settleCode_.isEmpty() ? QString() : settleCodes_->Select(settleCode_);
}

// The negotiated-deal mode always uses codes; the securities mode uses them only when the board
// has order method 2 and is neither CANC nor CORR.
bool TProfitCalculatorModel::SettleMode() const {
    if (mode_ == pcmNegdeal) return true;
    return mode_ == pcmSecurities && BoardHas(2) && board_ != QLatin1String("CANC") && board_ != QLatin1String("CORR");
}

// Method 2 takes precedence over methods 0 and 1.
uint8_t TProfitCalculatorModel::OpenKindOfBoard() const {
    if (BoardHas(2)) return okNegdeal;
    if (BoardHas(0) || BoardHas(1)) return okOrder;
    return okNothing;
}

// Every setter ends here: the answer is dropped, then observers are notified.
void TProfitCalculatorModel::Cleared() {
    answered_ = false;
    Changed();
}

// The found row plus one is given to MoveTo. The lot size is at least 1, even when the column is
// empty or not a number (toLongLong then gives 0). The settlement codes are read again for the new
// security in every case.
void TProfitCalculatorModel::SetSecurity(const QString& code) {
    const QString security = code.trimmed();
    const int row = securities_ && !security.isEmpty() ? securities_->FindKey(security) : -1;
    if (row >= 0) {
        securities_->MoveTo(row + 1);
        secCode_ = securities_->ValueText(QStringLiteral("SECCODE")).trimmed();
        bool ok = false;
        lotSize_ = std::max<qlonglong>(1, securities_->ValueVariant(QStringLiteral("LOTSIZE")).toLongLong(&ok));
        const TSecurity* s = SecurityOf(secCode_);
        matDate_ = s ? s->MatDate() : QDate();
    } else {
        secCode_.clear();
        lotSize_ = 1;
        matDate_ = QDate();
    }
    ReadSettleCodes();
    Cleared();
}

// Before ReadSettleCodes has created the lookup, every choice becomes empty.
void TProfitCalculatorModel::SetSettleCode(const QString& code) {
    settleCode_ = settleCodes_ ? settleCodes_->Select(code.trimmed()) : QString();
    Cleared();
}

void TProfitCalculatorModel::SetSettleDate(const QDate& date) {
    settleDate_ = date;
    Cleared();
}

void TProfitCalculatorModel::SetPrice(double price) {
    price_ = price;
    Cleared();
}

void TProfitCalculatorModel::SetYield(double yield) {
    yield_ = yield;
    Cleared();
}

// Any kind other than 1 becomes 0.
void TProfitCalculatorModel::SetPriceKind(int32_t kind) {
    priceKind_ = kind == 1 ? 1 : 0;
    Cleared();
}

// The board must be set first because SettleMode and ReadSettleCodes depend on it. The settlement
// code is stored before SetSecurity so that ReadSettleCodes selects it again. The yield is not
// loaded, and the price is kept in 10^-4 units.
void TProfitCalculatorModel::LoadRecord(const TProfitCalculatorRecord& record) {
    board_ = record.Board.trimmed();
    if (SettleMode()) settleCode_ = record.SettleCode.trimmed();
    SetSecurity(record.SecCode);
    settleDate_ = record.SettleDate.isValid() ? record.SettleDate.date() : QDate::currentDate();
    // Deals of this board settle two days after they are made.
    if (board_ == QLatin1String("EQN2")) settleDate_ = settleDate_.addDays(2);
    price_ = record.Price;
    priceKind_ = record.PriceKind == 1 ? 1 : 0;
    if (mode_ == pcmSecurities) openKind_ = OpenKindOfBoard();
    Cleared();
}

// In settlement-code mode with a code chosen, the date sent back is the code's, not settleDate_;
// the time is always midnight.
void TProfitCalculatorModel::StoreRecord(TProfitCalculatorRecord& record) const {
    record.Board = board_;
    record.SecCode = secCode_;
    const QDate settle =
        SettleMode() && settleCodes_ && !settleCode_.isEmpty() ? settleCodes_->SettleDate() : settleDate_;
    record.SettleDate = QDateTime(settle, QTime(0, 0));
    record.PriceKind = priceKind_;
    record.Price = price_;
    record.Yield = yield_;
    record.AccruedInt = accrued_;
    record.SettleCode = settleCode_;
    record.OpenKind = openKind_;
}

// When the maturity date is unknown, any valid settlement date is enough. Otherwise settlement
// must fall strictly before maturity.
bool TProfitCalculatorModel::CanCalculate() const {
    if (secCode_.isEmpty()) return false;
    QDate settle = settleDate_;
    if (SettleMode()) {
        if (settleCode_.isEmpty() || !settleCodes_) return false;
        settle = settleCodes_->SettleDate();
    }
    if (!matDate_.isValid()) return settle.isValid();
    return settle.isValid() && settle < matDate_;
}

// Uses settleDate_ even in settlement-code mode. The date must be today, and the security must
// have a later maturity.
bool TProfitCalculatorModel::CanOpenOrder() const {
    return !secCode_.isEmpty() && settleDate_ == QDate::currentDate() && matDate_.isValid() && settleDate_ < matDate_;
}

bool TProfitCalculatorModel::CanOpenNegdeal() const {
    return !secCode_.isEmpty() && settleDate_ >= QDate::currentDate() && matDate_.isValid() && settleDate_ < matDate_;
}

// The text starts with CALC and 21 blanks. Then come the maturity and settlement dates, then
// either the price or the yield, then the security and the price kind. The price goes in quote
// units with four decimals: 985000 becomes "98.5000". The yield goes with two decimals.
QString TProfitCalculatorModel::ParamText(const QDate& matDate, const QDate& settleDate, TDirection direction,
                                          double price, double yield, const QString& secCode, int32_t priceKind) {
    QString text = QStringLiteral("CALC") + QString(21, QLatin1Char(' '));
    text += QStringLiteral("CDATE=") + DateText(matDate) + kSeparator;
    text += QStringLiteral("DDATE=") + DateText(settleDate) + kSeparator;
    if (direction == cdToYield)
        text += QStringLiteral("PRICE=") + QString::number(price / kPriceUnits, 'f', 4);
    else
        text += QStringLiteral("PA=") + QString::number(yield, 'f', 2);
    text += kSeparator + QStringLiteral("SECID=") + secCode + kSeparator;
    text += QStringLiteral("FLAG=") + QString::number(priceKind);
    return text;
}

// In settlement-code mode, a missing or invalid code date raises instead of showing a box. A past
// settlement or a maturity before settlement shows an error and returns false. The accrued
// interest is reset before each request.
bool TProfitCalculatorModel::PrepareCalc(TDirection direction, QString& params) {
    QDate settle = settleDate_;
    if (SettleMode()) {
        settle = settleCodes_ && !settleCode_.isEmpty() ? settleCodes_->SettleDate() : QDate();
        if (!settle.isValid()) throw Exception(QStringLiteral("wrong settle date"));
    }
    if (settle < QDate::currentDate()) {
        ShowError(Text("SettleGreaterNow", "Settle date must be greater or equal than now."));
        return false;
    }
    if (matDate_.isValid() && matDate_ < settle) {
        ShowError(Text("SettleLessMat", "Settle date must be less than mat date."));
        return false;
    }
    accrued_ = 0;
    params = ParamText(matDate_, settle, direction, price_, yield_, secCode_, priceKind_);
    return true;
}

// On an error, the answer is dropped and a box is shown. The server's "Not enough data" (trimmed,
// any case) is replaced by the translated text. On success, blanks are removed from the accrued
// interest and it is scaled by 10^4: "1 234.5678" becomes 12345678. Only the side being computed
// is overwritten.
bool TProfitCalculatorModel::TakeAnswer(TDirection direction, const TProfitResponseRecord& answer) {
    if (!answer.Error.isEmpty()) {
        answered_ = false;
        Changed();
        ShowError(answer.Error.trimmed().compare(QLatin1String("Not enough data"), Qt::CaseInsensitive) == 0
                      ? Text("NotEnoughData", "Not enough data.")
                      : answer.Error);
        return false;
    }
    QString nkd = answer.AccruedInt;
    nkd.remove(QLatin1Char(' '));
    accrued_ = std::round(nkd.toDouble() * kPriceUnits);
    if (direction == cdToYield)
        yield_ = answer.Percent.toDouble();
    else
        price_ = std::round(answer.Price.toDouble() * kPriceUnits);
    answer_ = answer;
    answered_ = true;
    publisher_.Notify(EventAnswer);
    Changed();
    return true;
}

// Takes the profile's root URL when a profile exists.
std::unique_ptr<TProfitClient> TProfitCalculatorModel::NewClient() {
    auto client = std::make_unique<TProfitClient>();
    if (Profile) client->RootURL = Profile->RootURL();
    return client;
}

// 0 when no user is logged in.
int32_t TProfitCalculatorModel::SessionId() { return User ? User->SessionId() : 0; }

// The client is made on first use and reused for later requests.
bool TProfitCalculatorModel::Calculate(TDirection direction) {
    QString params;
    if (!PrepareCalc(direction, params)) return false;
    if (!client_) client_ = NewClient();
    return TakeAnswer(direction, client_->CalcYield(SessionId(), params));
}

// Code 1 means effective profit; any other code after an answer means simple profit.
QString TProfitCalculatorModel::FormulaText() const {
    if (!answered_) return QStringLiteral("-");
    return answer_.Code == 1 ? Text("EffectiveProfit", "Effective profit") : Text("SimpleProfit", "Simple profit");
}

QString TProfitCalculatorModel::FaceValueText() const {
    return answered_ ? Dash(answer_.FaceValue) : QStringLiteral("-");
}

// Coupon fields are shown only when the answer's code is positive.
QString TProfitCalculatorModel::CouponDateText() const {
    return answered_ && answer_.Code > 0 ? Dash(answer_.CouponDate) : QStringLiteral("-");
}

QString TProfitCalculatorModel::CouponValueText() const {
    return answered_ && answer_.Code > 0 ? Dash(answer_.CouponValue) : QStringLiteral("-");
}

QString TProfitCalculatorModel::AccruedText() const {
    return answered_ ? Dash(answer_.AccruedInt) : QStringLiteral("-");
}

QString TProfitCalculatorModel::DaysText() const { return answered_ ? Dash(answer_.DaysToPay) : QStringLiteral("-"); }

// Builds a fresh model in windowless mode and runs the steps inside Guarded with that caption. The
// record is written back even when the date checks refused the request, and the yield then stays
// 0. The function returns true in every case.
bool CalculateWindowless(TProfitCalculatorRecord& record) {
    Guarded(QStringLiteral("TProfitCalculator.Calculate error"), [&] {
        TProfitCalculatorModel model;
        model.SetMode(pcmWindowless);
        model.InitLookups();
        model.LoadRecord(record);
        model.Calculate(TProfitCalculatorModel::cdToYield);
        model.StoreRecord(record);
    });
    return true;
}
