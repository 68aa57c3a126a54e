/*
 * Tests the access manager in four areas: reading bit-mask text, mapping an exchange user-type
 * text to a role name through an ordered rule list, loading a role catalogue into roles, groups
 * and actions, and reporting refusals and load failures as messages and log lines. The AccessTest
 * fixture creates the global translator for each test, sends the log to a temporary home and
 * records posted messages. TTextAccessManager replaces the catalogue source with a byte field so a
 * test can feed its own JSON. Every manager test calls Init first, then queries FindRole,
 * DeriveRole, InGroup or ActionAllowed, and switches language through the translator.
 */
#include "meta/access_manager.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translator.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <QFile>
#include <map>
#include <set>

namespace {

// A manager that reads its catalogue from a text instead of the built-in one.
class TTextAccessManager : public TAccessManager {
public:
    // JSON text handed to Init; set it before Init, and setting it again before another Init
    // reloads from the new text.
    QByteArray Catalogue;

protected:
    // Init reads the catalogue through this hook, so the built-in resource is never touched for
    // this class.
    QByteArray ReadCatalogue() const override { return Catalogue; }
};

// The global translator, a message recorder and a log file for one test.
class AccessTest : public ::testing::Test {
protected:
    // CloseLog comes before SetLogFileName so later lines go to this test's own file in the
    // temporary home; the global Translator takes ownership of the released object.
    void SetUp() override {
        CloseLog();
        SetLogFileName(home.Path() + "/Debug.log");
        Translator = ObjectFactory().CreateObject<TTranslator>().release();
    }
    void TearDown() override {
        // Freeing and clearing the global translator lets the next test's SetUp build a fresh one
        // with the default language.
        FreeAndNil(Translator);
        CloseLog();
    }
    // The log is closed before reading so lines still buffered are on disk when the file is read.
    QString LogText() {
        CloseLog();
        return QString::fromUtf8(ReadFileBytes(home.Path() + "/Debug.log"));
    }
    // Index 0 gives English texts, 1 Russian and 2 Ukrainian, as the expected messages below show.
    static void SetLanguage(int index) { Translator->Languages().SetIndex(index); }

    // Both members are built before SetUp and live until after TearDown, so the log path and the
    // recorder cover the whole test.
    TTempHome home;
    TMessageRecorder messages;
};

// Returns length zeros with a '1' at each listed position, for example Bits({1, 3}, 4) gives
// "0101".
QString Bits(std::initializer_list<int> bits, int length) {
    QString text(length, QLatin1Char('0'));
    for (int bit : bits) text[bit] = QLatin1Char('1');
    return text;
}

// Firm type of 16 characters followed by a user type of 32, as the exchange sends them.
QString TypeText(std::initializer_list<int> firmBits, std::initializer_list<int> userBits, int userLength = 32) {
    // For example TypeText({0}, {0}) gives "1000000000000000" followed by "1" and 31 zeros, 48
    // characters in all.
    return Bits(firmBits, 16) + Bits(userBits, userLength);
}

// A null item gives an empty set, so a missing group fails the comparison instead of crashing.
std::set<QString> RoleIds(const TRoleItem* item) {
    std::set<QString> ids;
    if (item)
        for (const TRole* role : item->Roles()) ids.insert(role->Name());
    return ids;
}

// A small catalogue: Trader has no Russian texts, Ghost has an empty Russian entry,
// Investor is switched off.
const char* kSmallCatalogue = R"({
  "roles": [
    {"id": " Trader ", "text": [{"language": "English", "description": "Trader"}]},
    {"id": "FirmManager", "enabled": "", "text": [
      {"language": "English", "description": "Firm Manager"},
      {"language": "Russian", "description": "Менеджер фирмы"}]},
    {"id": "Investor", "enabled": "false", "text": [
      {"language": "English", "description": "Investor"},
      {"language": "Russian", "description": "Инвестор"}]},
    {"id": "Ghost", "text": [
      {"language": "English", "caption": "G", "description": "Ghost"},
      {"language": "Russian", "caption": "", "description": ""}]}
  ],
  "groups": [
    {"id": " Traders ", "roles": [{"id": "Trader"}, {"id": "FirmManager"}, {"id": "trader"}, {"id": "Nobody"}]},
    {"id": "Empty", "roles": []},
    {"id": "NoRoles"}
  ],
  "actions": [
    {"id": "OrderBuy", "roles": [{"id": "Trader"}]},
    {"id": "Twice", "roles": [{"id": "FirmManager"}]},
    {"id": "Twice", "roles": [{"id": "Trader"}]}
  ]
})";

}  // namespace

