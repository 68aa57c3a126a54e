// The options: the working copy of the settings and the dialog over it.

#include "shell/setup_dialog.h"
#include "shell/setup_model.h"

#include "core/app_folders.h"
#include "core/events.h"
#include "core/json.h"
#include "core/translator.h"
#include "core/user_profile.h"
#include "logon_fixture.h"
#include "net/profile.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// A profile with three networks (the second selected) and a user profile, saved in a fresh
// home with a user's folders.
struct TSettings {
    // Order matters: the folders and config.json must exist before TProfile::Init reads them, and
    // the user's folders before TUserProfile::Init. The recorder is emptied last, so each test
    // counts only its own messages.
    TSettings() {
        AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
        AppFolders->SetUser(QStringLiteral("TRADER1"));
        AppFolders->CreateFolders();
        // Network B is the active one, with signing on, an empty Host2 and TRADER1 as its known
        // user; A and C have no ECP block.
        WriteFileBytes(AppFolders->FileName(TAppFolders::fRoaming, QStringLiteral("config.json")),
                       R"({"config":{"Language":"English","LastUser":"TRADER1","AutoLogon":true,"ConfirmQuit":true},
          "networks":[{"IDN":"A","Name":"First","Host":"10.0.0.1","Port":8001,"Server":"One"},
                      {"IDN":"B","Name":"Second","Host":"10.0.0.2","Port":8002,"Server":"Two","Active":true,
                       "ECP":{"Signing":true,"KeyFile":"k.prv","Host1":"1.1.1.1","Port1":11,"Host2":"","Port2":2024},
                       "Users":["TRADER1"]},
                      {"IDN":"C","Name":"Third","Host":"10.0.0.3","Port":8003,"Server":"Three"}]})");
        profile = ObjectFactory().CreateObject<TProfile>();
        EXPECT_TRUE(profile->Init());
        userProfile = ObjectFactory().CreateObject<TUserProfile>();
        EXPECT_TRUE(userProfile->Init());
        messages.Messages.clear();
    }
    // Both profiles are reset before the global AppFolders is freed.
    ~TSettings() {
        userProfile.reset();
        profile.reset();
        FreeAndNil(AppFolders);
    }
    QByteArray ConfigBytes() const {
        return ReadFileBytes(AppFolders->FileName(TAppFolders::fRoaming, QStringLiteral("config.json")));
    }
    QByteArray UserBytes() const {
        return ReadFileBytes(AppFolders->FileName(TAppFolders::fUserRoaming, QStringLiteral("profile.json")));
    }

    // home is declared first, so it is built before the constructor body writes into it and
    // destroyed after the profiles.
    TTempHome home;
    TMessageRecorder messages;
    std::unique_ptr<TProfile> profile;
    std::unique_ptr<TUserProfile> userProfile;
};

// Records every notification as an (id, param) pair, in arrival order.
struct TEvents : TDObject {
    void Notify(int32_t id, intptr_t param) override { events.emplace_back(id, param); }
    std::vector<std::pair<int32_t, intptr_t>> events;
};

// Counts TOnApplyUserProfile actions and returns false for any other action.
struct TApplyWatcher : TDObject {
    TApplyWatcher() { AddAction<TOnApplyUserProfile>(); }
    bool ActionExecute(TDAction* action) override {
        if (!As<TOnApplyUserProfile>(action)) return false;
        ++applied;
        return true;
    }
    int applied = 0;
};

// Collects the network names in list order through FillNames.
QStringList Names(TNetworks& networks) {
    QStringList names;
    networks.FillNames(names);
    return names;
}

}  // namespace

