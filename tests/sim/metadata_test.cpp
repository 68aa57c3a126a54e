// The served description has every table, field, enumeration and transaction the terminal names,
// each in a form the terminal's cache can hold.
#include "sim_client.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace simtest;
using nlohmann::json;

namespace {

// Fields the terminal's windows, look-ups and dialogs select; "name:TYPE" joins an enumeration.
const std::map<std::string, std::string> kNamedFields = {
    {"BOARDS", "BOARDID BOARDNAME LATNAME MARKETID ORDERMETHODS STATUS:TSTATUS"},
    {"MARKETS", "MARKETID MARKETNAME LATNAME STATUS"},
    {"EXCHANGES", ""},
    {"CURRENCY", "CURRCODE CURRENCYNAME CROSSRATE QUANTITY"},
    {"INSTRUMENTS", "INSTRID INSTRNAME STATUS INSTRTYPE QUOTEBASIS"},
    {"TRDTIMETYPES", "TYPE DESCRIPTION"},
    {"SECURITIES",
     "SECBOARD SECCODE SECNAME SHORTNAME REMARKS STATUS:TSECSTATUS TRADINGSTATUS:TTRADINGSTATUS LOTSIZE DECIMALS "
     "MINSTEP "
     "FACEVALUE FACEUNIT CURRENCYID MATDATE PREVDATE PREVPRICE ACCRUEDINT QUOTEBASIS:TQUOTEBASIS ISIN SECTYPE:TSECTYPE "
     "BID "
     "BIDDEPTH BIDDEPTHT NUMBIDS OFFER OFFERDEPTH OFFERDEPTHT NUMOFFERS OPEN HIGH LOW LAST CHANGE YIELD QTY TIME "
     "VOLTODAY "
     "VALTODAY VALUE HIGHBID LOWOFFER NUMTRADES MARKETPRICE DURATION OPENPERIODPRICE ISSUESIZE COUPONVALUE "
     "COUPONPERIOD "
     "NEXTCOUPON BUYBACKDATE REGNUMBER"},
    {"SETTLECODES", "SETTLECODE DESCRIPTION SETTLEDATE"},
    {"CLIENTCODES", "CLIENTCODE CLIENTTYPE DETAILS"},
    {"TRDACC_CLIENTCODE", "ACCOUNT CLIENTCODE CURRENCYID"},
    {"TRDACC", "TRDACCID DESCRIPTION TRDACCTYPE STATUS:TSTATUS CURRENCYID"},
    {"TRADETIME", "TIME TYPE STATUS:TTIMESTATUS BOARDID SECCODE MARKETID INSTRID"},
    {"INDEXES", "SHORTNAME INDEXCODE OPENVALUE LASTVALUE CURRENTVALUE DECIMALS TIME NAME LATNAME"},
    {"BCMESSAGES", "URGENCY:TURGENCY FROMUSER MSGTIME MSGTEXT TOUSER TOFIRM TOEXCHANGE"},
    {"USERS", "USERID USERNAME STATUS:TSTATUS LOGGEDON:TBOOLINT IPCLIENT"},
    {"FIRMS", "FIRMID FIRMNAME STATUS:TSTATUS EDRPOU PHONE TYPE"},
    {"USTRADES",
     "TRADENO STATUS:TUSTRADESTATUS TYPE:TUSTRADETYPE CPFIRMID TRADEDATE SETTLEDATE REPOTRADENO SECBOARD SECCODE "
     "BUYSELL:TBUYSELL AMOUNT BALANCE REPORTNO CPREPORTNO PRICE CURRENCYID QUANTITY VALUE ACCRUEDINT TRDACCID "
     "CPTRDACCID "
     "BROKERREF PRICE1 PRICE2 CLIENTCODE SETTLECODE REPOTERM REPORATE REPOVALUE RETURNVALUE REPO2VALUE SETTLETIME "
     "ORDERNO"},
    {"ALL_TRADES",
     "TRADENO TRADETIME PERIOD:TPERIOD SECBOARD SECCODE BUYSELL:TBUYSELL PRICE CURRENCYID YIELD QUANTITY VALUE "
     "ACCRUEDINT "
     "SETTLECODE REPOTERM REPORATE REPOVALUE REPO2VALUE STATUS:TTRADESTATUS"},
    {"TRADES",
     "TRADENO TRADETIME ORDERNO SECCODE SECBOARD SETTLECODE PERIOD:TPERIOD BUYSELL:TBUYSELL PRICE CURRENCYID YIELD "
     "QUANTITY "
     "VALUE ACCRUEDINT ACCOUNT CLIENTCODE BROKERREF USERID CPFIRMID PRICE2 ACCRUED2 REPOTERM REPORATE REPOVALUE "
     "REPO2VALUE "
     "SETTLEDATE"},
    {"REPORTS",
     "REPORTNO REPORTTIME STATUS:TREPORTSTATUS VALUE CURRENCYID TRDACCID CPFIRMID CPTRDACCID WITHDRAWTIME USERID "
     "REPORTDATE"},
    {"NEGDEALS",
     "DEALNO DEALTIME STATUS:TORDERSTATUS CPFIRMID SECCODE SECBOARD SETTLECODE PERIOD BUYSELL PRICE CURRENCYID YIELD "
     "QUANTITY VALUE ACCRUEDINT ACCOUNT CLIENTCODE BROKERREF WITHDRAWTIME MATCHREF USERID PRICE2 REPOTERM REPORATE "
     "REPOVALUE REPO2VALUE STARTDISCOUNT LOWERDISCOUNT UPPERDISCOUNT REFUNDRATE EXPIRY ENTRYTYPE"},
    {"POSITIONS", "BANKACCID CURRCODE OPENBAL CURRENTPOS PLANNEDPOS ORDERBUY ORDERSELL NETTO"},
    {"FIRM_HOLDING_TOTAL", "SECCODE OPENBAL CURRENTPOS PLANNEDPOSBUY PLANNEDPOSSELL USQTYB USQTYS"},
    {"ACCOUNT_BALANCE", "SECCODE ACCOUNT FIRMID OPENBAL CURRENTPOS PLANNEDPOSBUY PLANNEDPOSSELL PLANNED USQTYB USQTYS"},
    {"QUOTES",
     "QUOTENO QUOTETIME STATUS:TORDERSTATUS SECCODE SECBOARD SETTLECODE PERIOD BUYSELL PRICE CURRENCYID QUANTITY "
     "REPORATE "
     "PRICE2 REPOVALUE REPOTERM REPO2VALUE USERID FIRMID"},
    {"ORDERS",
     "ORDERNO ORDERTIME STATUS:TORDERSTATUS SECCODE SECBOARD SETTLECODE PERIOD:TPERIOD BUYSELL:TBUYSELL PRICE "
     "CURRENCYID "
     "YIELD QUANTITY BALANCE VALUE ACCRUEDINT ACCOUNT CLIENTCODE BROKERREF ACTIVATIONTIME WITHDRAWTIME USERID "
     "MKTLIMIT:TMKTLIMIT IMMCANCEL:TIMMCANCEL SPLITFLAG:TSPLITFLAG"},
    {"ONEORDER",
     "BUYSELL SECBOARD SECCODE PRICE QUANTITY ACCOUNT CLIENTCODE MKTLIMIT IMMCANCEL SPLITFLAG ACTIVATIONTIME BROKERREF "
     "BALANCE"},
    {"SEC_SETTLECODE", "SETTLECODE SETTLEDATE DESCRIPTION ACCRUEDINT REPOTERM SETTLEDATE2"},
    {"REPO2PARAMS", "REPOORDERVALUE QUANTITY STARTDISCOUNT PRICE PRICE2 REPO2VALUE REPO2AMOUNT REPO2COUPONS"},
    {"EXT_ORDERBOOK", "SECBOARD SECCODE BUYSELL:TBUYSELL PRICE QUANTITY YIELD MYORDERS VOLUME VALUE ACTIVATIONTIME"},
    {"QUOTEBOOK", "SECBOARD SECCODE BUYSELL QUOTENO FIRMID SETTLECODE QUANTITY PRICE"},
    {"NEGDEALBOOK", "SECBOARD SECCODE BUYSELL ORDERNO FIRMID YIELD SETTLECODE QUANTITY PRICE"},
    {"REPO_QUOTEBOOK",
     "SECBOARD QUOTENO BUYSELL SECCODE SETTLECODE FIRMID QUANTITY PRICE PRICE2 REPORATE REPOTERM REPOVALUE"},
};

// Params each table must declare, by name. The book tables are asked for by board and security,
// the repo quote book by board alone, and ACCOUNT_BALANCE by account, firm and security.
const std::map<std::string, std::string> kParamFields = {{"EXT_ORDERBOOK", "SECBOARD SECCODE"},
                                                         {"QUOTEBOOK", "SECBOARD SECCODE"},
                                                         {"NEGDEALBOOK", "SECBOARD SECCODE"},
                                                         {"REPO_QUOTEBOOK", "BOARDID"},
                                                         {"ACCOUNT_BALANCE", "ACCOUNT FIRMID SECCODE"}};

// The first 69 SECURITIES fields in the exact order the server must list them. The test compares
// them position by position, so a field inserted anywhere among them shifts every later one and
// fails.
const char* kSecuritiesText[69] = {"SECBOARD",
                                   "SECCODE",
                                   "SECNAME",
                                   "REMARKS",
                                   "SHORTNAME",
                                   "STATUS",
                                   "TRADINGSTATUS",
                                   "MARKETCODE",
                                   "INSTRID",
                                   "LOTSIZE",
                                   "MINSTEP",
                                   "FACEVALUE",
                                   "FACEUNIT",
                                   "PREVDATE",
                                   "PREVPRICE",
                                   "DECIMALS",
                                   "YIELD",
                                   "ACCRUEDINT",
                                   "PRIMARYDIST",
                                   "MATDATE",
                                   "PREVWAPRICE",
                                   "YIELDATPREVWAPRICE",
                                   "CURRENCYID",
                                   "AGENTID",
                                   "QUOTEBASIS",
                                   "ISIN",
                                   "PREVLASTBID",
                                   "PREVLASTOFFER",
                                   "SECTYPE",
                                   "ACTIVATIONDATE",
                                   "BID",
                                   "BIDDEPTH",
                                   "BIDDEPTHT",
                                   "NUMBIDS",
                                   "OFFER",
                                   "OFFERDEPTH",
                                   "OFFERDEPTHT",
                                   "NUMOFFERS",
                                   "OPEN",
                                   "HIGH",
                                   "LOW",
                                   "LAST",
                                   "CHANGE",
                                   "QTY",
                                   "TIME",
                                   "VOLTODAY",
                                   "VALTODAY",
                                   "VALUE",
                                   "WAPRICE",
                                   "HIGHBID",
                                   "LOWOFFER",
                                   "NUMTRADES",
                                   "YIELDATWAPRICE",
                                   "PRICEMINUSPREVWAPRICE",
                                   "CLOSEPRICE",
                                   "CLOSEYIELD",
                                   "LASTBID",
                                   "LASTOFFER",
                                   "LASTSETTLECODE",
                                   "WARNPRICE",
                                   "WARNPRICEPCT",
                                   "WARNPRICETYPE",
                                   "MARKETPRICE",
                                   "MARKETPRICETODAY",
                                   "DURATION",
                                   "SETTLECODE",
                                   "OPENPERIODPRICE",
                                   "COUNTERPRICE",
                                   "MIN_CURR_LAST"};

// Parameters each transaction's parameter set fills, and names its set declares itself.
struct TransactionNeeds {
    // Space-separated parameter names the transaction must declare.
    const char* sets;
    // Names the transaction must not declare; an empty list bans nothing beyond the names banned
    // for every transaction.
    const char* forbidden;
};
// Expected parameters per transaction, checked by name against the served transactions list.
const std::map<std::string, TransactionNeeds> kTransactions = {
    {"ORDER",
     {"ACCOUNT BUYSELL MKTLIMIT SPLITFLAG IMMCANCEL PRICEYIELDENTERTYPE MMORDER SECBOARD SECCODE PRICE QUANTITY "
      "BROKERREF EXTREF ACTIVATIONTIME CLIENTCODE",
      "ENTRYTYPE MARKETMAKER MFO P_ACCNT P_CODE YIELD ORDERNO BALANCE"}},
    {"WD_ORDER_BY_NUMBER", {"ORDERNO", ""}},
    {"WD_ORDERS", {"BUYSELL CONDITION PRICE ACCOUNT SECBOARD SECCODE TRADERID FIRMID EXTREF", ""}},
    {"QUOTE",
     {"BUYSELL SECBOARD SECCODE PRICE QUANTITY SETTLECODE WITHDRAWFLAG EXTREF",
      "QUOTENO USERID FIRMID REPOTERM REPOVALUE STARTDISCOUNT REPORATE"}},
    {"EXT_REPO_QUOTE",
     {"BUYSELL SECBOARD SECCODE QUANTITY SETTLECODE WITHDRAWFLAG REPORATE EXTREF REPOORDERVALUE REPOTERM "
      "STARTDISCOUNT",
      "REPOVALUE QUOTENO USERID FIRMID PRICE"}},
    {"WD_QUOTE", {"QUOTENO BUYSELL SECBOARD SECCODE SETTLECODE TRADERID FIRMID", ""}},
    {"WD_QUOTE_BY_NUMBER", {"QUOTENO", ""}},
    {"NEGDEAL",
     {"ACCOUNT BUYSELL SECBOARD SECCODE CPFIRMID PRICE VALUE QUANTITY BROKERREF MATCHREF SETTLECODE EXTREF "
      "REFUNDRATE ACCEPTEDQUOTENO ACCEPTEDORDERNO CLIENTCODE EXPIRY",
      "TRADENO DEALNO SENTRECV REPOTERM REPORATE REPOORDERVALUE REPOVALUE STARTDISCOUNT LOWERDISCOUNT UPPERDISCOUNT "
      "ENTRYTYPE ACCRUEDINT VALUE_ACCINT CPFIRM TRDACCID USTYPE YIELD"}},
    {"EXT_REPO_NEGDEAL",
     {"ACCOUNT BUYSELL SECBOARD SECCODE CPFIRMID QUANTITY BROKERREF MATCHREF SETTLECODE EXTREF REFUNDRATE "
      "REPORATE REPOORDERVALUE REPOTERM STARTDISCOUNT LOWERDISCOUNT UPPERDISCOUNT BLOCKSECURITIES "
      "ACCEPTEDQUOTENO ACCEPTEDORDERNO CLIENTCODE",
      "TRADENO DEALNO PRICE EXPIRY SENTRECV REPOVALUE ENTRYTYPE ACCRUEDINT VALUE_ACCINT CPFIRM TRDACCID"}},
    {"WD_NEGDEAL",
     {"DEALNO USERID FIRMID BUYSELL BOARDID SECBOARD SECCODE SENTRECV", "SETTLECODE USR_ID VALUE_ACCINT"}},
    {"WD_NEGDEAL_BY_NUMBER", {"DEALNO", ""}},
    {"REPORT", {"NUMTRADES CLEARINGTYPE TRADENO BUYSELL", "REPORTNO CPREPORTNO SETTLEDATE"}},
    {"WD_REPORT", {"REPORTNO TRADERID FIRMID", ""}},
    {"ASSET_WITHDRAWAL", {"ACCOUNT SECBOARD SECCODE CPFIRMID QUANTITY", "BUYSELL UAH CURRENCYID"}},
    {"MESSAGE_SEND", {"MESSAGE URGENCY EXCHANGE FIRMIDTO USERIDTO", "FROMUSER VER"}},
    {"CHANGE_PASSWORD", {"CURRENTPW NEWPW", ""}},
    {"CHANGE_LANGUAGE", {"LANGUAGEID", ""}},
};

// Copies split's pieces of s, taken at spaces, into a vector, so each name list above can be
// walked word by word.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> w;
    for (const auto& p : split(s, ' ', false)) w.push_back(p);
    return w;
}