// Parse takes character i as bit i, so the first character is bit 0.
TEST(BitMask, ParseReadsOneBitPerCharacter) {
    struct Case {
        QString text;
        std::vector<int> bits;  // the bits set afterwards
    };
    // Any failure (text longer than 64, or a character other than '0' or '1') leaves the set
    // empty, not partly filled.
    const Case cases[] = {
        {"", {}},
        {"1", {0}},
        {"0101", {1, 3}},
        {Bits({0, 31, 32, 63}, 64), {0, 31, 32, 63}},  // the full width of the set
        {Bits({0}, 65), {}},                           // too long: nothing, not a cut
        {"10x1", {}},                                  // a stray character clears the set
        {"11 ", {}},
    };
    for (const Case& c : cases) {
        TBitMask mask;
        // Parsing "1111" first shows that bits from an earlier Parse do not survive the next one.
        mask.Parse("1111");  // Parse starts from an empty set
        mask.Parse(c.text);
        // All 64 bits are checked, so an extra bit set anywhere fails the case.
        for (int bit = 0; bit < 64; ++bit) {
            const bool expected = std::find(c.bits.begin(), c.bits.end(), bit) != c.bits.end();
            EXPECT_EQ(mask.Has(bit), expected) << c.text.toStdString() << " bit " << bit;
        }
    }
    // Bits 0 and 31 give 0x80000001 in the low word; bits 32 and 63 land on bits 0 and 31 of the
    // high word and give the same value.
    TBitMask mask;
    mask.Parse(Bits({0, 31, 32, 63}, 64));
    EXPECT_EQ(mask.Low(), 0x80000001u);
    EXPECT_EQ(mask.High(), 0x80000001u);
    // Test is true when any listed bit is set: 63 is set here, so {5, 63} passes, while an empty
    // list is false.
    EXPECT_TRUE(mask.Test({5, 63}));
    EXPECT_FALSE(mask.Test({1, 2, 62}));
    EXPECT_FALSE(mask.Test({}));
    // Indexes outside 0..63 answer false.
    EXPECT_FALSE(mask.Has(64));
    EXPECT_FALSE(mask.Has(-1));
}