TEST(SetupModel, WorksOnACopyUntilCommit) {
    TSettings s;
    const QByteArray config = s.ConfigBytes(), user = s.UserBytes();
    {
        TSetupModel model(*s.profile, s.userProfile.get());
        TEvents events;
        // Subscribes to ids 1, 2 and 3, the three kinds of change the checks below look for.
        for (int32_t id : {1, 2, 3}) model.Publisher().Subscribe(&events, id);
        model.Load();
        EXPECT_EQ(model.Language, "English");
        EXPECT_TRUE(model.AutoLogon);
        EXPECT_EQ(Names(model.Networks()), (QStringList{"First", "Second", "Third"}));
        TNetwork* second = model.Networks().Selected();
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, s.profile->Networks().Selected()) << "a copy, not the profile's own";
        EXPECT_EQ(second->Identifier, "B");
        EXPECT_EQ(second->KeyFile, "k.prv");
        EXPECT_EQ(second->Users, QStringList{"TRADER1"});
        // Load alone publishes nothing.
        EXPECT_TRUE(events.events.empty());

        // Every kind of change, none of which may reach the profiles.
        model.Language = "Ukrainian";
        model.ConfirmQuit = false;
        model.EditSelected([](TNetwork& n) { n.Host = "192.168.0.9"; });
        model.Networks().Add(QString(), "Added");
        model.DeleteSelected();
        model.ShowInTitle().Set(TShowInTitle::ProfileName, true);
        model.Signals().Set(TSignals::SoundOn, false);
        // The first event is id 1 with the edited network's pointer as its param. The last two are
        // 2 and 3, matching the ShowInTitle and Signals switches set last, in that order.
        ASSERT_FALSE(events.events.empty());
        EXPECT_EQ(events.events.front(), std::make_pair(int32_t(1), reinterpret_cast<intptr_t>(second)));
        EXPECT_EQ(events.events[events.events.size() - 2].first, 2);
        EXPECT_EQ(events.events.back().first, 3);

        // None of the changes may reach the live profiles before Commit.
        EXPECT_EQ(s.profile->Language(), "English");
        EXPECT_TRUE(s.profile->ConfirmQuit());
        EXPECT_EQ(Names(s.profile->Networks()), (QStringList{"First", "Second", "Third"}));
        EXPECT_EQ(s.profile->Networks().Selected()->Host, "10.0.0.2");
        EXPECT_FALSE(s.userProfile->ShowInTitle().Get(TShowInTitle::ProfileName));
        EXPECT_TRUE(s.userProfile->Signals().Get(TSignals::SoundOn));
    }  // closed without Commit
    // Destroying the model without Commit must leave both files byte for byte as they were.
    EXPECT_EQ(s.ConfigBytes(), config);
    EXPECT_EQ(s.UserBytes(), user);
    EXPECT_TRUE(s.messages.Messages.empty());
}