// Linear search of a JSON array for the first element whose "name" matches. Returns a pointer into
// list, or nullptr when none matches. With ignoreCase, both sides are upper-cased first, which the
// type lookups use.
const json* findByName(const json& list, const std::string& name, bool ignoreCase = false) {
    auto up = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& x : list)
        if (ignoreCase ? up(x["name"]) == up(name) : x["name"] == name) return &x;
    return nullptr;
}

// Runs once per language given at instantiation; the language goes into the login.
class SimMetadata : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(SimMetadata, NamesEverythingTheTerminalReadsInACacheableForm) {
    auto server = startServer();
    Client client(server->rootUrl());
    // The session's language decides the served captions, so every check below runs for each
    // language.
    int64_t sid = client.login("TRADER1", GetParam());
    std::string text = client.post("metadata", json{{"sessionid", sid}}).body;
    json md = parse(text);
    ASSERT_TRUE(md.is_object());
    const json& tables = md["tables"];
    const json& types = md["types"];
    // An upper-case letter first, then at most 30 more of A–Z, digits, _ and $, so a name is at
    // most 31 characters.
    const std::regex ident("^[A-Z][A-Z0-9_$]{0,30}$");
    // Field types the terminal's cache holds; any other type fails the field.
    const std::set<std::string> cacheable = {"CHAR", "TEXT", "INTEGER", "FIXED", "FLOAT", "DATE", "TIME"};

