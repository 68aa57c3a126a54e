/*
 * Defines the five packet kinds as constant table entries and one TPacket subclass per kind, which
 * passes its entry to TPacket and builds its table. NewPacket picks a maker from an array indexed
 * by kind code minus one. Only the negotiated-deal and repo-quote kinds override anything.
 * Captions are functions, so their text is fetched each time a caption is asked for rather than
 * fixed when the table is built.
 */
#include "packets/packet_kinds.h"

#include "core/translator.h"
#include "memtable/memory_table.h"
#include "tables/param_sets.h"
#include "trading/transactions.h"

namespace {

QString OrdersCaption() {
    return GetText(QStringLiteral("Consts"), QStringLiteral("PktOrders"), QStringLiteral("Orders"));
}
QString NegdealsCaption() {
    return GetText(QStringLiteral("Consts"), QStringLiteral("PktNegdeals"), QStringLiteral("Negdeals"));
}
QString QuotesCaption() {
    return GetText(QStringLiteral("Main"), QStringLiteral("RavoQuotePacket"), QStringLiteral("Quotes"));
}
QString RepoQuotesCaption() {
    return GetText(QStringLiteral("Main"), QStringLiteral("RavoRepoQuotePacket"), QStringLiteral("REPO Quotes"));
}
QString WithdrawalCaption() {
    return GetText(QStringLiteral("Main"), QStringLiteral("RavoTransferPacket"), QStringLiteral("Asset Withdrawal"));
}

// Fields follow TPacketKind's order: code, parameter set kind, dialog, Right, grid columns, file
// columns separated by ";", and caption. The code must equal the kind's position in kMakers plus
// one.
const TPacketKind kOrders = {
    1,
    TParamSetKind::Order,
    TTranDialog::Order,
    "ORD",
    "Selected 19,TranStatus 55,SECCODE 100,SECBOARD 100,ACCOUNT 115,BUYSELL 55,MKTLIMIT 70,PRICE 100,QUANTITY 100,"
    "CLIENTCODE 120,BROKERREF 100,SPLITFLAG 110,IMMCANCEL 125",
    "SECCODE;SECBOARD;ACCOUNT;BUYSELL;MKTLIMIT;PRICE;QUANTITY;CLIENTCODE;BROKERREF;ACTIVATIONTIME;SPLITFLAG;IMMCANCEL;"
    "PRICEYIELDENTERTYPE;MMORDER;MFO;P_ACCNT;P_CODE;",
    OrdersCaption,
};

const TPacketKind kNegdeals = {
    2,
    TParamSetKind::Negdeal,
    TTranDialog::Negdeal,
    "NEG",
    "Selected 19,TranStatus 55,SECCODE 100,SECBOARD 100,ACCOUNT 120,BUYSELL 55,CPFIRMID 100,PRICE 100,QUANTITY 100,"
    "\"VALUE\" 100,CLIENTCODE 120,BROKERREF 100,MATCHREF 110,SETTLECODE 120,REFUNDRATE 100,EXPIRY 100",
    "ACCEPTEDORDERNO;SECCODE;SECBOARD;ACCOUNT;BUYSELL;CPFIRMID;PRICE;QUANTITY;VALUE;CLIENTCODE;BROKERREF;MATCHREF;"
    "SETTLECODE;REFUNDRATE;EXPIRY;",
    NegdealsCaption,
};

const TPacketKind kQuotes = {
    3,
    TParamSetKind::Quote,
    TTranDialog::Quote,
    "QUO",
    "Selected 19,TranStatus 55,SECCODE 100,SECBOARD 130,BUYSELL 55,PRICE 100,QUANTITY 100,SETTLECODE 120,"
    "WITHDRAWFLAG 140",
    "SECCODE;SECBOARD;BUYSELL;PRICE;QUANTITY;SETTLECODE;WITHDRAWFLAG;",
    QuotesCaption,
};

const TPacketKind kRepoQuotes = {
    4,
    TParamSetKind::RepoQuote,
    TTranDialog::RepoQuote,
    "RQUO",
    "Selected 19,TranStatus 55,SECCODE 100,SECBOARD 130,BUYSELL 55,REPOVALUE 100,QUANTITY 100,SETTLECODE 120,"
    "REPORATE 100,REPOTERM 100",
    "SECCODE;SECBOARD;BUYSELL;REPOVALUE;QUANTITY;SETTLECODE;REPORATE;REPOTERM;",
    RepoQuotesCaption,
};

// The only list without a final ";".
const TPacketKind kWithdrawal = {
    5,
    TParamSetKind::Withdraw,
    TTranDialog::AssetWithdrawal,
    "TRF",
    "Selected 19,TranStatus 55,SECCODE 120,SECBOARD 140,ACCOUNT 115,QUANTITY 100",
    "SECCODE;SECBOARD;ACCOUNT;QUANTITY",
    WithdrawalCaption,
};

}  // namespace

TOrdersPacket::TOrdersPacket() : TPacket(kOrders) { CreateTable(); }

TNegdealsPacket::TNegdealsPacket() : TPacket(kNegdeals) { CreateTable(); }

// SENTRECV is blanked only when the set has that field and holds at least one record. Otherwise
// the set reaches the base dialog unchanged.
bool TNegdealsPacket::EditRecord(int dialogMode, TBaseParamSet& set) {
    if (set.FindField(QStringLiteral("SENTRECV")) && set.RecordCount() > 0)
        set.SetAsChar(QStringLiteral("SENTRECV"), QLatin1Char(' '));
    return TPacket::EditRecord(dialogMode, set);
}

TQuotesPacket::TQuotesPacket() : TPacket(kQuotes) { CreateTable(); }

// CreateTable is called from the subclass constructor, so it dispatches to the override below;
// called from TPacket's constructor it would not.
TRepoQuotesPacket::TRepoQuotesPacket() : TPacket(kRepoQuotes) { CreateTable(); }

void TRepoQuotesPacket::CreateTable() {
    // The base table must exist first because both fields are looked up in it. When either field
    // is missing, REPOVALUE keeps its own label.
    TPacket::CreateTable();
    TMemField* value = Records().FindField(QStringLiteral("REPOVALUE"));
    const TMemField* order = Records().FindField(QStringLiteral("REPOORDERVALUE"));
    if (value && order) value->SetDisplayLabel(order->DisplayLabel());
}

TWithdrawalPacket::TWithdrawalPacket() : TPacket(kWithdrawal) { CreateTable(); }

namespace {

// Each instantiation is a plain function, so the makers fit in a constexpr array of function
// pointers. Kind 3 maps to kMakers[2], Make<TQuotesPacket>.
template <class TKind>
std::unique_ptr<TPacket> Make() {
    return std::make_unique<TKind>();
}

using TMaker = std::unique_ptr<TPacket> (*)();
// In kind order: the code is the position plus one.
constexpr TMaker kMakers[PacketKindCount] = {Make<TOrdersPacket>, Make<TNegdealsPacket>, Make<TQuotesPacket>,
                                             Make<TRepoQuotesPacket>, Make<TWithdrawalPacket>};

}  // namespace

std::unique_ptr<TPacket> NewPacket(int kind) {
    // Codes below 1 or above 5 return null before indexing, so kMakers is never read out of range.
    if (kind < 1 || kind > PacketKindCount) return nullptr;
    return kMakers[kind - 1]();
}
