// The board selection's model against the exchange simulator: what it offers, what it keeps,
// and what the server and the user profile make of the choice.

#include "net/select_boards_model.h"
#include "core/app_folders.h"
#include "core/json.h"
#include "core/persisted.h"
#include "core/translator.h"
#include "core/user_profile.h"
#include "core/version.h"
#include "net/profile.h"
#include "net/user.h"
#include "support/session_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Numbered notifications of a publisher.
class TNotices : public IDObject {
public:
    // Declines every action by returning false, so the object serves only as a subscriber.
    bool ActionExecute(TDAction*) override { return false; }
    // Appends each notification as an (event id, parameter) pair in arrival order, so a test can
    // compare the whole sequence, duplicates included.
    void Notify(int32_t eventId, intptr_t param) override { Seen.emplace_back(eventId, param); }
    std::vector<std::pair<int32_t, intptr_t>> Seen;
};

// Each test gets the session fixture's simulator server, profile, user and message recorder. This
// fixture adds a model factory, a layout renderer and a way to restart the server with an edited
// description.
class SelectBoardsModel : public TSessionTest {
protected:
    // Each call creates a new model from the object factory, so nothing from one model's load
    // carries into another's.
    std::unique_ptr<TSelectBoardsModel> NewModel() { return ObjectFactory().CreateObject<TSelectBoardsModel>(); }

    // "MARKET[BOARD,BOARD] MARKET[...]" in the model's order, selected boards marked with "*".
    static QString Layout(const TSelectBoardsModel& model) {
        // Walks markets and then their boards by index, appending "*" to each selected code. For
        // example, FOND with EQBR selected and BNDS not gives "FOND[EQBR*,BNDS]".
        QStringList markets;
        for (int m = 0; m < model.Markets().Count(); ++m) {
            const TSelectBoardsModel::TMarket* market = model.Markets().At(m);
            QStringList boards;
            for (int b = 0; b < market->Boards().Count(); ++b) {
                const TSelectBoardsModel::TBoard* board = market->Boards().At(b);
                boards << board->Code + (board->Selected ? "*" : "");
                // Also checks that every board carries the code of the market that lists it.
                EXPECT_EQ(board->MarketCode, market->Code);
            }
            markets << market->Code + "[" + boards.join(',') + "]";
        }
        return markets.join(' ');
    }

    // Serves the demo market with the built-in description edited by `edit`.
    void ServeDescription(const std::function<void(nlohmann::json&)>& edit) {
        // Starts from the simulator's built-in description parsed as JSON, so `edit` changes only
        // what a test names.
        nlohmann::json md = nlohmann::json::parse(ravo::sim::builtinMetadataText());
        edit(md);
        // The running server is stopped before the replacement is built from the edited text.
        server->stop();
        ravo::sim::ServerOptions options;
        // Makes the new server's terminal version the same as this program's version.
        options.exchange.terminalVersion = ProgramVersion();
        options.metadataText = md.dump();
        server = std::make_unique<ravo::sim::Server>(options);
        server->start();
        // The new server may listen on another port, so the selected network is pointed at it and
        // the profile is applied before anyone logs on.
        Profile->Networks().Selected()->Port = static_cast<uint16_t>(server->port());
        ASSERT_TRUE(Profile->Apply());
    }

    // The demo data with nothing selected: two markets and eight boards in all.
    const QString demo = "FOND[EQBR,BNDS,EQN2,EQQT,TRAN,CANC,CORR] RPS[REPO]";
};

// Keeps only the listed fields of a table of the description, in their order.
void KeepFields(nlohmann::json& md, const std::string& table, const std::set<std::string>& keep) {
    // Filters every table named `table`. Each field is read as an array whose first element is its
    // name. Unlisted fields are dropped and the rest keep their order, so an empty `keep` leaves
    // the table with no fields.
    for (auto& t : md["tables"]) {
        if (t["name"] != table) continue;
        nlohmann::json fields = nlohmann::json::array();
        for (const auto& f : t["fields"])
            if (keep.count(f[0].get<std::string>())) fields.push_back(f);
        t["fields"] = fields;
    }
}

}  // namespace

