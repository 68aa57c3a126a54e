/*
 * Turns a parameter set into what a confirmation dialog shows: caption, subject sentence, side
 * colour and a list of name/value rows. The constructor builds the rows from the transaction's
 * metadata and the set's list of confirm fields, and Rebuild builds them again. Values come from
 * the classifier (boards, security decimals), the metadata's constant captions and, for an order's
 * value, a query on the cached SECURITIES table. AskConfirmation hands a fresh model to the
 * installed UI callback, kept in a function-local static that SetConfirmUI replaces.
 */
#include "trading/confirmation_model.h"

#include "cache/cache_data.h"
#include "cache/cache_snapshot.h"
#include "cache/cache_workers.h"
#include "core/format.h"
#include "core/log.h"
#include "core/quoted_value.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "memtable/date_time_text.h"
#include "meta/metadata.h"
#include "meta/sql_names.h"
#include "tables/param_set.h"
#include "trading/order_model.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// A function-local static exists from its first use whatever the order of static initialisation;
// SetConfirmUI writes it and AskConfirmation reads it.
TConfirmUI& ConfirmUI() {
    static TConfirmUI ui;
    return ui;
}

// A text from the "Consts" section, with the given English as the fallback.
QString Consts(const char* key, const char* english) {
    return GetText(QStringLiteral("Consts"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// Integer fields hold prices and amounts as whole units, which the rows scale through UnitsText
// rather than through floating point.
bool IsIntegerType(int type) {
    switch (type) {
    case mftByte:
    case mftWord:
    case mftCardinal:
    case mftShortInt:
    case mftSmallInt:
    case mftInteger:
    case mftInt64: return true;
    default: return false;
    }
}

bool IsFloatType(int type) { return type == mftSingle || type == mftDouble; }

// The typed readers insist on the field's own type; the variant reads any number.
qint64 WholeOf(const TBaseMemField& field) { return field.AsVariant().toLongLong(); }
double RealOf(const TBaseMemField& field) { return field.AsVariant().toDouble(); }

// The lot size and the accrued interest (in price units) of a security on a board, as the cache
// has them; none when the cache does not list it.
struct TLotTerms {
    qint64 LotSize = 1;
    qint64 Accrued = 0;
};

// Gives none when there is no snapshot, no SECURITIES alias, no reader, an empty security code, or
// no row with both columns. The lot size is raised to at least 1 and the accrued interest to at
// least 0, so a row with a lot size of 0 yields 1.
std::optional<TLotTerms> LotTermsOf(const QString& board, const QString& security) {
    const TCacheTableItem* item =
        CacheSnapshot ? CacheSnapshot->Tables().FindTable(QStringLiteral("SECURITIES"), QString()) : nullptr;
    if (!item || item->Alias().isEmpty() || !CacheData || !CacheData->Reader() || security.isEmpty())
        return std::nullopt;
    // The alias is put into the SQL text rather than bound, so it goes through CheckSqlName and
    // WrittenName; board and code are bound parameters.
    CheckSqlName(item->Alias());
    const QString sql = QStringLiteral(
                            "SELECT LOTSIZE, ACCRUEDINT FROM %1 WHERE SECBOARD = :SECBOARD AND "
                            "SECCODE = :SECCODE")
                            .arg(WrittenName(item->Alias()));
    const TSelectedRows read = CacheData->Reader()->Select(
        sql, {{QStringLiteral("SECBOARD"), board}, {QStringLiteral("SECCODE"), security}}, {}, 1);
    if (read.Rows.empty() || read.Rows.front().size() < 2) return std::nullopt;
    TLotTerms terms;
    terms.LotSize = std::max<qint64>(1, read.Rows.front().at(0).toLongLong());
    terms.Accrued = std::max<qint64>(0, read.Rows.front().at(1).toLongLong());
    return terms;
}

// A time counts as unset when null, when a date-time field's day count is 0, or, for other types,
// when its number is 0; BuildRows then leaves out that TIME row.
bool ZeroTime(const TBaseMemField& field) {
    if (field.IsNull()) return true;
    if (field.DataType() == mftDateTime) return DateTimeToDayCount(field.AsDateTime()) == 0;
    return RealOf(field) == 0;
}

}  // namespace

// The text always comes from ScaledAmountText; when grouped is false it is then passed through
// PlainAmountText.
QString TConfirmationModel::UnitsText(qint64 units, int decimals, bool grouped) {
    const QString text = ScaledAmountText(units, decimals);
    return grouped ? text : PlainAmountText(text);
}

// set_ is a reference, so the set must outlive the model: Rebuild and the text methods read it
// again.
TConfirmationModel::TConfirmationModel(const TBaseParamSet& set)
    : DialogMode(set.DialogMode), MessageKind(set.MessageKind), ConfirmVerb(set.ConfirmVerb), set_(set) {
    BuildRows();
}

QString TConfirmationModel::Caption() const {
    // The view-only kinds (MessageKind 0 or 1) get the transaction caption instead of the
    // confirmation one.
    if (ViewOnly()) return Consts("ShowTransaction", "Transaction");
    return GetText(QStringLiteral("TransConfirmation"), QStringLiteral("Caption"), QStringLiteral("Confirmation"));
}

QString TConfirmationModel::Noun() const {
    // A verb of its own already names what is confirmed.
    if (!ConfirmVerb.isEmpty()) return QString();
    // Names are compared trimmed and upper-cased; each WD_ variant shares its base transaction's
    // noun, and any unlisted name gives an empty noun.
    const QString tran = set_.TranName().trimmed().toUpper();
    if (tran == QLatin1String("ORDER") || tran == QLatin1String("WD_ORDERS")) return Consts("ConfirmOrder", "order");
    if (tran == QLatin1String("NEGDEAL") || tran == QLatin1String("WD_NEGDEAL"))
        return Consts("ConfirmRpsNegdeal", "RPS negdeal");
    if (tran == QLatin1String("EXT_REPO_NEGDEAL")) return Consts("ConfirmExtRepoNegdeal", "REPO negdeal");
    if (tran == QLatin1String("QUOTE") || tran == QLatin1String("WD_QUOTE"))
        return Consts("ConfirmRpsQuote", "RPS Quote");
    if (tran == QLatin1String("EXT_REPO_QUOTE")) return Consts("ConfirmExtRepoQuote", "REPO quote");
    if (tran == QLatin1String("ASSET_WITHDRAWAL"))
        return GetText(QStringLiteral("TransRavoTransferA"), QStringLiteral("ConfirmRavoTransfer"),
                       QStringLiteral("withdraw asset"));
    return QString();
}

QString TConfirmationModel::Verb() const {
    if (!ConfirmVerb.isEmpty()) return ConfirmVerb;
    // The withdrawal's noun is a verb phrase of its own.
    if (set_.TranName().trimmed().compare(QLatin1String("ASSET_WITHDRAWAL"), Qt::CaseInsensitive) == 0)
        return QString();
    // Mode 1 gives "change", 3 "accept", 5 "withdraw"; any other mode, 0, 2 and 4 included, gives
    // "enter".
    switch (DialogMode) {
    case 1: return Consts("ConfirmEdit", "change");
    case 3: return Consts("ConfirmAccept", "accept");
    case 5: return Consts("ConfirmWithdraw", "withdraw");
    default: return Consts("ConfirmEnter", "enter");
    }
}

QString TConfirmationModel::Subject() const {
    // A non-empty TEXT field in the set replaces the built sentence entirely.
    const QString text = set_.Text(QStringLiteral("TEXT"));
    if (!text.isEmpty()) return text;
    QString format = Consts("ConfirmWithParams", "Do you really want to %s with the following parameters?");
    // A translated format may carry "\b0 " or "\b " markers; removing them leaves plain text for
    // the dialog.
    format.remove(QStringLiteral("\\b0 "));
    format.remove(QStringLiteral("\\b "));
    // Verb and noun are joined by a blank and trimmed, so an empty part leaves no stray blank:
    // DialogMode 1 with ORDER gives "change order", and ASSET_WITHDRAWAL without a verb gives only
    // "withdraw asset".
    return Format(format, {(Verb() + QLatin1Char(' ') + Noun()).trimmed()});
}

// Only BUYSELL exactly "B" or "S" gives a colour; any other value, lower case included, gives 0.
int TConfirmationModel::SideColour() const {
    const QString side = set_.Text(QStringLiteral("BUYSELL"));
    if (side == QLatin1String("B")) return 13890003;
    if (side == QLatin1String("S")) return 13421817;
    return 0;
}

void TConfirmationModel::BuildRows() {
    // Cleared first, so a Rebuild does not duplicate rows; without metadata for the transaction or
    // without a record the list stays empty.
    rows_.clear();
    const QString tran = set_.TranName().trimmed().toUpper();
    const TMDTransactionItem* meta = MetaData ? MetaData->FindTransaction(tran) : nullptr;
    if (!meta || set_.RecordCount() == 0) return;
    const TMemField* uah = set_.FindField(QStringLiteral("UAH"));
    // For a money withdrawal, QUANTITY becomes an amount row and SECCODE shows the currency
    // instead of a security.
    const bool money = tran == QLatin1String("ASSET_WITHDRAWAL") && uah && uah->AsVariant().toBool();

    // Prices are whole units of the security's decimals; the dialog's own count when the
    // reference does not list the security.
    int decimals = 0;
    const TSecurity* security =
        Classifier ? Classifier->Securities().Find(set_.Text(QStringLiteral("SECCODE"))) : nullptr;
    // The classifier's decimals win over the set's PRICEDECIMALS; with neither, prices are shown
    // with 0 decimals.
    if (security)
        decimals = security->Decimals();
    else if (const TMemField* own = set_.FindField(QStringLiteral("PRICEDECIMALS")); own && !own->IsNull())
        decimals = static_cast<int>(WholeOf(*own));

    // ConfirmFields lists field names separated by CR LF; empty entries are dropped and each name
    // is trimmed, and the list sets the order of the rows.
    const QStringList names = set_.ConfirmFields().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // An order's or a quote's value follows its lots.
    const bool valued = tran == QLatin1String("ORDER") || tran == QLatin1String("QUOTE");
    for (const QString& listed : names) {
        const QString fieldName = listed.trimmed();
        const TMemField* field = set_.FindField(fieldName);
        // A field without a display label is left out. Metadata is looked up by the name with
        // double quotes removed, and the metadata's own name is used from then on.
        if (!field || field->DisplayLabel().isEmpty()) continue;
        QString paramName = fieldName;
        paramName.remove(QLatin1Char('"'));
        const TMDFieldItem* param = meta->params.Find(paramName);
        if (!param || !param->isVisible) continue;
        // A password is never shown, whatever the server's description says of it.
        if (IsSecretParam(param->name)) continue;
        paramName = param->name;
        const QString type = param->type.trimmed().toUpper();
        if (type == QLatin1String("TIME") && ZeroTime(*field)) continue;
        if (paramName == QLatin1String("CLEARINGTYPE") && tran == QLatin1String("REPORT")) continue;
        if (paramName == QLatin1String("STARTDISCOUNT") && tran == QLatin1String("EXT_REPO_QUOTE")) continue;

        TRow row;
        row.Name = field->DisplayLabel();
        const int dataType = field->DataType();
        // An integer amount of 12345 is scaled by 2 decimals to 123.45; a floating amount is
        // divided by 100 to the same effect.
        if (money && paramName == QLatin1String("QUANTITY")) {
            // The amount in hundredths of the currency.
            row.Name =
                GetText(QStringLiteral("SettledTrades.Columns"), QStringLiteral("Amount"), QStringLiteral("Value"));
            row.Numeric = true;
            if (!field->IsNull() && IsIntegerType(dataType))
                row.Value = UnitsText(WholeOf(*field), 2, true);
            else if (!field->IsNull())
                row.Value = AmountText(RealOf(*field) / 100, 2);
        } else if (money && paramName == QLatin1String("SECCODE")) {
            row.Value = set_.Text(QStringLiteral("CURRENCYID"));
        } else if (paramName == QLatin1String("SECBOARD")) {
            const QString code = set_.Text(fieldName);
            const TBoard* board = Classifier ? Classifier->Boards().Find(code) : nullptr;
            // The board's trimmed display name, falling back to the code when the board is unknown
            // or its name is blank.
            row.Value = board && !board->DisplayName().trimmed().isEmpty() ? board->DisplayName().trimmed() : code;
        } else if (type == QLatin1String("PRICE") || type == QLatin1String("FLOAT") ||
                   paramName == QLatin1String("PRICE")) {
            // This server describes the order's price as an integer of price units.
            row.Numeric = true;
            // An integer price of 10525 with 2 decimals reads 105.25; a floating price is
            // formatted to that many decimals, and any other type is shown as its text.
            if (field->IsNull())
                row.Value.clear();
            else if (IsIntegerType(dataType))
                row.Value = UnitsText(WholeOf(*field), decimals, true);
            else if (IsFloatType(dataType))
                row.Value = AmountText(RealOf(*field), decimals);
            else
                row.Value = set_.Text(fieldName);
        } else if (type == QLatin1String("FIXED")) {
            row.Numeric = true;
            // For EXT_REPO_QUOTE the REPOORDERVALUE row shows the REPOVALUE field. Numeric FIXED
            // values always get 2 decimals, and a missing source field leaves the value empty.
            const QString source =
                paramName == QLatin1String("REPOORDERVALUE") && tran == QLatin1String("EXT_REPO_QUOTE")
                    ? QStringLiteral("REPOVALUE")
                    : fieldName;
            const TMemField* value = set_.FindField(source);
            if (value && !value->IsNull() && (IsFloatType(value->DataType()) || IsIntegerType(value->DataType())))
                row.Value = AmountText(RealOf(*value), 2);
            else if (value)
                row.Value = set_.Text(source);
        } else if (!param->enumType.trimmed().isEmpty()) {
            // The caption is tried with the raw text, then with the trimmed text if that differs,
            // then with a single blank when the text is blank. If none is found, the trimmed text
            // itself is shown.
            const QString raw = field->IsNull() ? QString() : field->DisplayText();
            QString caption = MetaData->GetConstCaption(param->enumType.trimmed(), raw);
            if (caption.isEmpty() && raw.trimmed() != raw)
                caption = MetaData->GetConstCaption(param->enumType.trimmed(), raw.trimmed());
            if (caption.isEmpty() && raw.trimmed().isEmpty())
                caption = MetaData->GetConstCaption(param->enumType.trimmed(), QStringLiteral(" "));
            row.Value = caption.isEmpty() ? raw.trimmed() : caption;
        } else {
            row.Numeric = IsIntegerType(dataType) || IsFloatType(dataType);
            // Lots and other counts read grouped; an order's or a deal's number stays as typed.
            const bool amount = IsIntegerType(dataType) && !field->IsNull() && !IsIdentifierNumber(paramName);
            row.Value = amount ? AmountText(WholeOf(*field)) : set_.Text(fieldName);
        }
        rows_.push_back(row);
        // The value row follows the QUANTITY row directly, only for ORDER and QUOTE, and only when
        // ValueText produced text.
        if (valued && paramName == QLatin1String("QUANTITY")) {
            const QString value = ValueText(decimals);
            if (!value.isEmpty())
                rows_.push_back({GetText(QStringLiteral("TransConfirmation"), QStringLiteral("OrderValue"),
                                         QStringLiteral("Value")),
                                 value, true});
        }
    }
}

QString TConfirmationModel::ValueText(int decimals) const {
    const TMemField* price = set_.FindField(QStringLiteral("PRICE"));
    const TMemField* lots = set_.FindField(QStringLiteral("QUANTITY"));
    // Both fields must be present, non-null and integer-typed; a floating price gives no value
    // row.
    if (!price || !lots || price->IsNull() || lots->IsNull() || !IsIntegerType(price->DataType()) ||
        !IsIntegerType(lots->DataType()))
        return QString();
    // A market order has no price and so no value before it trades.
    if (WholeOf(*price) <= 0 || WholeOf(*lots) <= 0) return QString();
    try {
        const std::optional<TLotTerms> terms =
            LotTermsOf(set_.Text(QStringLiteral("SECBOARD")), set_.Text(QStringLiteral("SECCODE")));
        if (!terms) return QString();
        // Price plus accrued interest, times lots and lot size; decimals are clamped to 0..12
        // first, and the result is shown as hundredths.
        const TOptInt value = OrderMath::ValueFromPriceAI(OrderMath::PriceAIFromPrice(WholeOf(*price), terms->Accrued),
                                                          WholeOf(*lots), terms->LotSize, std::clamp(decimals, 0, 12));
        // Past 64 bits the arithmetic gives up: better no value than a wrong one.
        if (!value || *value == std::numeric_limits<int64_t>::max()) return QString();
        return UnitsText(*value, 2, true);
    } catch (const std::exception& e) {
        // The confirmation still shows what will be sent.
        LogError(QStringLiteral("ConfirmationModel.ValueText error"), e);
        return QString();
    }
}

// Moving an empty function in leaves AskConfirmation answering crNo.
void SetConfirmUI(TConfirmUI ui) { ConfirmUI() = std::move(ui); }

int AskConfirmation(const TBaseParamSet& set) {
    const TConfirmUI& ui = ConfirmUI();
    // No dialog installed: the answer is crNo and no model is built.
    if (!ui) return crNo;
    TConfirmationModel model(set);
    // The model lives only for this call, so the callback must not keep a reference to it.
    return ui(model);
}