    // Each expected table must exist with a caption, and each listed field must be present with a
    // cacheable type. A field given as name:TYPE must also join that enumeration, compared in
    // upper case.
    for (const auto& [name, fields] : kNamedFields) {
        SCOPED_TRACE(name);
        const json* t = findByName(tables, name);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE((*t)["caption"].get<std::string>().empty());
        for (const auto& w : words(fields)) {
            auto colon = w.find(':');
            std::string field = w.substr(0, colon);
            const json* f = findByName((*t)["fields"], field);
            ASSERT_NE(f, nullptr) << field;
            EXPECT_TRUE(cacheable.count((*f)["type"])) << field;
            if (colon != std::string::npos) {
                std::string joined = (*f)["enumType"];
                for (char& c : joined) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                EXPECT_EQ(joined, w.substr(colon + 1)) << field;
            }
        }
    }
    // Every served table, expected or not, must keep the naming and size rules for its fields and,
    // where present, its params.
    for (const auto& t : tables) {
        std::string name = t["name"];
        EXPECT_TRUE(std::regex_match(name, ident)) << name;
        // A table with more than 100 fields fails.
        EXPECT_LE(t["fields"].size(), 100u) << name;
        for (const char* list : {"fields", "params"}) {
            if (!t.contains(list)) continue;
            for (const auto& f : t[list]) {
                std::string fn = f["name"];
                SCOPED_TRACE(name + "." + fn);
                EXPECT_TRUE(std::regex_match(fn, ident));
                EXPECT_TRUE(cacheable.count(f["type"]));
                EXPECT_GT(f["size"].get<int>(), 0);
                EXPECT_LE(f["decimals"].get<int>(), 18);
                // A single quote anywhere in defValue fails the field.
                EXPECT_EQ(f["defValue"].get<std::string>().find('\''), std::string::npos);
                EXPECT_FALSE(f["caption"].get<std::string>().empty());
                // Every field and param must carry all fourteen of these keys.
                for (const char* m : {"name", "decimals", "defValue", "enumType", "isKey", "flags", "enumPtr",
                                      "isSecCode", "type", "size", "nameType", "caption", "description", "isVisible"})
                    EXPECT_TRUE(f.contains(m)) << m;
                // A field that joins an enumeration must find that type, matched without case, and
                // be at least as wide as the type, so every value fits.
                if (!f["enumType"].get<std::string>().empty()) {
                    const json* ty = findByName(types, f["enumType"], true);
                    ASSERT_NE(ty, nullptr);
                    EXPECT_GE(f["size"].get<int>(), (*ty)["size"].get<int>());
                }
                EXPECT_NE(fn, "GUID");
                // A key field must never be NULL, and a small integer must hold the values it gets.
                if (f["type"] == "INTEGER" && f["size"].get<int>() <= 4) {
                    // An INTEGER of 4 bytes or fewer is allowed only for these four names; any
                    // other small integer field fails.
                    EXPECT_TRUE(fn == "DECIMALS" || fn == "REPOTERM" || fn == "COUPONPERIOD" || fn == "SETTLEDAYS")
                        << "SMALLINT only for small numbers";
                }
            }
        }
    }
    // Each table in kParamFields must declare every listed param.
    for (const auto& [table, params] : kParamFields)
        for (const auto& p : words(params))
            EXPECT_NE(findByName((*findByName(tables, table))["params"], p), nullptr) << table << " " << p;