// The cases fix the rule order: firm bit 15 gives TechCenter, then firm bit 8 gives Investor, then
// firm bit 3 with user bit 9 or 12 and no user bit 1 gives Makler, then firm bit 3 with user bit 1
// and one of 9, 12, 14 or 23 gives TechAdmin, and last firm bit 0, 1 or 3 with user bit 0 gives
// Trader, or FirmManager when user bit 1 is also set.
TEST(AccessRules, RulesInTheirOrder) {
    struct Case {
        const char* what;
        QString typeText;
        const char* role;  // empty: no role fits
    };
    const Case cases[] = {
        {"firm bit 15", TypeText({15}, {}), "TechCenter"},
        {"bit 15 wins over bit 8", TypeText({8, 15}, {0}), "TechCenter"},
        {"bit 15 wins over every user rule", TypeText({0, 3, 15}, {0, 1, 9}), "TechCenter"},
        {"firm bit 8", TypeText({8}, {}), "Investor"},
        {"bit 8 wins over the exchange rules", TypeText({3, 8}, {1, 9}), "Investor"},
        {"bit 8 wins over the member rule", TypeText({0, 8}, {0, 1}), "Investor"},
        {"makler by user bit 9", TypeText({3}, {9}), "Makler"},
        {"makler by user bit 12", TypeText({3}, {12}), "Makler"},
        {"makler rule before the member rule", TypeText({3}, {0, 9}), "Makler"},
        {"user bit 14 alone is no makler", TypeText({3}, {14}), ""},
        {"admin by 9", TypeText({3}, {1, 9}), "TechAdmin"},
        {"admin by 12", TypeText({3}, {1, 12}), "TechAdmin"},
        {"admin by 14", TypeText({3}, {1, 14}), "TechAdmin"},
        {"admin by 23", TypeText({3}, {1, 23}), "TechAdmin"},
        {"admin rule before the member rule", TypeText({3}, {0, 1, 9}), "TechAdmin"},
        {"exchange firm, user bit 1 only", TypeText({3}, {1}), ""},
        {"manager, firm bit 3", TypeText({3}, {0, 1}), "FirmManager"},
        {"trader, firm bit 3", TypeText({3}, {0}), "Trader"},
        {"manager, firm bit 0", TypeText({0}, {0, 1}), "FirmManager"},
        {"trader, firm bit 0", TypeText({0}, {0}), "Trader"},
        {"trader, firm bit 1", TypeText({1}, {0}), "Trader"},
        {"member firm, no user bit 0", TypeText({0}, {1, 9}), ""},
        {"makler bits in a member firm", TypeText({0}, {9}), ""},
        {"firm bit 2 is no member", TypeText({2}, {0}), ""},
        {"nothing set", TypeText({}, {}), ""},
        {"empty text", QString(), ""},
        {"stray character in the firm type", "100000000000000x" + Bits({0}, 32), ""},
        {"stray character in the user type", Bits({0}, 16) + "1x", ""},
        {"user type of 64 characters is read in full", TypeText({0}, {0, 1, 63}, 64), "FirmManager"},
        {"user type of 65 characters is not read", TypeText({0}, {0, 1}, 65), ""},
        // The demo market's users.
        {"TRADER1",
         "1000000000000000"
         "10000000000000000000000000000000",
         "Trader"},
        {"MANAGER1",
         "1000000000000000"
         "11000000000000000000000000000000",
         "FirmManager"},
        {"ADMIN1",
         "0001000000000000"
         "01000000010000000000000000000000",
         "TechAdmin"},
        {"MAKLER1",
         "0001000000000000"
         "00000000010000000000000000000000",
         "Makler"},
        {"INVESTOR1",
         "0000000010000000"
         "10000000000000000000000000000000",
         "Investor"},
        {"NOROLE1",
         "0000010000000000"
         "00100000000000000000000000000000",
         ""},
        {"TECHCTR1",
         "0000000000000001"
         "10000000000000000000000000000000",
         "TechCenter"},
    };
    // RoleNameOf is static and needs no loaded catalogue; an empty expected name means no rule
    // matched.
    for (const Case& c : cases) {
        EXPECT_EQ(TAccessManager::RoleNameOf(c.typeText), QString::fromLatin1(c.role)) << c.what;
    }
}

