// The transaction parameter sets: what goes to the server, what the confirmation lists,
// copying, comparing, their JSON form, the dialogs' kept values and the log's details.

#include "tables/param_sets.h"
#include "core/json.h"
#include "core/params.h"
#include "memtable/date_time_text.h"
#include "meta/metadata.h"
#include "net/profile.h"
#include "net/user.h"
#include "table_fixture.h"

#include <functional>

namespace {

using TFill = std::function<void(TBaseParamSet&)>;

// One parameter expected in the filled transaction: its name, its value, and whether it must go
// out empty. The value is compared only when empty is false.
struct TSent {
    const char* param;
    QString value;
    bool empty = false;
};

// A named case: the kind of set, how the test fills it, and the parameters to check afterwards.
// Parameters not listed are not checked.
struct TFillCase {
    const char* name;
    TParamSetKind kind;
    TFill fill;
    std::vector<TSent> sent;
};

// A set of the given kind after Init. For a transaction the metadata describes, Init leaves one
// record; for an unknown one it leaves none.
std::unique_ptr<TBaseParamSet> MakeSet(TParamSetKind kind) {
    std::unique_ptr<TBaseParamSet> set = NewParamSet(kind);
    set->Init();
    return set;
}

// Builds the transaction the metadata describes under the set's TranName and lets the set fill it.
// It returns null and fills nothing when the metadata does not know that name.
std::unique_ptr<TTransaction> Filled(const TBaseParamSet& set) {
    std::unique_ptr<TTransaction> transaction = MetaData->CreateTransaction(set.TranName());
    if (transaction) set.FillTransaction(*transaction);
    return transaction;
}

void Str(TBaseParamSet& s, const char* name, const QString& value) { s.SetAsString(name, value); }

class ParamSets : public TTablesTest {};

TEST_F(ParamSets, FillTransactionSendsWhatEachKindPromises) {
    const QString login = User->Login();
    const QString firm = User->FirmId();
    ASSERT_FALSE(login.isEmpty());
    ASSERT_FALSE(firm.isEmpty());
    // Twelve spaces: what several cases expect for a 12-wide text parameter left unset, such as
    // EXTREF.
    const QString blanks12(12, ' ');

    const std::vector<TFillCase> cases = {
        {"order",
         TParamSetKind::Order,
         [](TBaseParamSet& s) {
             s.SetAsChar("BUYSELL", 'S');
             Str(s, "SECCODE", "PLAG");
             // With only these set, PRICE goes out as the raw integer "12345", MMORDER as a blank,
             // MKTLIMIT as empty text, and ACTIVATIONTIME as an empty parameter.
             s.SetAsInt64("PRICE", 12345);
         },
         {{"BUYSELL", "S"},
          {"PRICEYIELDENTERTYPE", "P"},
          {"MMORDER", " "},
          {"EXTREF", blanks12},
          {"PRICE", "12345"},
          {"MKTLIMIT", ""},
          {"ACTIVATIONTIME", "", true}}},
        {"order with an activation time",
         TParamSetKind::Order,
         [](TBaseParamSet& s) { s.SetAsDateTime("ACTIVATIONTIME", QDateTime(QDate(1899, 12, 30), QTime(11, 30))); },
         {{"ACTIVATIONTIME", "30.12.1899 11:30:00"}}},
        {"withdraw orders by condition",
         TParamSetKind::WdOrders,
         [](TBaseParamSet& s) {
             s.SetAsChar("BUYSELL", 'B');
             // A field set to null goes out as an empty parameter.
             s.SetNull("CONDITION", true);
             s.SetAsInt64("PRICE", 500);
         },
         {{"BUYSELL", "B"}, {"CONDITION", "", true}, {"PRICE", "500"}, {"EXTREF", blanks12}}},
        {"withdraw own orders",
         TParamSetKind::WdOrdersOwn,
         [&](TBaseParamSet& s) { Str(s, "TRADERID", login); },
         {{"BUYSELL", " "}, {"CONDITION", " "}, {"PRICE", "", true}, {"TRADERID", login}}},
        {"withdraw own orders of one side",
         TParamSetKind::WdOrdersOwn,
         [](TBaseParamSet& s) {
             // For own withdrawals the side and price pass through here. In the case before, with
             // neither set, they go out as a blank and an empty price.
             s.SetAsChar("BUYSELL", 'S');
             s.SetAsInt64("PRICE", 700);
         },
         {{"BUYSELL", "S"}, {"PRICE", "700"}}},
        {"withdraw orders of a security",
         TParamSetKind::WdOrdersSecs,
         [](TBaseParamSet& s) {
             // For a security's withdrawal, the side, condition and price set here are not sent:
             // BUYSELL and CONDITION go out blank and PRICE goes out empty. Only SECCODE keeps its
             // value.
             s.SetAsChar("BUYSELL", 'B');
             s.SetAsChar("CONDITION", 'L');
             s.SetAsInt64("PRICE", 100);
             Str(s, "SECCODE", "PLAG");
         },
         {{"BUYSELL", " "}, {"CONDITION", " "}, {"PRICE", "", true}, {"SECCODE", "PLAG"}}},
        {"withdraw an order by number",
         TParamSetKind::WdOrderByNumber,
         [](TBaseParamSet& s) { s.SetAsInt64("ORDERNO", 1000123); },
         {{"ORDERNO", "1000123"}}},
        {"quote", TParamSetKind::Quote, [](TBaseParamSet&) {}, {{"EXTREF", ""}}},
        {"repo quote takes the amount as the order's amount",
         TParamSetKind::RepoQuote,
         [](TBaseParamSet& s) { s.SetAsDouble("REPOVALUE", 2500.25); },
         {{"REPOORDERVALUE", "2500.25"}}},
        {"withdraw own quotes",
         TParamSetKind::WdQuoteOwn,
         [](TBaseParamSet& s) {
             // The trader typed here is replaced by the logged-in login, and the side goes out
             // blank.
             s.SetAsChar("BUYSELL", 'B');
             Str(s, "TRADERID", "SOMEONE");
         },
         {{"QUOTENO", "", true}, {"BUYSELL", " "}, {"TRADERID", login}}},
        {"negotiated deal by amount",
         TParamSetKind::Negdeal,
         [](TBaseParamSet& s) {
             // ENTRYTYPE 'V' sends the amount and leaves PRICE empty. DEALNO goes out as
             // ACCEPTEDORDERNO "55", and the unset REFUNDRATE goes out as nine blanks.
             s.SetAsChar("ENTRYTYPE", 'V');
             s.SetAsDouble("\"VALUE\"", 1500.5);
             s.SetAsInt64("PRICE", 100);
             s.SetAsInt64("DEALNO", 55);
         },
         {{"\"VALUE\"", "1500.5"},
          {"PRICE", "", true},
          {"ACCEPTEDORDERNO", "55"},
          {"ACCEPTEDQUOTENO", blanks12},
          {"REFUNDRATE", QString(9, ' ')},
          {"EXPIRY", "", true}}},
        {"negotiated deal by price",
         TParamSetKind::Negdeal,
         [](TBaseParamSet& s) {
             // A blank ENTRYTYPE sends the price and leaves the amount empty. EXPIRY goes out as
             // day.month.year hours:minutes:seconds.
             s.SetAsChar("ENTRYTYPE", ' ');
             s.SetAsDouble("\"VALUE\"", 1500.5);
             s.SetAsInt64("PRICE", 100);
             s.SetAsInteger("REFUNDRATE", 3);
             s.SetAsDateTime("EXPIRY", QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
         },
         {{"PRICE", "100"},
          {"\"VALUE\"", "", true},
          {"ACCEPTEDORDERNO", blanks12},
          {"REFUNDRATE", "3"},
          {"EXPIRY", "17.05.2024 00:00:00"}}},
        {"negotiated deal by price, zero price",
         TParamSetKind::Negdeal,
         [](TBaseParamSet& s) { s.SetAsChar("ENTRYTYPE", ' '); },
         {{"PRICE", "", true}, {"\"VALUE\"", "", true}}},
        {"repo deal: a discount of -1 is none",
         TParamSetKind::RepoNegdeal,
         [](TBaseParamSet& s) {
             // A discount of -1 and a null discount both go out empty. BLOCKSECURITIES, left
             // unset, goes out as "N".
             s.SetAsInteger("STARTDISCOUNT", -1);
             s.SetAsInteger("LOWERDISCOUNT", 5);
             s.SetNull("UPPERDISCOUNT", true);
         },
         {{"STARTDISCOUNT", "", true}, {"LOWERDISCOUNT", "5"}, {"UPPERDISCOUNT", "", true}, {"BLOCKSECURITIES", "N"}}},
        {"withdraw deals",
         TParamSetKind::WdNegdeal,
         [](TBaseParamSet& s) { s.SetAsChar("SENTRECV", 'S'); },
         {{"DEALNO", "", true}, {"BUYSELL", " "}, {"SENTRECV", "S"}}},
        {"withdraw own deals of another user",
         TParamSetKind::WdNegdealOwn,
         [](TBaseParamSet& s) {
             // USR_ID goes out as the USERID parameter. The side 'X' goes out blank, while 'B' in
             // the next case goes out as set.
             Str(s, "USR_ID", "OTHER1");
             s.SetAsChar("BUYSELL", 'X');
         },
         {{"USERID", "OTHER1"}, {"BUYSELL", " "}, {"DEALNO", "", true}}},
        {"withdraw own deals",
         TParamSetKind::WdNegdealOwn,
         [](TBaseParamSet& s) { s.SetAsChar("BUYSELL", 'B'); },
         {{"USERID", login}, {"BUYSELL", "B"}}},
        {"withdraw deals of a security",
         TParamSetKind::WdNegdealsecs,
         [](TBaseParamSet& s) {
             // Here USERID typed by hand is replaced by the login, and the side goes out blank.
             s.SetAsChar("BUYSELL", 'B');
             Str(s, "USERID", "OTHER1");
         },
         {{"USERID", login}, {"BUYSELL", " "}, {"DEALNO", "", true}}},
        {"withdraw a report by number",
         TParamSetKind::WdReport,
         [](TBaseParamSet& s) { s.SetAsInt64("REPORTNO", 77); },
         {{"REPORTNO", "77"}}},
        {"withdraw reports without a number", TParamSetKind::WdReport, [](TBaseParamSet&) {}, {{"REPORTNO", "", true}}},
        {"withdraw own reports",
         TParamSetKind::WdReportOwn,
         [&](TBaseParamSet& s) {
             // For own reports the number is dropped, TRADERID becomes the login, and FIRMID goes
             // out empty even though it was set. The next case does the reverse for the whole
             // firm.
             s.SetAsInt64("REPORTNO", 77);
             Str(s, "FIRMID", firm);
         },
         {{"REPORTNO", "", true}, {"TRADERID", login}, {"FIRMID", ""}}},
        {"withdraw all reports of the firm",
         TParamSetKind::WdReportAll,
         [&](TBaseParamSet& s) { Str(s, "TRADERID", login); },
         {{"REPORTNO", "", true}, {"TRADERID", ""}, {"FIRMID", firm}}},
        {"message",
         TParamSetKind::SendMessage,
         [](TBaseParamSet& s) { Str(s, "MESSAGE", "hello"); },
         {{"MESSAGE", "hello"}}},
    };

    // SCOPED_TRACE names the failing case. An ASSERT inside the loop stops the whole test at the
    // first case that fails it.
    for (const TFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBaseParamSet> set = MakeSet(c.kind);
        ASSERT_EQ(set->RecordCount(), 1);
        c.fill(*set);
        std::unique_ptr<TTransaction> transaction = Filled(*set);
        ASSERT_NE(transaction, nullptr);
        for (const TSent& sent : c.sent) {
            const TTransactionParamItem* item = transaction->Params().FindParam(sent.param);
            ASSERT_NE(item, nullptr) << sent.param;
            // Emptiness is compared for every listed parameter, the value only for those expected
            // non-empty.
            EXPECT_EQ(item->empty, sent.empty) << sent.param;
            if (!sent.empty) {
                EXPECT_EQ(item->value, sent.value) << sent.param;
            }
        }
        // Everything filled must also make a text the server takes.
        EXPECT_NO_THROW(transaction->Params().ParamsText());
    }
}

// Worked layout: "EQBR", then PLAG padded to 12, the side "B", three blanks, "P" and a blank. Next
// comes the price zero-padded to 16 ("0000000000012345"), the quantity zero-padded to 12, the
// account padded to 12, and 50 trailing blanks for the fields left unset.
TEST_F(ParamSets, OrderTextIsTheFixedWidthForm) {
    std::unique_ptr<TBaseParamSet> set = MakeSet(TParamSetKind::Order);
    Str(*set, "SECBOARD", "EQBR");
    Str(*set, "SECCODE", "PLAG");
    set->SetAsChar("BUYSELL", 'B');
    set->SetAsInt64("PRICE", 12345);
    set->SetAsInt64("QUANTITY", 10);
    Str(*set, "ACCOUNT", "T010001");
    std::unique_ptr<TTransaction> transaction = Filled(*set);
    ASSERT_NE(transaction, nullptr);
    const QString expected = "EQBR" + QString("PLAG").leftJustified(12) + "B" + "   " + "P" + " " +
                             QString("12345").rightJustified(16, '0') + QString("10").rightJustified(12, '0') +
                             QString("T010001").leftJustified(12) + QString(12 + 20 + 12 + 6, ' ');
    EXPECT_EQ(transaction->Params().ParamsText(), expected);
}

// ConfirmFields lists field names joined by CRLF; an empty text lists none.
TEST_F(ParamSets, ConfirmFieldsAndWhetherToAsk) {
    const std::vector<std::pair<TParamSetKind, QString>> fields = {
        {TParamSetKind::Order,
         "BUYSELL\r\nSECBOARD\r\nSECCODE\r\nPRICE\r\nQUANTITY\r\nACCOUNT\r\nCLIENTCODE\r\nBROKERREF\r\nMKTLIMIT\r\n"
         "IMMCANCEL\r\nSPLITFLAG"},
        {TParamSetKind::EditOrder,
         "BUYSELL\r\nSECBOARD\r\nSECCODE\r\nPRICE\r\nQUANTITY\r\nACCOUNT\r\nCLIENTCODE\r\nBROKERREF\r\nMKTLIMIT\r\n"
         "IMMCANCEL\r\nSPLITFLAG"},
        {TParamSetKind::WdOrdersOwn, ""},
        {TParamSetKind::WdNegdealsecs, "SECBOARD\r\nSECCODE"},
        {TParamSetKind::WdReportAll, "REPORTNO\r\nTRADERID\r\nFIRMID"},
        {TParamSetKind::TransDetails, ""},
    };
    for (const auto& [kind, expected] : fields) EXPECT_EQ(MakeSet(kind)->ConfirmFields(), expected);

    std::unique_ptr<TBaseParamSet> deal = MakeSet(TParamSetKind::Negdeal);
    deal->SetAsChar("ENTRYTYPE", 'V');
    // The sixth listed field follows ENTRYTYPE: the amount for 'V', the price for a blank.
    EXPECT_EQ(deal->ConfirmFields().split("\r\n").at(5), "\"VALUE\"");
    deal->SetAsChar("ENTRYTYPE", ' ');
    EXPECT_EQ(deal->ConfirmFields().split("\r\n").at(5), "PRICE");

    std::unique_ptr<TBaseParamSet> message = MakeSet(TParamSetKind::SendMessage);
    Str(*message, "FIRMIDTO", "FIRM02");
    // With only a firm addressee, the list begins with FIRMIDTO. Once a user addressee is set as
    // well, the firm is no longer listed.
    EXPECT_TRUE(message->ConfirmFields().startsWith("FIRMIDTO\r\n"));
    Str(*message, "USERIDTO", "TRADER2");
    EXPECT_EQ(message->ConfirmFields(), "USERIDTO\r\nURGENCY\r\nMESSAGE");

    // The order follows the profile; the listed withdrawals never ask.
    ASSERT_NE(Profile, nullptr);
    // Profile is shared by every test, so its setting is kept here and restored at the end.
    const bool saved = Profile->ConfirmTrans();
    for (bool confirm : {true, false}) {
        Profile->SetConfirmTrans(confirm);
        EXPECT_EQ(MakeSet(TParamSetKind::Order)->NeedConfirm(), confirm);
        EXPECT_EQ(MakeSet(TParamSetKind::WdNegdealsecs)->NeedConfirm(), confirm);
        for (TParamSetKind quiet :
             {TParamSetKind::EditOrder, TParamSetKind::WdOrders, TParamSetKind::WdOrdersSecs,
              TParamSetKind::WdNegdealOwn, TParamSetKind::WdReportOwn, TParamSetKind::SendMessage})
            EXPECT_FALSE(MakeSet(quiet)->NeedConfirm());
    }
    std::unique_ptr<TBaseParamSet> order = MakeSet(TParamSetKind::Order);
    order->SetConfirm(true);
    EXPECT_TRUE(order->NeedConfirm());
    // ConfirmMode 2 turns asking off even after SetConfirm(true).
    order->ConfirmMode = 2;
    EXPECT_FALSE(order->NeedConfirm());
    Profile->SetConfirmTrans(saved);
}

TEST_F(ParamSets, JsonRoundTripKeepsValuesAndRenewsGuids) {
    std::unique_ptr<TBaseParamSet> deal = MakeSet(TParamSetKind::Negdeal);
    Str(*deal, "SECCODE", "PLAG");
    deal->SetAsInt64("PRICE", 100);
    deal->SetAsDouble("\"VALUE\"", 12.5);
    // The set has two fields: the quoted "VALUE" parameter and an unquoted VALUE amount. The JSON
    // member VALUE carries the parameter's value.
    deal->SetAsDouble("VALUE", 99);  // the amount field, never written
    deal->SetAsInteger("REPOTERM", 7);
    deal->SetAsChar("BUYSELL", 'B');
    deal->SetAsDateTime("EXPIRY", QDateTime(QDate(2024, 5, 17), QTime(12, 0)));
    Str(*deal, "GUID", TBaseParamSet::NewGuid());
    // ENTRYTYPE stays the character of code 0: it is written empty.

    TJson json = TJson::object();
    deal->DoSave(json);
    ASSERT_TRUE(json["ParamSet"].is_array());
    ASSERT_EQ(json["ParamSet"].size(), 1u);
    const TJson& record = json["ParamSet"][0];
    EXPECT_EQ(record["VALUE"], 12.5) << "the member VALUE is the parameter's; the amount field is not written";
    EXPECT_TRUE(record["REPOTERM"].is_number_integer());
    EXPECT_EQ(record["REPOTERM"], 7);
    EXPECT_EQ(record["PRICE"], "100");
    EXPECT_EQ(record["ENTRYTYPE"], "");
    // EXPIRY is saved as a day-count number, not as text.
    EXPECT_DOUBLE_EQ(record["EXPIRY"].get<double>(), DateTimeToDayCount(QDateTime(QDate(2024, 5, 17), QTime(12, 0))));
    // The members follow the fields, each once ("VALUE" where the parameter stands).
    std::vector<std::string> members, fields;
    // The record's members must follow the field order. The amount field is left out, and the
    // quoted name appears as plain VALUE.
    for (auto it = record.begin(); it != record.end(); ++it) members.push_back(it.key());
    for (int i = 0; i < deal->Fields()->Count(); ++i) {
        const QString name = deal->Fields()->Field(i)->Name();
        if (name != "VALUE") fields.push_back(name == "\"VALUE\"" ? "VALUE" : name.toStdString());
    }
    EXPECT_EQ(members, fields);

    std::unique_ptr<TBaseParamSet> first = MakeSet(TParamSetKind::Negdeal);
    std::unique_ptr<TBaseParamSet> second = MakeSet(TParamSetKind::Negdeal);
    // Each load assigns a new GUID, so both copies differ from the saved set and from each other.
    first->DoLoad(json, true);
    second->DoLoad(json, true);
    ASSERT_EQ(first->RecordCount(), 1);
    EXPECT_EQ(first->Text("SECCODE"), "PLAG");
    EXPECT_EQ(first->AsInt64("PRICE"), 100);
    EXPECT_EQ(first->AsChar("ENTRYTYPE"), QChar(' '));
    EXPECT_EQ(first->AsDateTime("EXPIRY"), QDateTime(QDate(2024, 5, 17), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(first->AsDouble("VALUE"), 0) << "the parameter's member is not the amount";
    // Every unset character comes back as a blank, as ENTRYTYPE does.
    for (int i = 0; i < deal->Fields()->Count(); ++i) {
        // Brings the saved set into the state a load produces, with code-0 characters as blanks
        // and the amount at zero, so Equals compares like with like.
        TMemField* f = deal->Fields()->Field(i);
        if (f->DataType() == mftChar && f->AsChar().unicode() == 0) f->SetAsChar(' ');
    }
    deal->SetAsDouble("VALUE", 0);
    EXPECT_TRUE(first->Equals(deal.get()));
    EXPECT_NE(first->Text("GUID"), deal->Text("GUID"));
    EXPECT_NE(first->Text("GUID"), second->Text("GUID"));
    EXPECT_EQ(first->Text("GUID").size(), 36);

    // Loading without clearing appends.
    first->DoLoad(json, false);
    // Loading without clearing adds the record, making two.
    EXPECT_EQ(first->RecordCount(), 2);
}

TEST_F(ParamSets, DamagedJsonLoadsWhatItCan) {
    std::unique_ptr<TBaseParamSet> order = MakeSet(TParamSetKind::Order);
    // The number 5 and "text" are not objects and are skipped, leaving one record. Values of the
    // wrong type sit beside readable ones: the number 7 reads back as the text "7", and the record
    // still gets a 36-character GUID.
    const TJson damaged = TJson::parse(R"({"ParamSet": [5, {"PRICE": {"x": 1}, "QUANTITY": "abc", "SECCODE": 7,
        "SECBOARD": "EQBR", "BUYSELL": ["B"], "EXPIRY": "soon"}, "text"]})");
    order->DoLoad(damaged, true);
    ASSERT_EQ(order->RecordCount(), 1);
    EXPECT_EQ(order->Text("SECBOARD"), "EQBR");
    EXPECT_EQ(order->Text("SECCODE"), "7");
    EXPECT_EQ(order->Text("GUID").size(), 36);

    // A ParamSet that is not an array, or none at all, clears the set to zero records.
    for (const char* text : {R"({"ParamSet": "oops"})", R"({"ParamSet": {}})", R"([])", R"({})"}) {
        order->DoLoad(TJson::parse(text), true);
        EXPECT_EQ(order->RecordCount(), 0) << text;
    }
}

TEST_F(ParamSets, AssignRecordCopiesByNameWithTheDealAndOrderRules) {
    std::unique_ptr<TBaseParamSet> source = MakeSet(TParamSetKind::Negdeal);
    Str(*source, "SECCODE", "PLAG");
    source->SetAsDouble("\"VALUE\"", 100);
    source->SetAsDouble("VALUE_ACCINT", 321.5);
    source->SetAsInt64("DEALNO", 9);
    std::unique_ptr<TBaseParamSet> target = MakeSet(TParamSetKind::EditNegdeal);
    target->AssignRecord(*source);
    EXPECT_EQ(target->Text("SECCODE"), "PLAG");
    EXPECT_EQ(target->AsInt64("DEALNO"), 9);
    // The target's quoted VALUE takes the source's VALUE_ACCINT (321.5), not its quoted VALUE
    // (100).
    EXPECT_DOUBLE_EQ(target->AsDouble("\"VALUE\""), 321.5);
    EXPECT_EQ(target->AsChar("ENTRYTYPE"), QChar(' ')) << "a copied ENTRYTYPE of code 0 is a blank";
    EXPECT_EQ(target->Text("GUID").size(), 36) << "an empty GUID gets a new one";

    std::unique_ptr<TBaseParamSet> order = MakeSet(TParamSetKind::EditOrder);
    order->SetAsInt64("QUANTITY", 10);
    order->SetAsInt64("BALANCE", 7);
    Str(*order, "SECCODE", "PLAG");
    std::unique_ptr<TBaseParamSet> copy = MakeSet(TParamSetKind::EditOrder);
    copy->AssignRecord(*order);
    // The copy's QUANTITY is the source's BALANCE, 7, not its QUANTITY, 10.
    EXPECT_EQ(copy->AsInt64("QUANTITY"), 7) << "the balance is what is left to enter";

    // A set of other fields copies nothing.
    std::unique_ptr<TBaseParamSet> quote = MakeSet(TParamSetKind::Quote);
    Str(*quote, "SECCODE", "OTHER");
    // A quote has different fields, so the copy keeps its values and the failure is only written
    // to the log.
    copy->AssignRecord(*quote);
    EXPECT_EQ(copy->AsInt64("QUANTITY"), 7);
    EXPECT_EQ(copy->Text("SECCODE"), "PLAG");
    EXPECT_TRUE(LogText().contains("TBaseParamSet.AssignRecord error"));
}

TEST_F(ParamSets, EqualsIgnoresOnlyTheGuid) {
    std::unique_ptr<TBaseParamSet> a = MakeSet(TParamSetKind::Order);
    std::unique_ptr<TBaseParamSet> b = MakeSet(TParamSetKind::Order);
    for (TBaseParamSet* s : {a.get(), b.get()}) {
        Str(*s, "SECCODE", "PLAG");
        s->SetAsInt64("PRICE", 5);
        Str(*s, "GUID", TBaseParamSet::NewGuid());
    }
    EXPECT_TRUE(a->Equals(b.get()));
    b->SetAsInt64("PRICE", 6);
    EXPECT_FALSE(a->Equals(b.get()));
    // Comparing with null, with a set that has no record, or with a set of another kind is always
    // unequal.
    EXPECT_FALSE(a->Equals(nullptr));
    b->Clear();
    EXPECT_FALSE(a->Equals(b.get()));
    EXPECT_FALSE(a->Equals(MakeSet(TParamSetKind::Quote).get())) << "other fields";
}

TEST_F(ParamSets, DialogParamSetsAreKeptAndSavedWithTheirValues) {
    TDialogParams params;
    // A name DialogParamSet refuses throws and adds no element.
    EXPECT_THROW(DialogParamSet(params, "WD_ORDERS"), std::exception);
    EXPECT_EQ(params.Count(), 0);

    TBaseParamSet* order = DialogParamSet(params, "ORDER");
    ASSERT_NE(order, nullptr);
    // Names match without regard to case and return the same kept set.
    EXPECT_EQ(DialogParamSet(params, "order"), order);
    EXPECT_EQ(order->RecordCount(), 1);
    Str(*order, "SECCODE", "PLAG");
    order->SetAsInt64("PRICE", 123);
    // An element DialogParamSet does not handle is kept and written back unchanged, after the
    // ORDER set added before it.
    params.LoadElement(TJson::parse(R"({"Name": "FOREIGN", "Other": 1})"));

    const TJson saved = params.SaveElements();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["Name"], "ORDER");
    EXPECT_EQ(saved[0]["ParamSet"][0]["SECCODE"], "PLAG");
    EXPECT_EQ(saved[1].dump(), R"({"Name":"FOREIGN","Other":1})");

