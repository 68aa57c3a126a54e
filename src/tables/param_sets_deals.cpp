// The sets of negotiated deals, repo deals and execution reports, with their withdrawals.

#include "core/log.h"
#include "net/user.h"
#include "tables/param_sets.h"
#include "tables/table_broker.h"

namespace {

// Twelve blanks are sent as EXTREF and ACCEPTEDQUOTENO, and as ACCEPTEDORDERNO when there is no
// deal number. Nine blanks stand in for an empty or zero REFUNDRATE. The single blank is the
// BUYSELL of a withdrawal that has no side.
const QString kTwelveBlanks(12, QLatin1Char(' '));
const QString kNineBlanks(9, QLatin1Char(' '));
const QString kBlank(QStringLiteral(" "));

// With no user signed in, this gives an empty login, and the withdrawals of one's own deals and
// reports then send an empty USERID or TRADERID.
QString UserLogin() { return User ? User->Login() : QString(); }
QString UserFirm() { return User ? User->FirmId() : QString(); }

// Empty, or a number equal to the given one.
bool EmptyOrEqual(const TBaseParamSet& set, const QString& name, double number) {
    // The text is trimmed before it is read, so "  0.00 " counts as zero and "   " counts as
    // empty. Text that is not a number gives false, so a caller sends it unchanged.
    const QString text = set.ValueText(name).trimmed();
    if (text.isEmpty()) return true;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value == number;
}

// The price or amount the deal was entered by: "V" for the amount, a blank for the price.
QChar EntryType(const TBaseParamSet& set) {
    // Only the first character counts, so "V" and "VALUE" both select entry by amount.
    const QString text = set.ValueText(QStringLiteral("ENTRYTYPE"));
    // An entry type never set reads as the price, as a copied or loaded one does.
    return text.isEmpty() ? QLatin1Char(' ') : text.at(0);
}

// The common tail of both deal kinds.
void PutDealRefs(const TBaseParamSet& set, TTransaction& transaction,
                 void (*put)(TTransaction&, const QString&, const QString&)) {
    // Each value goes through the given put callback; both callers pass TBaseParamSet::Put, so the
    // tail is the same for deals and repo deals.
    put(transaction, QStringLiteral("EXTREF"), kTwelveBlanks);
    // REFUNDRATE "0" or "" goes out as nine blanks; "1.5" goes out as "1.5".
    if (EmptyOrEqual(set, QStringLiteral("REFUNDRATE"), 0))
        put(transaction, QStringLiteral("REFUNDRATE"), kNineBlanks);
    else
        put(transaction, QStringLiteral("REFUNDRATE"), set.ValueText(QStringLiteral("REFUNDRATE")));
}

// DEALNO 0 or empty gives twelve blanks; DEALNO 4711 gives "4711".
QString AcceptedOrderNo(const TBaseParamSet& set) {
    return EmptyOrEqual(set, QStringLiteral("DEALNO"), 0) ? kTwelveBlanks : set.ValueText(QStringLiteral("DEALNO"));
}

}  // namespace

// ---- TNegdealParamSet ----

QString TNegdealParamSet::ExtraFieldDefs() const {
    // Each line is "NAME TYPE". The base definitions come first and these fields are added after
    // them.
    return JoinLines({TBaseParamSet::ExtraFieldDefs(), "TRADENO INT64", "DEALNO INT64", "SENTRECV CHAR",
                      "REPOTERM INTEGER", "REPORATE DOUBLE", "REPOORDERVALUE DOUBLE", "REPOVALUE DOUBLE",
                      "STARTDISCOUNT DOUBLE", "LOWERDISCOUNT DOUBLE", "UPPERDISCOUNT DOUBLE", "ENTRYTYPE CHAR",
                      "ACCRUEDINT DOUBLE", "VALUE DOUBLE", "VALUE_ACCINT DOUBLE", "CPFIRM STRING(12)",
                      "TRDACCID STRING(12)", "USTYPE CHAR", "YIELD DOUBLE"});
}

QString TNegdealParamSet::ConfirmFields() const {
    // The quoted name "\"VALUE\"" is the same field name that FillTransaction reads and sends, so
    // the confirmation shows the value that is sent.
    const QString price = EntryType(*this) == QLatin1Char('V') ? QStringLiteral("\"VALUE\"") : QStringLiteral("PRICE");
    return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "CPFIRMID", "SETTLECODE", price, "QUANTITY", "ACCOUNT",
                      "CLIENTCODE", "BROKERREF"});
}