TEST_F(AccessTest, BuiltInCatalogueHoldsEveryRoleGroupAndPermission) {
    // The resource itself: every entry, including the second UserTradeSusp.
    QFile file(":/catalogues/ROLES");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const TJson json = TJson::parse(text.constData(), text.constData() + text.size());
    // ASSERT here stops the test before the loops below index an array of the wrong size.
    ASSERT_EQ(json["roles"].size(), 16u);
    EXPECT_EQ(json["groups"].size(), 6u);
    ASSERT_EQ(json["actions"].size(), 236u);
    int userTradeSusp = 0;
    // Each JSON comparison gives a bool that counts as 0 or 1.
    for (const TJson& a : json["actions"]) userTradeSusp += a["id"] == "UserTradeSusp";
    EXPECT_EQ(userTradeSusp, 2);
    // Each role must carry all three languages with a non-empty description.
    for (const TJson& r : json["roles"]) {
        std::set<std::string> languages;
        for (const TJson& t : r["text"]) {
            languages.insert(t["language"].get<std::string>());
            EXPECT_FALSE(t["description"].get<std::string>().empty()) << r["id"];
        }
        EXPECT_EQ(languages, (std::set<std::string>{"English", "Russian", "Ukrainian"})) << r["id"];
    }

    // CreateObject returns an owning pointer; the manager is freed when it goes out of scope.
    auto manager = ObjectFactory().CreateObject<TAccessManager>();
    ASSERT_TRUE(manager->Init());
    // A successful Init posts no message.
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_EQ(manager->Roles().Count(), 16);
    EXPECT_EQ(manager->Groups().Count(), 6);
    // 236 equals the raw count, so both UserTradeSusp entries are kept as separate actions.
    EXPECT_EQ(manager->Actions().Count(), 236);

    struct RoleCase {
        const char* id;
        const char* displayName;
        bool enabled;
    };
    const RoleCase roles[] = {
        {"Unknown", "Unknown user type", false},
        {"TechAdmin", "Administrator", true},
        {"Makler", "Makler", true},
        {"ClearAdmin", "Clearing Admin", true},
        {"RegBridge", "Exchange Bridge", false},
        {"RegMakler", "Exchange Makler", true},
        {"CentralBank", "Authorized Inspector", true},
        {"FirmManager", "Firm Manager", true},
        {"Trader", "Trader", true},
        {"Investor", "Investor", true},
        {"ClearManager", "Clearing Manager", true},
        {"TechCenter", "TC", false},
        {"GroupManager", "Group manager", true},
        {"FsfrInspect", "FFMS Inspector", true},
        {"UserTrdAcc", "Trader-account", true},
        {"Analytic", "Analyst", true},
    };
    for (const RoleCase& c : roles) {
        TRole* role = manager->FindRole(c.id);
        ASSERT_NE(role, nullptr) << c.id;
        EXPECT_EQ(role->DisplayName(), QString::fromLatin1(c.displayName)) << c.id;
        EXPECT_EQ(role->Enabled(), c.enabled) << c.id;
    }
    EXPECT_EQ(manager->FindRole("TechAdmin")->Description(), "Technical Administrator");
    // Role lookup ignores case and returns the same object.
    EXPECT_EQ(manager->FindRole("techadmin"), manager->FindRole("TechAdmin"));
    EXPECT_EQ(manager->FindRole("Nobody"), nullptr);

    const std::map<QString, std::set<QString>> groups = {
        {"Admins", {"TechAdmin", "Makler", "ClearAdmin", "RegMakler", "CentralBank", "FsfrInspect"}},
        {"Traders", {"FirmManager", "GroupManager", "Trader", "UserTrdAcc"}},
        {"ClassicTableMenu",
         {"TechAdmin", "Makler", "ClearAdmin", "RegMakler", "CentralBank", "FsfrInspect", "Investor", "ClearManager"}},
        {"TradingAdmins", {"TechAdmin", "ClearAdmin"}},
        {"TransactionsAllowed",
         {"TechAdmin", "Makler", "ClearAdmin", "RegMakler", "FirmManager", "GroupManager", "Trader", "ClearManager",
          "UserTrdAcc"}},
        {"WdAllTeOrders", {"TechAdmin", "Makler", "ClearAdmin"}},
    };
    // Each group must list exactly these roles: a missing or extra role fails the set comparison.
    for (const auto& [group, ids] : groups) {
        EXPECT_EQ(RoleIds(manager->Groups().FindItem(group)), ids) << group.toStdString();
    }

    // How many permission entries list each role: any slip in the lists shows here.
    const std::map<QString, int> perRole = {
        {"Unknown", 1},        {"TechAdmin", 194},  {"Makler", 123},      {"ClearAdmin", 171},
        {"RegBridge", 1},      {"RegMakler", 86},   {"CentralBank", 58},  {"FirmManager", 179},
        {"Trader", 104},       {"Investor", 16},    {"ClearManager", 38}, {"TechCenter", 2},
        {"GroupManager", 119}, {"FsfrInspect", 49}, {"UserTrdAcc", 139},  {"Analytic", 67},
    };
    // HasRole gives a bool, so count is the number of actions that list the role.
    for (const auto& [id, expected] : perRole) {
        const TRole* role = manager->FindRole(id);
        int count = 0;
        for (int i = 0; i < manager->Actions().Count(); ++i) count += manager->Actions().At(i)->HasRole(role);
        EXPECT_EQ(count, expected) << id.toStdString();
    }

    struct ActionCase {
        const char* action;
        const char* role;
        bool allowed;
    };
    const ActionCase actions[] = {
        {"AcceptPacket", "Trader", true},
        {"AcceptPacket", "Makler", false},
        {"OrderFromMenu", "UserTrdAcc", true},
        {"OrderFromMenu", "Investor", false},
        {"Secs", "Investor", true},
        {"secs", "Investor", true},
        {"Secs", "ClearManager", false},
        {"BridgeClients", "Unknown", true},
        {"BridgeClients", "TechCenter", true},
        {"FilterByBankAcc", "TechCenter", true},
        {"FilterByBankAcc", "GroupManager", false},
        {"AllTrades", "RegMakler", true},
        {"AllTrades", "TechAdmin", false},
        {"ClientCodes", "Analytic", true},
        {"ClientCodes", "TechAdmin", false},
        {"SetUserCashLimit", "FirmManager", true},
        {"SetUserCashLimit", "Trader", false},
        {"AdminWdFirmQuotes", "Makler", true},
        {"AdminWdFirmQuotes", "ClearAdmin", false},
        {"UserTrdAcc", "UserTrdAcc", true},
        {"UserTrdAcc", "Trader", false},
        {"SecPos", "ClearManager", true},
        {"SecPos", "UserTrdAcc", false},
        {"UserTradeSuspend", "RegMakler", true},
        {"NoSuchAction", "TechAdmin", false},
        {"", "TechAdmin", false},
    };
    // Action names are matched without regard to case ("secs"); UserTradeSuspend is a separate
    // action from UserTradeSusp, and an unknown or empty name is refused.
    for (const ActionCase& c : actions) {
        EXPECT_EQ(manager->ActionAllowed(c.action, manager->FindRole(c.role)), c.allowed)
            << c.action << " / " << c.role;
    }
    // A null role is refused.
    EXPECT_FALSE(manager->ActionAllowed("Secs", nullptr));

    // UserTradeSusp has two entries; the one loaded first answers.
    EXPECT_TRUE(manager->ActionAllowed("UserTradeSusp", manager->FindRole("ClearAdmin")));
    // Only the first UserTradeSusp entry is consulted, so FirmManager is allowed and Trader is
    // not.
    EXPECT_TRUE(manager->ActionAllowed("UserTradeSusp", manager->FindRole("FirmManager")));
    EXPECT_FALSE(manager->ActionAllowed("UserTradeSusp", manager->FindRole("Trader")));
}