TEST(SetupModel, CommitWritesEachSettingBackAndSavesIt) {
    // One setting change per case. The check runs on the live objects and again on objects read
    // back from the files.
    struct TCase {
        const char* name;
        std::function<void(TSetupModel&)> change;
        // Checked on the live objects and on objects read again from the files.
        std::function<void(TProfile&, TUserProfile&)> check;
    };
    const TCase cases[] = {
        {"language", [](TSetupModel& m) { m.Language = "Ukrainian"; },
         [](TProfile& p, TUserProfile&) { EXPECT_EQ(p.Language(), "Ukrainian"); }},
        {"auto log-on", [](TSetupModel& m) { m.AutoLogon = false; },
         [](TProfile& p, TUserProfile&) { EXPECT_FALSE(p.AutoLogon()); }},
        {"quit confirmation", [](TSetupModel& m) { m.ConfirmQuit = false; },
         [](TProfile& p, TUserProfile&) { EXPECT_FALSE(p.ConfirmQuit()); }},
        {"transaction confirmation", [](TSetupModel& m) { m.ConfirmTrans = true; },
         [](TProfile& p, TUserProfile&) { EXPECT_TRUE(p.ConfirmTrans()); }},
        {"transaction results", [](TSetupModel& m) { m.SyncTrans = true; },
         [](TProfile& p, TUserProfile&) { EXPECT_TRUE(p.SyncTrans()); }},
        {"settlement dates", [](TSetupModel& m) { m.CheckUsTradeDates = true; },
         [](TProfile& p, TUserProfile&) { EXPECT_TRUE(p.CheckUsTradeDates()); }},
        {"network fields",
         [](TSetupModel& m) {
             m.EditSelected([](TNetwork& n) {
                 n.Host = "192.168.0.9";
                 n.Port = 9009;
                 n.Signing = false;
                 n.Port2 = 0;
             });
         },
         [](TProfile& p, TUserProfile&) {
             const TNetwork* n = p.Networks().Selected();
             ASSERT_NE(n, nullptr);
             EXPECT_EQ(n->Identifier, "B");
             EXPECT_EQ(n->Host, "192.168.0.9");
             EXPECT_EQ(n->Port, 9009);
             EXPECT_FALSE(n->Signing);
             // Editing the network's fields must not drop its list of known users.
             EXPECT_EQ(n->Users, QStringList{"TRADER1"}) << "the known users survive";
         }},
        {"added and selected network",
         [](TSetupModel& m) {
             TNetwork* n = m.Networks().Add(QString(), "Added");
             n->Server = "Four";
             m.Networks().Select(n);
         },
         [](TProfile& p, TUserProfile&) {
             EXPECT_EQ(Names(p.Networks()), (QStringList{"First", "Second", "Third", "Added"}));
             EXPECT_EQ(p.Networks().Selected()->Name(), "Added");
             EXPECT_EQ(p.Networks().Selected()->Server, "Four");
             // A network added with an empty identifier gets a generated one of 36 characters.
             EXPECT_EQ(p.Networks().Selected()->Identifier.size(), 36);
         }},
        {"deleted network",
         [](TSetupModel& m) {
             m.SelectIndex(0);
             m.DeleteSelected();
         },
         [](TProfile& p, TUserProfile&) {
             EXPECT_EQ(Names(p.Networks()), (QStringList{"Second", "Third"}));
             EXPECT_EQ(p.Networks().Selected()->Name(), "Second");
         }},
        {"caption switch", [](TSetupModel& m) { m.ShowInTitle().Set(TShowInTitle::UserName, false); },
         [](TProfile&, TUserProfile& u) {
             EXPECT_FALSE(u.ShowInTitle().Get(TShowInTitle::UserName));
             // Only the switch that was set changes; UserID keeps its loaded value.
             EXPECT_TRUE(u.ShowInTitle().Get(TShowInTitle::UserID));
         }},
        {"signal switch", [](TSetupModel& m) { m.Signals().Set(TSignals::DontAll, true); },
         [](TProfile&, TUserProfile& u) {
             EXPECT_TRUE(u.Signals().Get(TSignals::DontAll));
             // Setting DontAll leaves the per-event Negdeals switch on.
             EXPECT_TRUE(u.Signals().Get(TSignals::Negdeals));
         }},
    };
    // Each case starts from a fresh TSettings, so no case sees an earlier commit.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings s;
        auto applies = ObjectFactory().CreateObject<TApplyWatcher>();
        TEvents profileEvents;
        // Exactly one id-2 event is expected, from the commit replacing the profile's network
        // list.
        s.profile->Publisher().Subscribe(&profileEvents, 2);
        {
            TSetupModel model(*s.profile, s.userProfile.get());
            model.Load();
            c.change(model);
            // Commit runs inside the scope, and the checks run only after the model has been
            // destroyed.
            model.Commit();
        }
        c.check(*s.profile, *s.userProfile);
        // TOnApplyUserProfile must fire exactly once, even for cases that change only the profile.
        EXPECT_EQ(applies->applied, 1) << "the caption and signals follow";
        EXPECT_EQ(profileEvents.events.size(), 1u) << "the profile's list was replaced";
        EXPECT_EQ(s.profile->UpdateCount(), 0);
        EXPECT_EQ(s.userProfile->UpdateCount(), 0);
        // A new language is told to the user once.
        const bool newLanguage = QByteArray(c.name) == "language";
        EXPECT_EQ(s.messages.Messages.size(), newLanguage ? 1u : 0u);

        // Fresh objects read from the files show that each change was saved, not only applied in
        // memory.
        auto profile = ObjectFactory().CreateObject<TProfile>();
        ASSERT_TRUE(profile->Init());
        auto userProfile = ObjectFactory().CreateObject<TUserProfile>();
        ASSERT_TRUE(userProfile->Init());
        c.check(*profile, *userProfile);
    }
}

