// The sets of orders and quotes, with their withdrawals.

#include "core/log.h"
#include "data/mem_table_reader.h"
#include "meta/metadata.h"
#include "net/user.h"
#include "net/user_client.h"
#include "tables/param_sets.h"

namespace {

// Twelve blanks are the EXTREF of orders and order withdrawals. The single blank fills MMORDER and
// the side or condition of withdrawals that have none.
const QString kTwelveBlanks(12, QLatin1Char(' '));
const QString kBlank(QStringLiteral(" "));

// An empty login is sent when no user is signed in.
QString UserLogin() { return User ? User->Login() : QString(); }

}  // namespace

// ---- TOrderParamSet ----

QString TOrderParamSet::ExtraFieldDefs() const {
    return JoinLines({TBaseParamSet::ExtraFieldDefs(), QStringLiteral("ENTRYTYPE CHAR"),
                      QStringLiteral("MARKETMAKER CHAR"), QStringLiteral("MFO STRING(6)"),
                      QStringLiteral("P_ACCNT STRING(15)"), QStringLiteral("P_CODE STRING(10)"),
                      QStringLiteral("YIELD DOUBLE")});
}

QString TOrderParamSet::ConfirmFields() const {
    return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "PRICE", "QUANTITY", "ACCOUNT", "CLIENTCODE", "BROKERREF",
                      "MKTLIMIT", "IMMCANCEL", "SPLITFLAG"});
}

// BUYSELL, MKTLIMIT, SPLITFLAG and IMMCANCEL go through PutChar. PRICEYIELDENTERTYPE is always
// "P", so the PRICE field is always read as a price.
void TOrderParamSet::FillTransaction(TTransaction& transaction) const {
    PutField(transaction, QStringLiteral("ACCOUNT"));
    for (const char* name : {"BUYSELL", "MKTLIMIT", "SPLITFLAG", "IMMCANCEL"})
        PutChar(transaction, QString::fromLatin1(name));
    Put(transaction, QStringLiteral("PRICEYIELDENTERTYPE"), QStringLiteral("P"));
    Put(transaction, QStringLiteral("MMORDER"), kBlank);
    for (const char* name : {"SECBOARD", "SECCODE", "PRICE", "QUANTITY", "BROKERREF"})
        PutField(transaction, QString::fromLatin1(name));
    Put(transaction, QStringLiteral("EXTREF"), kTwelveBlanks);
    // An empty ACTIVATIONTIME is sent as an empty parameter instead of the field's text.
    if (IsEmptyValue(QStringLiteral("ACTIVATIONTIME")))
        PutEmpty(transaction, QStringLiteral("ACTIVATIONTIME"));
    else
        PutField(transaction, QStringLiteral("ACTIVATIONTIME"));
    PutField(transaction, QStringLiteral("CLIENTCODE"));
}

// ---- TEditOrderParamSet ----

QString TEditOrderParamSet::ExtraFieldDefs() const {
    // BALANCE is added so that PrepareFrom has a field to copy the server's balance into.
    return JoinLines(
        {TOrderParamSet::ExtraFieldDefs(), QStringLiteral("ORDERNO INT64"), QStringLiteral("BALANCE INT64")});
}

void TEditOrderParamSet::Init() {
    TOrderParamSet::Init();
    // Confirmation is off for an edited order.
    SetConfirm(false);
}

void TEditOrderParamSet::Prepare() {
    QString table, params;
    // Nothing happens without a readable ORDERNO, a current record, a client or a signed-in user.
    if (!PrepareRead(table, params) || !UserClient || !User) return;
    QStringList records;
    // A failed read leaves the set as the row filled it.
    if (UserClient->LoadTableRecords(User->SessionId(), table, params, records)) PrepareFrom(records);
}

bool TEditOrderParamSet::PrepareRead(QString& table, QString& params) const {
    if (!FindField(QStringLiteral("ORDERNO")) || !CurrentRecord()) return false;
    table = QStringLiteral("ONEORDER");
    // ORDERNO 4711 becomes "000000004711"; rightJustified does not cut numbers longer than twelve
    // digits.
    params = QString::number(AsInt64(QStringLiteral("ORDERNO"))).rightJustified(12, QLatin1Char('0'));
    return true;
}