// Group names are matched without regard to case; an unknown group or a null role answers false.
TEST_F(AccessTest, GroupsAndViewers) {
    auto manager = ObjectFactory().CreateObject<TAccessManager>();
    ASSERT_TRUE(manager->Init());
    TRole* trader = manager->FindRole("Trader");
    TRole* investor = manager->FindRole("Investor");
    EXPECT_TRUE(manager->InGroup("Traders", trader));
    EXPECT_TRUE(manager->InGroup("TRANSACTIONSALLOWED", trader));
    EXPECT_FALSE(manager->InGroup("Admins", trader));
    EXPECT_FALSE(manager->InGroup("TransactionsAllowed", investor));
    EXPECT_TRUE(manager->InGroup("ClassicTableMenu", investor));
    EXPECT_FALSE(manager->InGroup("NoSuchGroup", trader));
    EXPECT_FALSE(manager->InGroup("Traders", nullptr));

    // IsViewer is static: Investor and Unknown count as viewers, while Trader, Analytic and null
    // do not.
    EXPECT_TRUE(TAccessManager::IsViewer(investor));
    EXPECT_TRUE(TAccessManager::IsViewer(manager->FindRole("Unknown")));
    EXPECT_FALSE(TAccessManager::IsViewer(trader));
    EXPECT_FALSE(TAccessManager::IsViewer(manager->FindRole("Analytic")));
    EXPECT_FALSE(TAccessManager::IsViewer(nullptr));
}