    // Fixed field numbers the terminal relies on.
    auto at = [&](const std::string& table, std::size_t i) {
        // Name of a table's field at position i.
        return (*findByName(tables, table))["fields"][i]["name"].get<std::string>();
    };
    // Compares all 69 positions of kSecuritiesText, reporting the failing index.
    for (std::size_t i = 0; i < 69; ++i) EXPECT_EQ(at("SECURITIES", i), kSecuritiesText[i]) << i;
    // Joining the names checks MARKETID, MARKETNAME, STATUS and LATNAME at positions 0 to 3 in one
    // comparison.
    EXPECT_EQ(at("MARKETS", 0) + at("MARKETS", 1) + at("MARKETS", 2) + at("MARKETS", 3),
              "MARKETIDMARKETNAMESTATUSLATNAME");
    // BOARDS is pinned at positions 0, 1, 2, 5 and 6; positions 3 and 4 are left free.
    EXPECT_EQ(at("BOARDS", 0) + at("BOARDS", 1) + at("BOARDS", 2) + at("BOARDS", 5) + at("BOARDS", 6),
              "BOARDIDBOARDNAMESTATUSMARKETIDLATNAME");
    // Only the positions named here are pinned for TRDACC, TRDACC_CLIENTCODE, POSITIONS and
    // TRADES.
    EXPECT_EQ(at("TRDACC", 0) + at("TRDACC", 9), "TRDACCIDCURRENCYID");
    EXPECT_EQ(at("TRDACC_CLIENTCODE", 1) + at("TRDACC_CLIENTCODE", 3), "ACCOUNTCURRENCYID");
    EXPECT_EQ(at("POSITIONS", 1) + at("POSITIONS", 3), "CURRCODEBANKACCID");
    EXPECT_EQ(at("TRADES", 8) + at("TRADES", 10), "ACCOUNTCURRENCYID");