    TDialogParams again;
    for (const TJson& element : saved) again.LoadElement(element);
    TBaseParamSet* loaded = DialogParamSet(again, "ORDER");
    EXPECT_EQ(loaded->Text("SECCODE"), "PLAG");
    EXPECT_EQ(loaded->AsInt64("PRICE"), 123);
    // The foreign element was reloaded, but it still yields no set.
    EXPECT_THROW(DialogParamSet(again, "FOREIGN"), std::exception);

    // An element read while the set exists goes into it; a damaged one leaves a usable record.
    again.LoadElement(TJson::parse(R"({"Name": "ORDER", "ParamSet": [{"SECCODE": "BRST", "PRICE": "x"}]})"));
    // The new SECCODE is taken even though PRICE in the same record is not a number.
    EXPECT_EQ(loaded->Text("SECCODE"), "BRST");
    // A ParamSet given as an object still leaves one record, now with an empty SECCODE.
    again.LoadElement(TJson::parse(R"({"Name": "ORDER", "ParamSet": {"SECCODE": "X"}})"));
    EXPECT_EQ(loaded->RecordCount(), 1);
    EXPECT_EQ(loaded->Text("SECCODE"), "");
}

// Saves and reloads the shared params file, so the QUOTE set keeps whatever it held before.
TEST_F(ParamSets, ParamsFileKeepsTheSetsCurrentValues) {
    ASSERT_NE(Params, nullptr);
    TBaseParamSet* quote = DialogParamSet(*Params->DialogParams(), "QUOTE");
    Str(*quote, "SECCODE", "PLAG");
    quote->SetAsInt64("QUANTITY", 42);
    ASSERT_TRUE(Params->Save());
    ASSERT_TRUE(Params->Load());
    TBaseParamSet* loaded = DialogParamSet(*Params->DialogParams(), "QUOTE");
    EXPECT_EQ(loaded->Text("SECCODE"), "PLAG");
    EXPECT_EQ(loaded->AsInt64("QUANTITY"), 42);
}