TEST(SetupModel, DeletingTheSelectedNetworkSelectsTheOneBefore) {
    struct TCase {
        int selected;
        QStringList left;
        QString nowSelected;
    };
    // Deleting selects the network before the deleted one. At index 0 there is none before, so the
    // new first is selected: deleting First selects Second, and deleting Third selects Second.
    const TCase cases[] = {
        {1, {"First", "Third"}, "First"},
        {0, {"Second", "Third"}, "Second"},
        {2, {"First", "Second"}, "Second"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.selected);
        TSettings s;
        TSetupModel model(*s.profile, s.userProfile.get());
        model.Load();
        model.SelectIndex(c.selected);
        ASSERT_TRUE(model.CanDelete());
        model.DeleteSelected();
        EXPECT_EQ(Names(model.Networks()), c.left);
        ASSERT_NE(model.Networks().Selected(), nullptr);
        EXPECT_EQ(model.Networks().Selected()->Name(), c.nowSelected);
    }
    // The last network stays.
    TSettings s;
    TSetupModel model(*s.profile, s.userProfile.get());
    model.Load();
    model.DeleteSelected();
    model.DeleteSelected();
    EXPECT_FALSE(model.CanDelete());
    model.DeleteSelected();
    EXPECT_EQ(model.Networks().Count(), 1);
    EXPECT_NE(model.Networks().Selected(), nullptr);
}

TEST(SetupModel, CommitNeedsAUsableSelectedNetworkAndALanguage) {
    struct TCase {
        const char* name;
        std::function<void(TSetupModel&)> change;
        bool canCommit;
    };
    // Host and the signing fields are not required: an empty host still commits, and the signing
    // fields matter only while Signing is on. A name, a server path, a port other than 0, a
    // selection and a language are all required.
    const TCase cases[] = {
        {"as loaded", [](TSetupModel&) {}, true},
        {"empty host", [](TSetupModel& m) { m.EditSelected([](TNetwork& n) { n.Host.clear(); }); }, true},
        {"empty name", [](TSetupModel& m) { m.EditSelected([](TNetwork& n) { n.SetName(QString()); }); }, false},
        {"empty server path", [](TSetupModel& m) { m.EditSelected([](TNetwork& n) { n.Server.clear(); }); }, false},
        {"port 0", [](TSetupModel& m) { m.EditSelected([](TNetwork& n) { n.Port = 0; }); }, false},
        {"signing without host 1", [](TSetupModel& m) { m.EditSelected([](TNetwork& n) { n.Host1.clear(); }); }, false},
        {"signing port 1 of 0", [](TSetupModel& m) { m.EditSelected([](TNetwork& n) { n.Port1 = 0; }); }, false},
        {"host 1 not needed without signing",
         [](TSetupModel& m) {
             m.EditSelected([](TNetwork& n) {
                 n.Signing = false;
                 n.Host1.clear();
                 n.Port1 = 0;
             });
         },
         true},
        {"no selection", [](TSetupModel& m) { m.SelectIndex(-1); }, false},
        {"no language", [](TSetupModel& m) { m.Language.clear(); }, false},
    };
    // One TSettings is shared by all cases, since none of them commits.
    TSettings s;
    for (const TCase& c : cases) {
        TSetupModel model(*s.profile, s.userProfile.get());
        model.Load();
        c.change(model);
        EXPECT_EQ(model.CanCommit(), c.canCommit) << c.name;
    }
}

TEST(SetupModel, WithoutAUserProfileOnlyTheProfileIsWritten) {
    TSettings s;
    const QByteArray user = s.UserBytes();
    auto applies = ObjectFactory().CreateObject<TApplyWatcher>();
    // Without a user profile the model reports not logged and no trading, its switches publish
    // nothing, and Commit writes only config.json.
    TSetupModel model(*s.profile, nullptr);
    TEvents events;
    model.Publisher().Subscribe(&events, 2);
    model.Load();
    EXPECT_FALSE(model.HasUserProfile());
    EXPECT_FALSE(model.Logged());
    EXPECT_FALSE(model.MayTrade());
    model.ShowInTitle().Set(TShowInTitle::ProfileName, true);
    EXPECT_TRUE(events.events.empty()) << "the switches are not routed without a user profile";
    model.AutoLogon = false;
    model.Commit();
    EXPECT_FALSE(s.profile->AutoLogon());
    EXPECT_EQ(s.UserBytes(), user);
    // No TOnApplyUserProfile is sent when there is no user profile.
    EXPECT_EQ(applies->applied, 0);
}

// ---- the dialog ----