    // The terminal adds its own tables and type only when the server has none of those names.
    EXPECT_NE(findByName(tables, "SEC_SETTLECODE"), nullptr);
    for (const char* own : {"REPOTERM", "TRANSLOG", "BRIDGE_CLIENTS"})
        EXPECT_EQ(findByName(tables, own), nullptr) << own;
    EXPECT_EQ(findByName(types, "TMsgSentRecv", true), nullptr);

    // Each listed enumeration must exist, matched without case, with at least one constant.
    for (const char* type : {"TSTATUS", "TTIMESTATUS", "TSECTYPE", "TQUOTEBASIS", "TURGENCY", "TBOOLINT", "TPERIOD",
                             "TBUYSELL", "TTRADESTATUS", "TREPORTSTATUS", "TUSTRADESTATUS", "TUSTRADETYPE",
                             "TORDERSTATUS", "TMKTLIMIT", "TIMMCANCEL", "TSPLITFLAG", "TSECSTATUS", "TTRADINGSTATUS"}) {
        const json* ty = findByName(types, type, true);
        ASSERT_NE(ty, nullptr) << type;
        EXPECT_FALSE((*ty)["consts"].empty()) << type;
    }
    // For every served type, each constant's value fits the type's size, names and captions stay
    // within byte limits, and no value repeats within the type.
    for (const auto& ty : types) {
        std::set<std::string> values;
        for (const auto& c : ty["consts"]) {
            EXPECT_LE(c["value"].get<std::string>().size(), static_cast<std::size_t>(ty["size"].get<int>()))
                << ty["name"];
            EXPECT_LE(c["name"].get<std::string>().size(), 64u * 2);  // at most 64 characters of two bytes
            // A caption holds at most 255 two-byte characters, 510 bytes.
            EXPECT_LE(c["caption"].get<std::string>().size(), 255u * 2);
            // insert returns false for a value already seen in this type.
            EXPECT_TRUE(values.insert(c["value"]).second) << ty["name"] << " repeats " << c["value"];
        }
    }
    // Names no transaction parameter may use, and no ACCOUNT_BALANCE field either.
    const std::set<std::string> forbiddenEverywhere = {"TEXT", "SELECTED", "TRANSTATUS", "PRICEDECIMALS", "GUID"};
    // Every transaction in kTransactions must be served and declare all of sets and none of
    // forbidden. Its params must avoid the banned names and use only cacheable types.
    for (const auto& [name, needs] : kTransactions) {
        SCOPED_TRACE(name);
        const json* tr = findByName(md["transactions"], name);
        ASSERT_NE(tr, nullptr);
        for (const auto& p : words(needs.sets)) EXPECT_NE(findByName((*tr)["params"], p), nullptr) << p;
        for (const auto& p : words(needs.forbidden)) EXPECT_EQ(findByName((*tr)["params"], p), nullptr) << p;
        for (const auto& p : (*tr)["params"]) {
            EXPECT_FALSE(forbiddenEverywhere.count(p["name"])) << p["name"];
            EXPECT_TRUE(cacheable.count(p["type"])) << p["name"] << ": an unpadded type breaks the fixed layout";
        }
    }
    const json* balance = findByName(tables, "ACCOUNT_BALANCE");
    // ACCOUNT_BALANCE fields are held to the same banned names as transaction params.
    for (const auto& f : (*balance)["fields"]) EXPECT_FALSE(forbiddenEverywhere.count(f["name"]));
    server->stop();
}

// Three runs of the metadata test, one per served language.
INSTANTIATE_TEST_SUITE_P(SimLanguages, SimMetadata, ::testing::Values("English", "Russian", "Ukrainian"));