// Fields are put in the order the transaction carries them. Only one of price and amount is
// filled. ENTRYTYPE "V" with VALUE 1000 sends VALUE "1000" and an empty PRICE. A blank entry type
// with PRICE 0 sends both empty.
void TNegdealParamSet::FillTransaction(TTransaction& transaction) const {
    for (const char* name : {"ACCOUNT", "BUYSELL", "SECBOARD", "SECCODE", "CPFIRMID"})
        PutField(transaction, QString::fromLatin1(name));
    const QString price = QStringLiteral("PRICE");
    const QString value = QStringLiteral("\"VALUE\"");
    const QChar entryType = EntryType(*this);
    if (entryType == QLatin1Char('V')) {
        if (EmptyOrEqual(*this, value, 0))
            PutEmpty(transaction, value);
        else
            PutField(transaction, value);
        PutEmpty(transaction, price);
    } else if (entryType == QLatin1Char(' ')) {
        if (EmptyOrEqual(*this, price, 0))
            PutEmpty(transaction, price);
        else
            PutField(transaction, price);
        PutEmpty(transaction, value);
    }
    for (const char* name : {"QUANTITY", "BROKERREF", "MATCHREF", "SETTLECODE"})
        PutField(transaction, QString::fromLatin1(name));
    // The reference tail comes after SETTLECODE and before the accepted quote and order numbers.
    PutDealRefs(*this, transaction, &TBaseParamSet::Put);
    Put(transaction, QStringLiteral("ACCEPTEDQUOTENO"), kTwelveBlanks);
    Put(transaction, QStringLiteral("ACCEPTEDORDERNO"), AcceptedOrderNo(*this));
    PutField(transaction, QStringLiteral("CLIENTCODE"));
    // An empty EXPIRY is sent as an empty parameter instead of the field's text.
    if (IsEmptyValue(QStringLiteral("EXPIRY")))
        PutEmpty(transaction, QStringLiteral("EXPIRY"));
    else
        PutField(transaction, QStringLiteral("EXPIRY"));
}

// The counterparty firm read into CPFIRM is copied to CPFIRMID, which is the field that is
// confirmed and sent. An empty CPFIRM leaves CPFIRMID as it is.
void TEditNegdealParamSet::Prepare() {
    const QString firm = Text(QStringLiteral("CPFIRM"));
    if (!firm.isEmpty() && FindField(QStringLiteral("CPFIRMID"))) SetAsString(QStringLiteral("CPFIRMID"), firm);
}

// ---- TRepoNegdealParamSet ----

QString TRepoNegdealParamSet::ExtraFieldDefs() const {
    // PRICE is declared INTEGER here, unlike the other sets.
    return JoinLines({TBaseParamSet::ExtraFieldDefs(), "TRADENO INT64", "DEALNO INT64", "PRICE INTEGER",
                      "EXPIRY DATETIME", "SENTRECV CHAR", "REPOVALUE DOUBLE", "ENTRYTYPE CHAR", "ACCRUEDINT DOUBLE",
                      "VALUE DOUBLE", "VALUE_ACCINT DOUBLE", "CPFIRM TEXT", "TRDACCID STRING(12)"});
}

QString TRepoNegdealParamSet::ConfirmFields() const {
    return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "CPFIRMID", "REPOORDERVALUE", "QUANTITY", "REPOTERM",
                      "REPORATE", "STARTDISCOUNT", "LOWERDISCOUNT", "UPPERDISCOUNT", "SETTLECODE", "ACCOUNT",
                      "CLIENTCODE", "BROKERREF", "MATCHREF"});
}

void TRepoNegdealParamSet::FillTransaction(TTransaction& transaction) const {
    for (const char* name :
         {"ACCOUNT", "BUYSELL", "SECBOARD", "SECCODE", "CPFIRMID", "QUANTITY", "BROKERREF", "MATCHREF", "SETTLECODE"})
        PutField(transaction, QString::fromLatin1(name));
    // The repo deal sends EXPIRY, ACCEPTEDQUOTENO and the price fields in different places from
    // the plain deal. The shared refund-rate tail follows the matching fields.
    PutDealRefs(*this, transaction, &TBaseParamSet::Put);
    for (const char* name : {"REPORATE", "REPOORDERVALUE", "REPOTERM"})
        PutField(transaction, QString::fromLatin1(name));
    // -1 stands for "no discount".
    for (const char* name : {"STARTDISCOUNT", "LOWERDISCOUNT", "UPPERDISCOUNT"}) {
        const QString discount = QString::fromLatin1(name);
        // "-1" and "-1.0" both parse to -1 and are sent empty; "12.5" is sent as stored.
        if (EmptyOrEqual(*this, discount, -1))
            PutEmpty(transaction, discount);
        else
            PutField(transaction, discount);
    }
    // The repo deal always sends "N" here; the set has no field for it.
    Put(transaction, QStringLiteral("BLOCKSECURITIES"), QStringLiteral("N"));
    Put(transaction, QStringLiteral("ACCEPTEDQUOTENO"), kTwelveBlanks);
    Put(transaction, QStringLiteral("ACCEPTEDORDERNO"), AcceptedOrderNo(*this));
    PutField(transaction, QStringLiteral("CLIENTCODE"));
}