TEST_F(ParamSets, LogDetailsShowCaptionsDecimalsAndHidePasswords) {
    TTransDetailsParamSet details;
    details.Init();
    ASSERT_EQ(details.RecordCount(), 1);
    const QString side = MetaData->GetConstCaption("TBuySell", "B");
    ASSERT_FALSE(side.isEmpty());
    const QDateTime sent(QDate(2024, 5, 17), QTime(10, 11, 12));
    details.SetRow(sent, "ORDER", "SECBOARD=EQBR\r\nBUYSELL=B\r\nPRICE=12345\r\nQUANTITY=10", 1,
                   "(205) Order entered.");
    // Values are joined by spaces: the side is shown by its caption, and PRICE 12345 gets the four
    // decimals shown here ("12345.0000").
    EXPECT_EQ(details.DetailsText(), " EQBR " + side + " 12345.0000 10");

    details.SetRow(sent, "NEGDEAL", "SECCODE=PLAG\r\nVALUE=1500.5\r\nEXTREF=", 0, QString());
    // The value 1500.5 is shown as "1500.50", and the empty EXTREF leaves a trailing space.
    EXPECT_EQ(details.DetailsText(), " PLAG 1500.50 ");

    details.SetRow(sent, "CHANGE_PASSWORD", "CURRENTPW=old\r\nNEWPW=new", 1, QString());
    // Both password values are masked.
    EXPECT_EQ(details.DetailsText(), "**** ****");

    // The logged transaction's own set, through the hook the transactions install.
    ASSERT_FALSE(TTransDetailsParamSet::MakeParamSet);
    EXPECT_EQ(details.DetailsParamSet(), nullptr);
    TTransDetailsParamSet::MakeParamSet = [](const QString& name) -> std::unique_ptr<TBaseParamSet> {
        if (name == "ORDER") return MakeSet(TParamSetKind::Order);
        if (name == "CHANGE_PASSWORD") return MakeSet(TParamSetKind::ChangePwd);
        return nullptr;
    };
    // The current row is still the password change logged with kind 1. The rebuilt set masks
    // CURRENTPW and takes that kind.
    std::unique_ptr<TBaseParamSet> pwd = details.DetailsParamSet();
    ASSERT_NE(pwd, nullptr);
    EXPECT_EQ(pwd->Text("CURRENTPW"), "****");
    EXPECT_EQ(pwd->MessageKind, 1);

    details.SetRow(sent, "ORDER", "SECBOARD=EQBR\r\nBUYSELL=B\r\nPRICE=12345\r\nACCOUNT=", 0, "(412) Refused.");
    std::unique_ptr<TBaseParamSet> order = details.DetailsParamSet();
    // The hook is static, so it is cleared before the asserts that could stop the test.
    TTransDetailsParamSet::MakeParamSet = nullptr;
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Text("SECBOARD"), "EQBR");
    EXPECT_EQ(order->AsChar("BUYSELL"), QChar('B'));
    EXPECT_EQ(order->AsInt64("PRICE"), 12345);
    EXPECT_EQ(order->MessageKind, 0);
    const QString caption = MetaData->FindTransaction("ORDER")->caption;
    // TEXT holds the transaction's caption from the metadata and ends with the server's reply
    // after a CRLF.
    EXPECT_TRUE(order->Text("TEXT").contains(caption));
    EXPECT_TRUE(order->Text("TEXT").endsWith("\r\n(412) Refused."));
}