namespace {

template <class T>
T* Child(QWidget& parent, const char* name) {
    // A missing child fails the test with its name and returns nullptr.
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

bool TabShown(TdlgSetup& dialog, const char* page) {
    auto* pages = Child<QTabWidget>(dialog, "Pages");
    // The page widget is looked up by name and its index in Pages is checked for tab visibility.
    return pages->isTabVisible(pages->indexOf(Child<QWidget>(dialog, page)));
}

QStringList Rows(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

// Adds a network the way the connection-profile dialog does: a new identifier, selected.
bool AddNetwork(TNetworks& networks, QString& identifier) {
    if (!identifier.isEmpty()) return false;
    TNetwork* n = networks.Add(QString(), QStringLiteral("Added"));
    n->Host = QStringLiteral("10.0.0.4");
    n->Server = QStringLiteral("Four");
    identifier = n->Identifier;
    networks.Select(n);
    return true;
}

}  // namespace

TEST(SetupDialog, BeforeLogOnShowsConnectionAndToolsOnly) {
    TSettings s;
    // With no user profile only the General and Tools tabs are shown, and the title list has one
    // row with no check box.
    TdlgSetup dialog(*s.profile, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_TRUE(TabShown(dialog, "GeneralPage"));
    EXPECT_TRUE(TabShown(dialog, "ToolsPage"));
    EXPECT_FALSE(TabShown(dialog, "ActionsPage"));
    EXPECT_FALSE(TabShown(dialog, "SignalsPage"));
    auto* title = Child<QListWidget>(dialog, "vtTitleConsts");
    ASSERT_EQ(Rows(title), QStringList{"User is not registered"});
    EXPECT_FALSE(title->item(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(title->item(0)->data(Qt::CheckStateRole).isValid()) << "no check box";
    EXPECT_FALSE(Child<QGroupBox>(dialog, "ShowInTitle")->isEnabled());

    // The selected network's values, signing ports of 0 as empty fields.
    auto* profiles = Child<QComboBox>(dialog, "cbProfile");
    EXPECT_EQ(profiles->count(), 3);
    EXPECT_EQ(profiles->currentText(), "Second");
    EXPECT_EQ(Child<QLineEdit>(dialog, "edHost")->text(), "10.0.0.2");
    EXPECT_EQ(Child<QLineEdit>(dialog, "edPort")->text(), "8002");
    EXPECT_EQ(Child<QLineEdit>(dialog, "edKey")->text(), "k.prv");
    EXPECT_EQ(Child<QLineEdit>(dialog, "edPort1")->text(), "11");
    EXPECT_TRUE(Child<QCheckBox>(dialog, "KeyPath")->isChecked());
    EXPECT_EQ(Child<QComboBox>(dialog, "cbLang")->currentText(), "English");
    EXPECT_TRUE(Child<QCheckBox>(dialog, "ConfirmQuit")->isChecked());
    EXPECT_TRUE(Child<QPushButton>(dialog, "Ok")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dialog, "ConnectionDelete")->isEnabled());
    // The dialog is at least 466 by 464 pixels.
    EXPECT_GE(dialog.width(), 466);
    EXPECT_GE(dialog.height(), 464);
}

TEST(SetupDialog, ConnectionFieldsReachTheSelectedNetworkOfTheCopy) {
    TSettings s;
    TdlgSetup dialog(*s.profile, nullptr);
    dialog.show();
    TSetupModel& model = dialog.Model();
    auto* host = Child<QLineEdit>(dialog, "edHost");
    auto* port = Child<QLineEdit>(dialog, "edPort");
    auto* server1 = Child<QLineEdit>(dialog, "edServer1");
    auto* server2 = Child<QLineEdit>(dialog, "edServer2");
    auto* keyPath = Child<QCheckBox>(dialog, "KeyPath");
    auto* ok = Child<QPushButton>(dialog, "Ok");

    host->clear();
    // The host field takes only what its validator lets through, and each change reaches the
    // copy's selected network at once.
    QTest::keyClicks(host, "10.9.8.7x");  // the letter is swallowed
    EXPECT_EQ(host->text(), "10.9.8.7");
    EXPECT_EQ(model.Networks().Selected()->Host, "10.9.8.7");
    // Spaces around the port are ignored; an empty port gives 0, which disables OK.
    port->setText(" 9001 ");
    EXPECT_EQ(model.Networks().Selected()->Port, 9001);
    port->clear();
    EXPECT_EQ(model.Networks().Selected()->Port, 0);
    EXPECT_FALSE(ok->isEnabled());
    port->setText("65535");
    EXPECT_TRUE(ok->isEnabled()) << "only the connection-profile dialog refuses 65535";
    host->clear();
    EXPECT_TRUE(ok->isEnabled()) << "an empty host does not disable OK here";

    // Host 2 needs signing and host 1.
    EXPECT_TRUE(server2->isEnabled());
    server1->clear();
    EXPECT_FALSE(server2->isEnabled());
    EXPECT_FALSE(ok->isEnabled()) << "signing needs host 1";
    // Turning signing off disables host 1 and Browse and enables OK again.
    keyPath->setChecked(false);
    EXPECT_FALSE(server1->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog, "Browse")->isEnabled());
    EXPECT_FALSE(model.Networks().Selected()->Signing);
    EXPECT_TRUE(ok->isEnabled());

    // The key file comes from Browse.
    keyPath->setChecked(true);
    // ChooseKeyFile is replaced so Browse takes the path from this lambda.
    dialog.ChooseKeyFile = [] { return QStringLiteral("/keys/trader.key"); };
    QTest::mouseClick(Child<QPushButton>(dialog, "Browse"), Qt::LeftButton);
    EXPECT_EQ(model.Networks().Selected()->KeyFile, "/keys/trader.key");

    // Choosing another profile shows its values without writing them anywhere.
    auto* profiles = Child<QComboBox>(dialog, "cbProfile");
    // Selecting First shows its values, while the key file typed for Second stays in the copy at
    // index 1.
    profiles->setCurrentIndex(0);
    EXPECT_EQ(model.Networks().Selected()->Name(), "First");
    EXPECT_EQ(host->text(), "10.0.0.1");
    EXPECT_FALSE(keyPath->isChecked());
    EXPECT_EQ(model.Networks().At(0)->Port1, 2024);
    EXPECT_EQ(model.Networks().At(1)->KeyFile, "/keys/trader.key");
    // Index -1 empties and disables the fields but writes nothing into the networks.
    profiles->setCurrentIndex(-1);
    EXPECT_FALSE(host->isEnabled());
    EXPECT_TRUE(host->text().isEmpty());
    EXPECT_EQ(model.Networks().At(0)->Host, "10.0.0.1");
}

TEST(SetupDialog, AddModifyAndDeleteGoThroughTheCopy) {
    TSettings s;
    const QByteArray config = s.ConfigBytes();
    {
        TdlgSetup dialog(*s.profile, nullptr);
        dialog.EditNetwork = AddNetwork;
        dialog.show();
        auto* profiles = Child<QComboBox>(dialog, "cbProfile");
        QTest::mouseClick(Child<QPushButton>(dialog, "ConnectionAppend"), Qt::LeftButton);
        EXPECT_EQ(profiles->count(), 4);
        EXPECT_EQ(profiles->currentText(), "Added");
        EXPECT_EQ(Child<QLineEdit>(dialog, "edHost")->text(), "10.0.0.4");
        EXPECT_EQ(dialog.Model().Networks().Selected()->Name(), "Added");

        QString edited;
        // Modify passes the selected network's identifier; the renamed network must show in the
        // combo and in the host field.
        dialog.EditNetwork = [&edited](TNetworks& networks, QString& identifier) {
            edited = identifier;
            TNetwork* n = networks.FindByIdentifier(identifier);
            n->SetName(QStringLiteral("Renamed"));
            n->Host = QStringLiteral("10.0.0.5");
            return true;
        };
        QTest::mouseClick(Child<QPushButton>(dialog, "ConnectionModify"), Qt::LeftButton);
        EXPECT_EQ(edited, dialog.Model().Networks().Selected()->Identifier);
        EXPECT_EQ(profiles->itemText(3), "Renamed");
        EXPECT_EQ(Child<QLineEdit>(dialog, "edHost")->text(), "10.0.0.5");

        // A refused edit changes nothing.
        dialog.EditNetwork = [](TNetworks&, QString&) { return false; };
        QTest::mouseClick(Child<QPushButton>(dialog, "ConnectionAppend"), Qt::LeftButton);
        EXPECT_EQ(profiles->count(), 4);
        // Reject throws the copy away: the file and the profile keep their three networks.
        dialog.reject();
    }
    EXPECT_EQ(s.ConfigBytes(), config) << "cancelled after adding: the file stays";
    EXPECT_EQ(s.profile->Networks().Count(), 3);

    TdlgSetup dialog(*s.profile, nullptr);
    dialog.show();
    auto* profiles = Child<QComboBox>(dialog, "cbProfile");
    auto* remove = Child<QPushButton>(dialog, "ConnectionDelete");
    // Deleting the selected Second selects First; deleting First leaves Third, and Delete becomes
    // disabled.
    QTest::mouseClick(remove, Qt::LeftButton);  // the second of three
    EXPECT_EQ(profiles->count(), 2);
    EXPECT_EQ(profiles->currentText(), "First");
    EXPECT_EQ(Child<QLineEdit>(dialog, "edHost")->text(), "10.0.0.1");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(profiles->count(), 1);
    EXPECT_EQ(profiles->currentText(), "Third");
    EXPECT_FALSE(remove->isEnabled());
    // OK commits, so the profile ends with Third alone, identifier C.
    QTest::mouseClick(Child<QPushButton>(dialog, "Ok"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Names(s.profile->Networks()), QStringList{"Third"});
    EXPECT_EQ(s.profile->Networks().Selected()->Identifier, "C");
}

TEST(SetupDialog, ToolsAndOkWriteTheProfile) {
    TSettings s;
    TdlgSetup dialog(*s.profile, nullptr);
    dialog.show();
    // Index 2 of the language combo is Ukrainian; the profile keeps English until OK.
    Child<QComboBox>(dialog, "cbLang")->setCurrentIndex(2);
    Child<QCheckBox>(dialog, "AutoLogon")->setChecked(false);
    Child<QCheckBox>(dialog, "ConfirmQuit")->setChecked(false);
    EXPECT_EQ(dialog.Model().Language, "Ukrainian");
    EXPECT_EQ(s.profile->Language(), "English");

    // OK refused while the selected network has no server path.
    Child<QLineEdit>(dialog, "edServer")->clear();
    // With the server path empty, accept is refused: the result stays Rejected and the dialog
    // stays visible.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(Child<QLineEdit>(dialog, "edServer"), "Two");
    // Return presses the default button and commits all three settings.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(s.profile->Language(), "Ukrainian");
    EXPECT_FALSE(s.profile->AutoLogon());
    EXPECT_FALSE(s.profile->ConfirmQuit());
    EXPECT_EQ(s.messages.Messages.size(), 1u) << "the language hint";
}

TEST(SetupDialog, TranslatedCaptionsAreNeverClipped) {
    const QFont old = QApplication::font();
    struct TCase {
        int language;
        int pixels;  // 9 points at 96 and at 144 dots per inch
        const char* title;
    };
    const TCase cases[] = {
        {1, 12, "Настройки"}, {1, 18, "Настройки"}, {2, 12, "Налаштування"}, {2, 18, "Налаштування"}};
    TSettings s;
    // A translator is created for this test and freed at the end, along with the font being
    // restored.
    Translator = ObjectFactory().CreateObject<TTranslator>().release();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " at " << c.pixels << " px");
        // Each case sets the language index and the font pixel size before a new dialog is built,
        // so its layout is made for them.
        Translator->Languages().SetIndex(c.language);
        QFont font = old;
        font.setPixelSize(c.pixels);
        QApplication::setFont(font);
        TdlgSetup dialog(*s.profile, s.userProfile.get());
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        // The KeyPath caption must begin with a space in every language.
        EXPECT_TRUE(Child<QCheckBox>(dialog, "KeyPath")->text().startsWith(QLatin1Char(' ')));
        auto* pages = Child<QTabWidget>(dialog, "Pages");
        EXPECT_GE(pages->width(), pages->tabBar()->sizeHint().width());
        // The pages hidden before log-on would fit as well.
        const QSize area = pages->currentWidget()->size();
        for (int i = 0; i < pages->count(); ++i) {
            EXPECT_GE(area.width(), pages->widget(i)->minimumSizeHint().width()) << i;
            EXPECT_GE(area.height(), pages->widget(i)->minimumSizeHint().height()) << i;
        }
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i)) continue;
            pages->setCurrentIndex(i);
            for (QWidget* w : pages->widget(i)->findChildren<QWidget*>()) {
                // Only visible labels and buttons are checked, each against its own size hint.
                if (!w->isVisible() || (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w))) continue;
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
                EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
            }
        }
    }
    QApplication::setFont(old);
    FreeAndNil(Translator);
}