// The deal's REPOVALUE becomes the REPOORDERVALUE that is confirmed and sent. Nothing is copied
// when either field or the current record is missing.
void TRepoNegdealParamSet::Prepare() {
    TMemField* orderValue = FindField(QStringLiteral("REPOORDERVALUE"));
    const TMemField* value = FindField(QStringLiteral("REPOVALUE"));
    if (orderValue && value && CurrentRecord()) CopyFieldValue(*orderValue, *value);
}

// ---- withdrawing deals ----

QString TWdNegdealParamSet::ExtraFieldDefs() const {
    return JoinLines(
        {TBaseParamSet::ExtraFieldDefs(), "SETTLECODE STRING(12)", "USR_ID STRING(12)", "VALUE_ACCINT DOUBLE"});
}

QString TWdNegdealParamSet::ConfirmFields() const { return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "USERID"}); }

// DEALNO is always empty here, so this withdraws by side, board, security and user, not by number.
void TWdNegdealParamSet::FillTransaction(TTransaction& transaction) const {
    PutEmpty(transaction, QStringLiteral("DEALNO"));
    PutField(transaction, QStringLiteral("USERID"));
    PutField(transaction, QStringLiteral("FIRMID"));
    const QString side = ValueText(QStringLiteral("BUYSELL"));
    Put(transaction, QStringLiteral("BUYSELL"), side.isEmpty() ? kBlank : side);
    for (const char* name : {"BOARDID", "SECBOARD", "SECCODE"}) PutField(transaction, QString::fromLatin1(name));
    // SENTRECV is put only when the transaction has no value for it yet, so a value placed there
    // before this call is kept.
    if (ParamIsEmpty(transaction, QStringLiteral("SENTRECV"))) PutField(transaction, QStringLiteral("SENTRECV"));
}

void TWdNegdealOwnParamSet::Init() {
    TWdNegdealParamSet::Init();
    // Confirmation is off, so the withdrawal of one's own deals is sent without a confirmation
    // list.
    SetConfirm(false);
}

void TWdNegdealOwnParamSet::FillTransaction(TTransaction& transaction) const {
    // The base fill runs first, and its BUYSELL and USERID are then overwritten.
    TWdNegdealParamSet::FillTransaction(transaction);
    if (ParamIsEmpty(transaction, QStringLiteral("DEALNO"))) PutEmpty(transaction, QStringLiteral("DEALNO"));
    const QString side = ParamValue(transaction, QStringLiteral("BUYSELL"));
    // Only "B" and "S" are kept, so "b" or "X" becomes a blank, which means both sides.
    if (side != QLatin1String("B") && side != QLatin1String("S")) Put(transaction, QStringLiteral("BUYSELL"), kBlank);
    const QString user = Text(QStringLiteral("USR_ID"));
    // A USR_ID from the row wins; otherwise the signed-in user's login is sent.
    Put(transaction, QStringLiteral("USERID"), user.isEmpty() ? UserLogin() : user);
}

QString TWdNegdealsecsParamSet::ConfirmFields() const { return JoinLines({"SECBOARD", "SECCODE"}); }

void TWdNegdealsecsParamSet::FillTransaction(TTransaction& transaction) const {
    // After the base fill, only the board, security, firm and SENTRECV are kept from the set.
    // Side, deal number and user are forced.
    TWdNegdealParamSet::FillTransaction(transaction);
    PutEmpty(transaction, QStringLiteral("DEALNO"));
    Put(transaction, QStringLiteral("BUYSELL"), kBlank);
    Put(transaction, QStringLiteral("USERID"), UserLogin());
}

QString TWdNegdealByNumberParamSet::ConfirmFields() const { return JoinLines({"DEALNO", "SENTRECV"}); }

void TWdNegdealByNumberParamSet::Init() {
    TBaseParamSet::Init();
    SetConfirm(false);
}