// A set of a transaction the server does not describe.
class TUnknownParamSet : public TBaseParamSet {
public:
    // A name the metadata does not describe, so Init finds no fields.
    QString TranName() const override { return "NO_SUCH_TRANSACTION"; }
};

// Save, load, assign and compare on a set with no fields must not crash. Only the save's empty
// ParamSet array is checked.
TEST_F(ParamSets, UnknownTransactionGivesAnEmptySetThatDoesNotCrash) {
    TUnknownParamSet set;
    set.Init();
    EXPECT_EQ(set.Fields()->Count(), 0);
    EXPECT_EQ(set.RecordCount(), 0);
    TJson json = TJson::object();
    set.DoSave(json);
    EXPECT_EQ(json["ParamSet"].size(), 0u);
    set.DoLoad(TJson::parse(R"({"ParamSet": [{"A": 1}]})"), true);
    std::unique_ptr<TBaseParamSet> order = MakeSet(TParamSetKind::Order);
    set.AssignRecord(*order);
    set.Equals(order.get());
    EXPECT_EQ(MetaData->CreateTransaction(set.TranName()), nullptr);
}

// Prepare reads the order with the given number from the server into the set.
TEST_F(ParamSets, EditOrderTakesTheOrderFromTheServer) {
    const int64_t number = EnterOrder(*server, "TRADER1", 'S', 123400, 15);
    ASSERT_GT(number, 0);
    std::unique_ptr<TBaseParamSet> set = MakeSet(TParamSetKind::EditOrder);
    set->SetAsInt64("ORDERNO", number);
    set->Prepare();
    EXPECT_EQ(set->Text("SECCODE"), "PLAG");
    EXPECT_EQ(set->Text("SECBOARD"), "EQBR");
    EXPECT_EQ(set->AsChar("BUYSELL"), QChar('S'));
    EXPECT_EQ(set->AsInt64("PRICE"), 123400);
    EXPECT_EQ(set->AsInt64("BALANCE"), 15);

    std::unique_ptr<TBaseParamSet> missing = MakeSet(TParamSetKind::EditOrder);
    missing->SetAsInt64("ORDERNO", 999999999);
    // An order number the server does not have leaves the set's fields empty.
    missing->Prepare();
    EXPECT_EQ(missing->Text("SECCODE"), "");
}

}  // namespace