namespace {

// The options while a user is logged on (the whole log-on over the simulator).
class SetupLoggedTest : public TLogonTest {
protected:
    // Logs on over the simulator as the given login, then opens the dialog over the live Profile
    // and UserProfile.
    void Open(const char* login) {
        ui.Login = QString::fromLatin1(login);
        ASSERT_TRUE(LogOn());
        ASSERT_NE(UserProfile, nullptr);
        dialog = std::make_unique<TdlgSetup>(*Profile, UserProfile);
        dialog->show();
    }
    void TearDown() override {
        // The dialog is destroyed before the base teardown, while the profiles it was built over
        // still exist.
        dialog.reset();
        TLogonTest::TearDown();
    }
    std::unique_ptr<TdlgSetup> dialog;
};

}  // namespace

TEST_F(SetupLoggedTest, AnInvestorHasSignalsWithoutEventsAndNoActions) {
    Open("INVESTOR1");
    EXPECT_FALSE(TabShown(*dialog, "ActionsPage"));
    EXPECT_TRUE(TabShown(*dialog, "SignalsPage"));
    EXPECT_EQ(Child<QListWidget>(*dialog, "vtSignalEvents")->count(), 0);
    // An investor gets the four title rows but no signal events.
    EXPECT_EQ(Child<QListWidget>(*dialog, "vtTitleConsts")->count(), 4);
}