void TEditOrderParamSet::PrepareFrom(const QStringList& records) {
    try {
        if (!FindField(QStringLiteral("ORDERNO")) || !CurrentRecord()) return;
        const QString table = QStringLiteral("ONEORDER");
        TMemTable* raw = nullptr;
        // DefineMemTable hands back a new table, which the unique_ptr below owns from then on.
        if (!MetaData || !MetaData->DefineMemTable(table, QString(), raw)) {
            Log(QStringLiteral("TEditOrderParamSet.Prepare: no table ONEORDER in the metadata"), llError);
            return;
        }
        std::unique_ptr<TMemTable> order(raw);
        FillMemTable(MetaData, table, records, *order);
        // Zero or several rows for one number leave the set unchanged.
        if (order->RecordCount() != 1) return;
        order->SetRecNo(1);
        for (const char* name : {"BUYSELL", "SECBOARD", "SECCODE", "PRICE", "QUANTITY", "ACCOUNT", "CLIENTCODE",
                                 "MKTLIMIT", "IMMCANCEL", "SPLITFLAG", "ACTIVATIONTIME", "BROKERREF", "BALANCE"}) {
            TMemField* own = FindField(QString::fromLatin1(name));
            const TMemField* theirs = order->FindField(QString::fromLatin1(name));
            // A field missing on either side is skipped, so the copy takes only the fields both
            // tables define.
            if (own && theirs) CopyFieldValue(*own, *theirs);
        }
        TMemField* immCancel = FindField(QStringLiteral("IMMCANCEL"));
        // A null or zero character in IMMCANCEL becomes a blank, so PutChar later sends a blank
        // instead of a zero character.
        if (immCancel && immCancel->DataType() == mftChar &&
            (immCancel->IsNull() || immCancel->AsChar().unicode() == 0))
            immCancel->SetAsChar(QLatin1Char(' '));
    } catch (const std::exception& e) {
        LogError(QStringLiteral("TEditOrderParamSet.Prepare error"), e);
    }
}

// ---- withdrawing orders ----

QString TWdOrdersParamSet::ConfirmFields() const {
    return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "ACCOUNT", "TRADERID", "CONDITION", "PRICE"});
}

void TWdOrdersParamSet::Init() {
    // TWdOrdersOwnParamSet and TWdOrdersSecsParamSet inherit this Init, so they are also sent
    // without confirmation.
    TBaseParamSet::Init();
    SetConfirm(false);
}

void TWdOrdersParamSet::FillTransaction(TTransaction& transaction) const {
    PutChar(transaction, QStringLiteral("BUYSELL"));
    // An empty CONDITION or PRICE goes out as an empty parameter; other values are sent from the
    // field.
    if (IsEmptyValue(QStringLiteral("CONDITION")))
        PutEmpty(transaction, QStringLiteral("CONDITION"));
    else
        PutChar(transaction, QStringLiteral("CONDITION"));
    if (IsEmptyValue(QStringLiteral("PRICE")))
        PutEmpty(transaction, QStringLiteral("PRICE"));
    else
        PutField(transaction, QStringLiteral("PRICE"));
    for (const char* name : {"ACCOUNT", "SECBOARD", "SECCODE", "TRADERID", "FIRMID"})
        PutField(transaction, QString::fromLatin1(name));
    Put(transaction, QStringLiteral("EXTREF"), kTwelveBlanks);
}

// The base fill runs first, and its values are then normalised. A side other than "B" or "S"
// becomes a blank, and an empty condition becomes a blank.
void TWdOrdersOwnParamSet::FillTransaction(TTransaction& transaction) const {
    TWdOrdersParamSet::FillTransaction(transaction);
    const QString side = ParamValue(transaction, QStringLiteral("BUYSELL"));
    if (side != QLatin1String("B") && side != QLatin1String("S")) Put(transaction, QStringLiteral("BUYSELL"), kBlank);
    if (ParamIsEmpty(transaction, QStringLiteral("CONDITION"))) Put(transaction, QStringLiteral("CONDITION"), kBlank);
    bool number = false;
    const qint64 price = ParamValue(transaction, QStringLiteral("PRICE")).trimmed().toLongLong(&number);
    // "0" and " 0 " count as zero and are sent empty. "12.5" does not parse as an integer and is
    // kept as the base put it.
    if (ParamIsEmpty(transaction, QStringLiteral("PRICE")) || (number && price == 0))
        PutEmpty(transaction, QStringLiteral("PRICE"));
}

QString TWdOrdersSecsParamSet::ConfirmFields() const { return JoinLines({"SECBOARD", "SECCODE", "TRADERID"}); }

void TWdOrdersSecsParamSet::FillTransaction(TTransaction& transaction) const {
    // After the base fill, only the board, security, account, trader and firm are kept from the
    // set.
    TWdOrdersParamSet::FillTransaction(transaction);
    Put(transaction, QStringLiteral("BUYSELL"), kBlank);
    Put(transaction, QStringLiteral("CONDITION"), kBlank);
    PutEmpty(transaction, QStringLiteral("PRICE"));
}

void TWdOrderByNumberParamSet::Init() {
    TBaseParamSet::Init();
    SetConfirm(false);
}

void TWdOrderByNumberParamSet::FillTransaction(TTransaction& transaction) const {
    PutField(transaction, QStringLiteral("ORDERNO"));
}

// ---- quotes ----