TEST_F(AccessTest, DeriveRoleRefusesWithItsMessages) {
    auto manager = ObjectFactory().CreateObject<TAccessManager>();
    // Creating the manager registers it as the global RoleDeriver, and destroying it clears that
    // pointer again.
    EXPECT_EQ(RoleDeriver, manager.get());
    ASSERT_TRUE(manager->Init());

    // A successful derive returns the loaded role object and posts no message.
    TRole* trader = manager->DeriveRole(TypeText({0}, {0}));
    ASSERT_NE(trader, nullptr);
    EXPECT_EQ(manager->RoleName(trader), "Trader");
    EXPECT_EQ(manager->DeriveRole(TypeText({3}, {1, 23}))->Name(), "TechAdmin");
    EXPECT_TRUE(messages.Messages.empty());

    struct Case {
        int language;
        QString typeText;
        const char* message;
    };
    // Firm bit 2 matches no rule and gives the invalid-type message; firm bit 15 derives
    // TechCenter, which the catalogue switches off, and gives the not-supported message, each in
    // the current language.
    const Case cases[] = {
        {0, TypeText({2}, {0}), "Invalid user type."},
        {0, TypeText({15}, {0}), "This user type is not supported by RAVO Quillet."},  // TechCenter is switched off
        {1, TypeText({2}, {0}), "Недопустимый тип пользователя."},
        {1, TypeText({15}, {0}), "Данный тип пользователя не поддерживается в RAVO Quillet."},
        {2, TypeText({2}, {0}), "Неприпустимий тип користувача."},
        {2, TypeText({15}, {0}), "Цей тип користувача не підтримується в RAVO Quillet."},
    };
    // Each refusal returns null and posts exactly one error message.
    for (const Case& c : cases) {
        SetLanguage(c.language);
        messages.Messages.clear();
        EXPECT_EQ(manager->DeriveRole(c.typeText), nullptr) << c.message;
        ASSERT_EQ(messages.Messages.size(), 1u) << c.message;
        EXPECT_EQ(messages.Messages[0].Kind, TMessageKind::Error);
        EXPECT_EQ(messages.Messages[0].Text, QString::fromUtf8(c.message));
    }
    // The refusals also appear in the log as WARNING lines carrying the English texts.
    const QString log = LogText();
    EXPECT_TRUE(log.contains("\tWARNING\t        \tInvalid user type.\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\tWARNING\t        \tThis user type is not supported by RAVO Quillet.\n"));

    // Resetting the owning pointer runs the destructor, which must leave RoleDeriver null.
    manager.reset();
    EXPECT_EQ(RoleDeriver, nullptr);
}