// The offered markets and boards, with their names, are checked under three interface languages.
// The test then reloads the same model.
TEST_F(SelectBoardsModel, OffersActiveMarketsAndTheirActiveBoardsNamedInTheInterfaceLanguage) {
    struct Case {
        int language;
        const char* market;  // FOND's name
        const char* board;   // EQBR's name
    } cases[] = {
        {0, "Stock market", "Equities: order book"},
        {1, "Фондовий ринок", "Акції: основний режим"},  // the names of field 1, whatever language they are in
        {2, "Фондовий ринок", "Акції: основний режим"},
    };
    // One session serves every case, because only the translator's language changes between loads.
    ASSERT_TRUE(LogOn("TRADER1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is switched before the model is created and loaded. Indices 1 and 2 both
        // expect the same names.
        Translator->Languages().SetIndex(c.language);
        auto model = NewModel();
        ASSERT_TRUE(model->LoadData());
        // PSBL is suspended, and with it its active board OTCR; EQAU is a suspended board.
        EXPECT_EQ(Layout(*model), demo);
        // Market 0 is FOND because the model keeps the server's market order.
        EXPECT_EQ(model->Markets().At(0)->Name, QString::fromUtf8(c.market));
        EXPECT_EQ(model->Markets().FindBoard("EQBR")->Name, QString::fromUtf8(c.board));
        // BoardCount counts across all markets: seven FOND boards plus REPO.
        EXPECT_EQ(model->Markets().BoardCount(), 8);
        // This user has no stored boards, so nothing is preselected.
        EXPECT_EQ(model->Markets().SelectedCount(), 0);
    }
    // Restores language index 0 for the reload below, so its names match the first case.
    Translator->Languages().SetIndex(0);
    // A second load starts afresh.
    auto model = NewModel();
    ASSERT_TRUE(model->LoadData());
    // The second load on the same model must not duplicate markets or boards. The layout stays
    // exactly the demo.
    ASSERT_TRUE(model->LoadData());
    EXPECT_EQ(Layout(*model), demo);
    // The recorder's texts are printed only when the check fails.
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

TEST_F(SelectBoardsModel, PreselectsTheLastBoardsAndCountsTheSelection) {
    ASSERT_TRUE(LogOn("TRADER1"));
    // The last session's boards: one the server no longer offers, one of a suspended market.
    User->SetBoards("REPO,GONE,OTCR,EQBR");
    auto model = NewModel();
    TNotices notices;
    // The subscription comes before LoadData, so any notice sent by loading would also appear in
    // Seen.
    model->Publisher().Subscribe(&notices, TSelectBoardsModel::evSelectionChanged);
    ASSERT_TRUE(model->LoadData());
    EXPECT_TRUE(messages.Messages.empty()) << "stale codes are dropped without a message";
    // Only the offered codes, EQBR and REPO, end up selected. GONE and OTCR simply vanish.
    EXPECT_EQ(Layout(*model), "FOND[EQBR*,BNDS,EQN2,EQQT,TRAN,CANC,CORR] RPS[REPO*]");
    // SelectedCodes follows market and board order: EQBR (FOND) comes before REPO (RPS), whatever
    // order was stored.
    EXPECT_EQ(model->Markets().SelectedCodes(), "EQBR,REPO") << "market order, not the stored order";
    EXPECT_EQ(model->Markets().At(0)->Boards().SelectedCodes(), "EQBR");

    auto texts = CreateStrConsts<TSelectBoardsStrConsts>();
    EXPECT_EQ(texts->ChooseMarketsHint, "<Choose markets first>");
    // The summary puts the selected count against BoardCount: 2 selected of 8 boards.
    EXPECT_EQ(model->Summary(*texts), "Boards selected: 2 of 8");

    model->SelectAll();
    EXPECT_EQ(model->Summary(*texts), "Boards selected: 8 of 8");
    // After the load and SelectAll there is exactly one notice, with id 1 and parameter 0. So
    // loading with a preselection sent none.
    EXPECT_EQ(notices.Seen, (std::vector<std::pair<int32_t, intptr_t>>{{1, 0}}));

    // ClearSelection, the direct edit to Selected and Changed together add exactly one more
    // notice.
    model->Markets().ClearSelection();
    model->Markets().FindBoard("TRAN")->Selected = true;
    model->Markets().Changed();
    EXPECT_EQ(model->Summary(*texts), "Boards selected: 1 of 8");
    EXPECT_EQ(model->Markets().SelectedCodes(), "TRAN");
    // RPS, market 1, now has nothing selected, so its codes join to the empty string.
    EXPECT_EQ(model->Markets().At(1)->Boards().SelectedCodes(), "");
    EXPECT_EQ(notices.Seen.size(), 2u);
    // `notices` is destroyed before `model`, so it is unsubscribed while both still exist.
    model->Publisher().Unsubscribe(&notices, TSelectBoardsModel::evSelectionChanged);

    // Look-ups are exact.
    EXPECT_EQ(model->Markets().FindBoard("eqbr"), nullptr);
    // Market and board look-ups compare codes case-sensitively.
    EXPECT_EQ(model->Markets().FindByCode("fond"), nullptr);
    EXPECT_NE(model->Markets().FindByCode("FOND"), nullptr);
    // A market's own board list finds only that market's boards, even though FindBoard on all
    // markets would find REPO.
    EXPECT_EQ(model->Markets().At(0)->Boards().FindByCode("REPO"), nullptr) << "REPO is the other market's";
}

TEST_F(SelectBoardsModel, TheServerTakesActiveBoardsAndRefusesOthers) {
    ASSERT_TRUE(LogOn("TRADER1"));
    // Stores EQBR so that the load preselects it and BNDS is added to it.
    User->SetBoards("EQBR");
    auto model = NewModel();
    ASSERT_TRUE(model->LoadData());
    model->Markets().FindBoard("BNDS")->Selected = true;
    // On success, the user's boards become the model's selection in market order.
    ASSERT_TRUE(model->ApplySelection());
    EXPECT_EQ(User->Boards(), "EQBR,BNDS");
    EXPECT_TRUE(messages.Messages.empty());

    struct Case {
        const char* why;
        std::function<void()> select;
        const char* shown;
    } cases[] = {
        {"a suspended board",
         [&] { model->Markets().At(0)->Boards().Add("EQAU", "Auctions", "FOND")->Selected = true; },
         "Board \"EQAU\" is not available."},
        {"nothing", [&] { model->Markets().ClearSelection(); }, "No board is selected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Clears earlier messages so each case is counted alone. Cases run in order, and "nothing"
        // also clears the EQAU added before it.
        messages.Messages.clear();
        c.select();
        // Each refusal shows exactly one Warning with the given text.
        EXPECT_FALSE(model->ApplySelection());
        ASSERT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
        EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Warning);
        EXPECT_EQ(messages.Messages[0].Text, c.shown);
        // After any refusal, the user's boards stay as last applied.
        EXPECT_EQ(User->Boards(), "EQBR,BNDS") << "a refusal leaves the user's boards";
    }
}

TEST_F(SelectBoardsModel, ChoosingWithoutTheDialogTakesOfferedCodesOrEveryBoard) {
    ASSERT_TRUE(LogOn("TRADER1"));
    // The profile is initialised so the test can see what Choose records there as well as on the
    // server.
    auto profile = ObjectFactory().CreateObject<TUserProfile>();
    ASSERT_TRUE(profile->Init());
    auto model = NewModel();
    // Surrounding blanks are trimmed (" EQBR"), and the codes are sent in market order, not the
    // given order.
    ASSERT_TRUE(model->Choose({"REPO", " EQBR"}));
    EXPECT_EQ(User->Boards(), "EQBR,REPO");
    EXPECT_EQ(profile->Boards(), (QStringList{"EQBR", "REPO"}));
    // An empty list selects every offered board, in market order.
    ASSERT_TRUE(model->Choose({}));
    EXPECT_EQ(User->Boards(), "EQBR,BNDS,EQN2,EQQT,TRAN,CANC,CORR,REPO");
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();

    // Boards the selection does not offer are refused before the server is asked.
    for (const char* code : {"EQAU", "OTCR", "eqbr"}) {
        messages.Messages.clear();
        EXPECT_FALSE(model->Choose({"EQBR", code})) << code;
        EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Board \"%1\" is not offered.").arg(code)});
        EXPECT_EQ(User->Boards(), "EQBR,BNDS,EQN2,EQQT,TRAN,CANC,CORR,REPO");
    }
}