QString TQuoteParamSet::ConfirmFields() const {
    // WITHDRAWFLAG is both confirmed and sent.
    return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "SETTLECODE", "PRICE", "QUANTITY", "WITHDRAWFLAG"});
}

void TQuoteParamSet::FillTransaction(TTransaction& transaction) const {
    for (const char* name : {"BUYSELL", "SECBOARD", "SECCODE", "PRICE", "QUANTITY", "SETTLECODE", "WITHDRAWFLAG"})
        PutField(transaction, QString::fromLatin1(name));
    // A quote's EXTREF is empty, not the twelve blanks that orders send.
    Put(transaction, QStringLiteral("EXTREF"), QString());
}

QString TEditQuoteParamSet::ExtraFieldDefs() const {
    return JoinLines({TQuoteParamSet::ExtraFieldDefs(), QStringLiteral("QUOTENO INT64"),
                      QStringLiteral("USERID STRING(12)"), QStringLiteral("FIRMID STRING(12)"),
                      QStringLiteral("REPOTERM INTEGER"), QStringLiteral("REPOVALUE DOUBLE"),
                      QStringLiteral("STARTDISCOUNT DOUBLE"), QStringLiteral("REPORATE DOUBLE")});
}

QString TRepoQuoteParamSet::ExtraFieldDefs() const {
    return JoinLines({TBaseParamSet::ExtraFieldDefs(), QStringLiteral("REPOVALUE DOUBLE"),
                      QStringLiteral("QUOTENO INT64"), QStringLiteral("USERID STRING(12)"),
                      QStringLiteral("FIRMID STRING(12)"), QStringLiteral("PRICE DOUBLE")});
}

QString TRepoQuoteParamSet::ConfirmFields() const {
    return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "SETTLECODE", "REPOORDERVALUE", "QUANTITY", "REPOTERM",
                      "REPORATE", "STARTDISCOUNT"});
}

void TRepoQuoteParamSet::Init() {
    TBaseParamSet::Init();
    // STARTDISCOUNT starts as null instead of keeping a value, and it is sent as the field gives
    // it.
    if (FindField(QStringLiteral("STARTDISCOUNT")) && CurrentRecord()) SetNull(QStringLiteral("STARTDISCOUNT"), true);
}

void TRepoQuoteParamSet::FillTransaction(TTransaction& transaction) const {
    // The amount entered is the order's amount; the set keeps it so the log and the dialog agree.
    TMemField* orderValue = FindField(QStringLiteral("REPOORDERVALUE"));
    const TMemField* value = FindField(QStringLiteral("REPOVALUE"));
    if (orderValue && value && CurrentRecord()) CopyFieldValue(*orderValue, *value);
    // Unlike orders and plain quotes, EXTREF is taken from the set here.
    for (const char* name : {"BUYSELL", "SECBOARD", "SECCODE", "QUANTITY", "SETTLECODE", "WITHDRAWFLAG", "REPORATE",
                             "EXTREF", "REPOORDERVALUE", "REPOTERM", "STARTDISCOUNT"})
        PutField(transaction, QString::fromLatin1(name));
}

// ---- withdrawing quotes ----

QString TWdQuoteParamSet::ConfirmFields() const {
    return JoinLines({"BUYSELL", "SECBOARD", "SECCODE", "SETTLECODE", "TRADERID"});
}

void TWdQuoteParamSet::FillTransaction(TTransaction& transaction) const {
    // QUOTENO is always empty, so the withdrawal selects by side, board, security, settlement code
    // and trader. An empty side is sent as a blank.
    PutEmpty(transaction, QStringLiteral("QUOTENO"));
    const QString side = ValueText(QStringLiteral("BUYSELL"));
    Put(transaction, QStringLiteral("BUYSELL"), side.isEmpty() ? kBlank : side);
    for (const char* name : {"SECBOARD", "SECCODE", "SETTLECODE", "TRADERID", "FIRMID"})
        PutField(transaction, QString::fromLatin1(name));
}

void TWdQuoteOwnParamSet::FillTransaction(TTransaction& transaction) const {
    // After the base fill, the side becomes a blank and the trader becomes the signed-in login.
    // The board, security, settlement code and firm come from the set.
    TWdQuoteParamSet::FillTransaction(transaction);
    PutEmpty(transaction, QStringLiteral("QUOTENO"));
    Put(transaction, QStringLiteral("BUYSELL"), kBlank);
    Put(transaction, QStringLiteral("TRADERID"), UserLogin());
}

void TWdQuoteByNumberParamSet::Init() {
    TBaseParamSet::Init();
    // Withdrawing a quote by number is sent without confirmation, even though QUOTENO is listed as
    // its confirm field.
    SetConfirm(false);
}

void TWdQuoteByNumberParamSet::FillTransaction(TTransaction& transaction) const {
    PutField(transaction, QStringLiteral("QUOTENO"));
}