// With kSmallCatalogue in English, four roles load: the id " Trader " is trimmed, an empty enabled
// flag counts as on, and Ghost's caption "G" becomes its display name.
TEST_F(AccessTest, RolesOutsideTheLanguageOrSwitchedOffCannotLogOn) {
    auto manager = ObjectFactory().CreateObject<TTextAccessManager>();
    manager->Catalogue = kSmallCatalogue;
    const QString notSupported = QStringLiteral("This user type is not supported by RAVO Quillet.");

    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(manager->Roles().Count(), 4);
    EXPECT_NE(manager->DeriveRole(TypeText({0}, {0})), nullptr) << "Trader has English texts";
    EXPECT_EQ(manager->FindRole("Ghost")->DisplayName(), "G");
    // Investor loads but is switched off, so deriving it is refused; Trader derived without a
    // message, so this is the only text.
    EXPECT_EQ(manager->DeriveRole(TypeText({8}, {})), nullptr) << "Investor is switched off";
    EXPECT_EQ(messages.Texts(), QStringList{notSupported});

    // In Russian a fresh manager loads neither Trader (no texts) nor Ghost (empty texts).
    SetLanguage(1);
    messages.Messages.clear();
    auto russian = ObjectFactory().CreateObject<TTextAccessManager>();
    russian->Catalogue = kSmallCatalogue;
    ASSERT_TRUE(russian->Init());
    EXPECT_EQ(russian->FindRole("Trader"), nullptr);
    EXPECT_EQ(russian->FindRole("Ghost"), nullptr);
    EXPECT_EQ(russian->FindRole("FirmManager")->DisplayName(), QStringLiteral("Менеджер фирмы"));
    // Trader's bits still derive the name "Trader", but with no loaded role the refusal gives the
    // not-supported message, the only one recorded.
    EXPECT_EQ(russian->DeriveRole(TypeText({0}, {0})), nullptr);
    EXPECT_EQ(russian->DeriveRole(TypeText({0}, {0, 1}))->Name(), "FirmManager");
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Данный тип пользователя не поддерживается в RAVO Quillet.")});
}

// Group ids are trimmed and matched without regard to case; role references are resolved without
// regard to case, so "trader" repeats Trader and is dropped, "Nobody" is unknown and dropped, and
// groups left with no roles are not kept, leaving one group.
TEST_F(AccessTest, GroupAndActionEntriesResolveKnownRolesOnce) {
    auto manager = ObjectFactory().CreateObject<TTextAccessManager>();
    manager->Catalogue = kSmallCatalogue;
    ASSERT_TRUE(manager->Init());
    TRole* trader = manager->FindRole("Trader");
    TRole* firmManager = manager->FindRole("FirmManager");

    // Trimmed id, one reference per role, unknown ids dropped; entries without roles skipped.
    ASSERT_EQ(manager->Groups().Count(), 1);
    const TRoleItem* traders = manager->Groups().FindItem("traders");
    ASSERT_NE(traders, nullptr);
    EXPECT_EQ(traders->Name(), "Traders");
    EXPECT_EQ(traders->Roles(), (std::vector<TRole*>{trader, firmManager}));
    EXPECT_EQ(manager->Groups().FindItem("Empty"), nullptr);
    EXPECT_EQ(manager->Groups().FindItem("NoRoles"), nullptr);

    // Two entries of one action: the first loaded answers, however the sort falls.
    EXPECT_EQ(manager->Actions().Count(), 3);
    EXPECT_TRUE(manager->ActionAllowed("Twice", firmManager));
    EXPECT_FALSE(manager->ActionAllowed("Twice", trader));
    EXPECT_TRUE(manager->ActionAllowed("OrderBuy", trader));
    EXPECT_FALSE(manager->ActionAllowed("OrderBuy", firmManager));
}