TEST_F(SelectBoardsModel, SetSelectionMakesTheProfileKeepTheBoardsForTheNextLogOn) {
    ASSERT_TRUE(LogOn("TRADER1"));
    {
        auto profile = ObjectFactory().CreateObject<TUserProfile>();
        ASSERT_TRUE(profile->Init());
        auto model = NewModel();
        ASSERT_TRUE(model->LoadData());
        for (const char* code : {"REPO", "EQQT"}) model->Markets().FindBoard(code)->Selected = true;
        ASSERT_TRUE(model->ApplySelection());
        // SetSelection passes the applied selection to the profile, which writes it to
        // profile.json in the roaming user folder.
        model->SetSelection();
        TJson saved;
        ASSERT_TRUE(TPersistedObject::LoadJson(AppFolders->FileName(TAppFolders::fUserRoaming, "profile.json"), saved));
        // The stored list is a JSON array of codes, with EQQT before REPO.
        EXPECT_EQ(saved["Profile"]["Boards"].dump(), R"(["EQQT","REPO"])");
    }
    User->ExecuteLogout();
    ASSERT_TRUE(LogOn("TRADER1"));
    // The server does not keep the selection across sessions.
    EXPECT_EQ(User->Boards(), "") << "a log-on starts without boards";
    // The user's boards are empty here, so the preselection below can come only from the profile
    // saved before the log-off.
    auto profile = ObjectFactory().CreateObject<TUserProfile>();
    ASSERT_TRUE(profile->Init());
    auto model = NewModel();
    ASSERT_TRUE(model->LoadData());
    EXPECT_EQ(Layout(*model), "FOND[EQBR,BNDS,EQN2,EQQT*,TRAN,CANC,CORR] RPS[REPO*]");
    EXPECT_TRUE(messages.Messages.empty()) << messages.Texts().join('\n').toStdString();
}