void TWdNegdealByNumberParamSet::FillTransaction(TTransaction& transaction) const {
    PutField(transaction, QStringLiteral("DEALNO"));
    // A blank would read as "sent": a received deal could then be neither rejected nor edited.
    const QString sentRecv = ValueText(QStringLiteral("SENTRECV")).trimmed().toUpper();
    // " r " is trimmed and upper-cased to "R"; "", "s" and anything else go out as "S".
    Put(transaction, QStringLiteral("SENTRECV"), sentRecv == QLatin1String("R") ? sentRecv : QStringLiteral("S"));
}

// ---- reports ----

QString TReportParamSet::ExtraFieldDefs() const {
    return JoinLines(
        {TBaseParamSet::ExtraFieldDefs(), "REPORTNO INTEGER", "CPREPORTNO INTEGER", "SETTLEDATE DATETIME"});
}

QString TReportParamSet::ConfirmFields() const {
    return JoinLines({"NUMTRADES", "CLEARINGTYPE", "TRADENO", "BUYSELL"});
}

void TReportParamSet::FillTransaction(TTransaction& transaction) const {
    for (const char* name : {"NUMTRADES", "CLEARINGTYPE", "TRADENO", "BUYSELL"})
        PutField(transaction, QString::fromLatin1(name));
}

// Runs only with a current record. NUMTRADES is always set to 1, and an empty CLEARINGTYPE becomes
// "M". The trade is looked up only when TRADENO is empty or zero.
void TReportParamSet::Prepare() {
    try {
        if (!CurrentRecord()) return;
        if (TMemField* f = FindField(QStringLiteral("NUMTRADES"))) f->SetAsVariant(1);
        if (IsEmptyValue(QStringLiteral("CLEARINGTYPE")) && FindField(QStringLiteral("CLEARINGTYPE")))
            FindField(QStringLiteral("CLEARINGTYPE"))->SetAsVariant(QStringLiteral("M"));
        // A TRADENO already given, such as 12345, is kept, and the lookup below is skipped.
        if (!EmptyOrEqual(*this, QStringLiteral("TRADENO"), 0)) return;
        if (!ScalarBroker) {
            Log(QStringLiteral("TReportParamSet.Prepare: no scalar broker, the trade of the report is not looked up"),
                llWarning);
            return;
        }
        // The scalar looks up by REPORTNO. Value holds the trade number and Value2 the side;
        // BUYSELL keeps its value when Value2 is null.
        std::unique_ptr<TUstradesScalar> trade = ScalarBroker->MakeScalar<TUstradesScalar>();
        trade->ReportNo = ValueText(QStringLiteral("REPORTNO"));
        trade->Execute();
        if (trade->Value.isNull()) return;
        if (TMemField* f = FindField(QStringLiteral("TRADENO"))) f->SetAsVariant(trade->Value);
        if (TMemField* f = FindField(QStringLiteral("BUYSELL")); f && !trade->Value2.isNull())
            f->SetAsVariant(trade->Value2);
    } catch (const std::exception& e) {
        // The exception is logged and not rethrown. Values set before the failure, such as
        // NUMTRADES 1, stay in the set.
        LogError(QStringLiteral("TReportParamSet.Prepare error"), e);
    }
}

QString TWdReportParamSet::ConfirmFields() const { return JoinLines({"REPORTNO", "TRADERID", "FIRMID"}); }

void TWdReportParamSet::Init() {
    TBaseParamSet::Init();
    SetConfirm(false);
}

// REPORTNO 0 or empty sends an empty number, so only the trader and firm select what is withdrawn.
void TWdReportParamSet::FillTransaction(TTransaction& transaction) const {
    if (EmptyOrEqual(*this, QStringLiteral("REPORTNO"), 0))
        PutEmpty(transaction, QStringLiteral("REPORTNO"));
    else
        PutField(transaction, QStringLiteral("REPORTNO"));
    PutField(transaction, QStringLiteral("TRADERID"));
    PutField(transaction, QStringLiteral("FIRMID"));
}

// These are the signed-in user's reports, with no number and no firm.
void TWdReportOwnParamSet::FillTransaction(TTransaction& transaction) const {
    PutEmpty(transaction, QStringLiteral("REPORTNO"));
    Put(transaction, QStringLiteral("TRADERID"), UserLogin());
    Put(transaction, QStringLiteral("FIRMID"), QString());
}

// These are all reports of the user's firm, with no number and no trader.
void TWdReportAllParamSet::FillTransaction(TTransaction& transaction) const {
    PutEmpty(transaction, QStringLiteral("REPORTNO"));
    Put(transaction, QStringLiteral("TRADERID"), QString());
    Put(transaction, QStringLiteral("FIRMID"), UserFirm());
}