// A failed Init returns false, posts one message and leaves the roles, groups and actions loaded
// before it unchanged, down to the same role objects.
TEST_F(AccessTest, ACatalogueThatFailsToLoadIsReportedAndChangesNothing) {
    auto manager = ObjectFactory().CreateObject<TTextAccessManager>();
    manager->Catalogue = kSmallCatalogue;
    ASSERT_TRUE(manager->Init());
    TRole* trader = manager->FindRole("Trader");

    // CatalogueName is static; the messages quote the full name it returns.
    const QString name = TAccessManager::CatalogueName();
    EXPECT_TRUE(name.endsWith("/Languages/Roles.json")) << name.toStdString();
    const QString unreadable = "Can not read permisions file \"" + name + "\".";
    const QString badFormat = "Invalid format permisions file \"" + name + "\".";
    struct Case {
        const char* what;
        QByteArray text;
        QString message;
    };
    // Text that does not parse, including an empty one, gives the unreadable message; parsed text
    // of the wrong shape gives the format message. A missing roles array and an enabled flag other
    // than the accepted forms count as wrong shape.
    const Case cases[] = {
        {"not JSON", "{\"roles\": [", unreadable},
        {"empty", "", unreadable},
        {"not an object", "[1, 2]", badFormat},
        {"no actions", R"({"roles": [], "groups": []})", badFormat},
        {"groups not an array", R"({"roles": [], "groups": {}, "actions": []})", badFormat},
        {"no roles, but groups that would clear the lists", R"({"groups": [], "actions": []})", badFormat},
        {"enabled flag that is no Boolean",
         R"({"roles": [{"id": "X", "enabled": "maybe", "text": [{"language": "English", "description": "X"}]}],
             "groups": [], "actions": []})",
         badFormat},
    };
    // The same manager is reused, so every case starts from the catalogue loaded above.
    for (const Case& c : cases) {
        messages.Messages.clear();
        manager->Catalogue = c.text;
        EXPECT_FALSE(manager->Init()) << c.what;
        EXPECT_EQ(messages.Texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(manager->Roles().Count(), 4) << c.what;
        EXPECT_EQ(manager->FindRole("Trader"), trader) << c.what;
        EXPECT_TRUE(manager->ActionAllowed("OrderBuy", trader)) << c.what;
        EXPECT_TRUE(manager->InGroup("Traders", trader)) << c.what;
    }
    // Each failure is also logged as an ERROR line prefixed with "TAccessManager.Init error: ".
    const QString log = LogText();
    EXPECT_TRUE(log.contains("\tERROR\t        \tTAccessManager.Init error: " + unreadable + "\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("\tERROR\t        \tTAccessManager.Init error: " + badFormat + "\n"));
}

TEST_F(AccessTest, LanguageSwitchReloadsTextsAndKeepsTheRoles) {
    auto manager = ObjectFactory().CreateObject<TAccessManager>();
    ASSERT_TRUE(manager->Init());
    // The user record holds the role it got at log-on.
    TRole* admin = manager->DeriveRole(TypeText({3}, {1, 9}));
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->DisplayName(), "Administrator");

    struct Case {
        int language;
        const char* admin;
        const char* makler;
    };
    const Case cases[] = {
        {1, "Администратор", "Маклер"},
        {2, "Адміністратор", "Маклер"},
        {0, "Administrator", "Makler"},
    };
    // Ending on language 0 shows that switching back restores the English texts.
    for (const Case& c : cases) {
        SetLanguage(c.language);  // publishes TOnSelectLanguage
        // The switch keeps the same role objects, the counts, the group membership and the
        // permissions; only the texts change.
        EXPECT_EQ(manager->FindRole("TechAdmin"), admin) << c.language;
        EXPECT_EQ(admin->DisplayName(), QString::fromUtf8(c.admin)) << c.language;
        EXPECT_EQ(manager->FindRole("Makler")->DisplayName(), QString::fromUtf8(c.makler)) << c.language;
        EXPECT_EQ(manager->Roles().Count(), 16);
        EXPECT_EQ(manager->Groups().Count(), 6);
        EXPECT_EQ(manager->Actions().Count(), 236);
        EXPECT_TRUE(manager->InGroup("TradingAdmins", admin)) << c.language;
        EXPECT_TRUE(manager->ActionAllowed("AdminSecSusp", admin)) << c.language;
    }
    // Descriptions are reloaded as well as display names, and no message is posted by any switch.
    SetLanguage(2);
    EXPECT_EQ(manager->FindRole("UserTrdAcc")->DisplayName(), QStringLiteral("Трейдер-рахунок"));
    EXPECT_EQ(manager->FindRole("TechCenter")->Description(), QStringLiteral("Технічний центр"));
    EXPECT_TRUE(messages.Messages.empty());
}