// Each case restarts the server with fewer fields in one table, logs on, and expects the load to
// fail with exactly one Error that is also logged.
TEST_F(SelectBoardsModel, RecordsThatCannotBeReadEndTheLoadWithOneMessage) {
    struct Case {
        const char* table;
        std::set<std::string> fields;  // the only fields the server describes
        QString shown;
    } cases[] = {
        {"MARKETS", {"MARKETID", "MARKETNAME", "STATUS"}, "Invalid MARKETS record values: 00FOND,01Фондовий ринок,02A"},
        {"MARKETS", {"MARKETID", "MARKETNAME"}, "Table \"MARKETS\" data parsing error. Invalid values count."},
        {"BOARDS",
         {"BOARDID", "BOARDNAME", "STATUS", "ORDERMETHODS", "DESCRIPTION", "MARKETID"},
         "Invalid BOARDS record values: 00EQBR,01Акції: основний режим,02A,03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // The description is edited before the log-on, so the new session sees the shortened
        // table.
        ServeDescription([&](nlohmann::json& md) { KeepFields(md, c.table, c.fields); });
        ASSERT_TRUE(LogOn("TRADER1"));
        messages.Messages.clear();
        auto model = NewModel();
        // A record that cannot be read ends the whole load with false, rather than skipping that
        // record.
        EXPECT_FALSE(model->LoadData());
        ASSERT_EQ(messages.Messages.size(), 1u) << messages.Texts().join('\n').toStdString();
        EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
        // Only the start of the text is fixed, so the message may carry more after it.
        EXPECT_TRUE(messages.Messages[0].Text.startsWith(c.shown)) << messages.Messages[0].Text.toStdString();
        // The log line prefixes the text with the model's name and method.
        EXPECT_TRUE(LogText().contains("SelectBoardsModel.LoadData: " + c.shown));
        // Logging out lets the next case log on against its own restarted server.
        User->ExecuteLogout();
    }
}

TEST_F(SelectBoardsModel, WithoutASessionOrAnAnswerNothingIsOffered) {
    auto model = NewModel();
    // Without a session, both calls fail and each shows the same message, so two texts appear.
    EXPECT_FALSE(model->LoadData());
    EXPECT_FALSE(model->ApplySelection());
    EXPECT_EQ(messages.Texts(), (QStringList{"The user is not logged on.", "The user is not logged on."}));

    ASSERT_TRUE(LogOn("TRADER1"));
    messages.Messages.clear();
    ravo::sim::Fault fault;
    fault.kind = ravo::sim::FaultKind::Http500;
    fault.resource = "table";
    // With count 1, only the first "table" request fails, so the retry below is served normally.
    fault.count = 1;
    server->addFault(fault);
    EXPECT_FALSE(model->LoadData());
    // Exactly one message appears: the session client's. The model adds none of its own.
    EXPECT_EQ(messages.Messages.size(), 1u) << "the session client shows the failure, once";
    // A failed load leaves the model with no markets.
    EXPECT_EQ(model->Markets().Count(), 0);
    // The same model loads fully once the fault is used up.
    ASSERT_TRUE(model->LoadData());
    EXPECT_EQ(Layout(*model), demo);
}