TEST_F(SetupLoggedTest, ATradersSwitchesReachTheUserProfileOnOk) {
    Open("TRADER1");
    EXPECT_TRUE(TabShown(*dialog, "ActionsPage"));
    EXPECT_TRUE(TabShown(*dialog, "SignalsPage"));
    auto* title = Child<QListWidget>(*dialog, "vtTitleConsts");
    EXPECT_EQ(Rows(title), (QStringList{"User Identifier", "User Name", "User Type", "Connection Profile Name"}));
    EXPECT_EQ(title->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(title->item(3)->checkState(), Qt::Unchecked);
    auto* events = Child<QListWidget>(*dialog, "vtSignalEvents");
    EXPECT_EQ(Rows(events), (QStringList{"Received negdeals", "Received reports", "Pending unsettled trades"}));
    EXPECT_TRUE(Child<QCheckBox>(*dialog, "SignalSoundOn")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(*dialog, "DontShowAllMessages")->isChecked());

    // The changes made through the widgets reach the model at once, but the user profile only on
    // OK.
    title->item(3)->setCheckState(Qt::Checked);
    events->item(1)->setCheckState(Qt::Unchecked);
    Child<QCheckBox>(*dialog, "SignalSoundOn")->setChecked(false);
    Child<QCheckBox>(*dialog, "DontShowAllMessages")->setChecked(true);
    Child<QCheckBox>(*dialog, "ConfirmTrans")->setChecked(true);
    Child<QCheckBox>(*dialog, "CheckUsTradeDates")->setChecked(true);
    TSetupModel& model = dialog->Model();
    EXPECT_TRUE(model.ShowInTitle().Get(TShowInTitle::ProfileName));
    EXPECT_FALSE(model.Signals().Get(TSignals::Reports));
    EXPECT_FALSE(UserProfile->ShowInTitle().Get(TShowInTitle::ProfileName)) << "not before OK";

    QTest::mouseClick(Child<QPushButton>(*dialog, "Ok"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(UserProfile->ShowInTitle().Get(TShowInTitle::ProfileName));
    EXPECT_FALSE(UserProfile->Signals().Get(TSignals::Reports));
    EXPECT_TRUE(UserProfile->Signals().Get(TSignals::Negdeals));
    EXPECT_FALSE(UserProfile->Signals().Get(TSignals::SoundOn));
    EXPECT_TRUE(UserProfile->Signals().Get(TSignals::DontAll));
    EXPECT_TRUE(Profile->ConfirmTrans());
    EXPECT_TRUE(Profile->CheckUsTradeDates());
    // SyncTrans was not touched, so it keeps its loaded value of false.
    EXPECT_FALSE(Profile->SyncTrans());
}
