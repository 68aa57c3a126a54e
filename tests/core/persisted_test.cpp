/*
 * Tests persisted objects: saving on each change, deferring saves inside nested updates, replacing
 * the file on each save, inserting text into a saved file, and loading the user profile and dialog
 * parameters from a logged-on user's folders. A malformed file makes Load return false, report one
 * message and keep the values already in memory. TLoggedOn sets the global AppFolders that the
 * profile and parameter objects read their paths from.
 */
#include "core/persisted.h"
#include "core/app_folders.h"
#include "core/json.h"
#include "core/params.h"
#include "core/user_profile.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A persisted object that counts its saves.
class TCounter : public TPersistedObject {
public:
    // The path is kept until InitFileNames hands it to SetFileNames; the tests call InitFileNames,
    // or Init, before any change.
    explicit TCounter(QString file) : file_(std::move(file)) {}
    void InitFileNames() override { SetFileNames(file_); }
    // Returns false when the file cannot be read as JSON. The state is psLoading around the
    // assignment so the Changed call does not write the file back.
    bool Load() override {
        TJson json;
        if (!LoadJson(FileName(), json)) return false;
        SetState(psLoading);
        value = json.value("Value", 0);
        Changed();  // must not save while loading
        SetState(psLoaded);
        return true;
    }
    // saves counts every attempt, whether or not the write succeeds.
    bool Save() override {
        ++saves;
        TJson json = TJson::object();
        json["Value"] = value;
        return SaveJson(json, FileName());
    }
    // Changed saves at once unless the object is loading or inside BeginUpdate.
    void SetValue(int v) {
        value = v;
        Changed();
    }
    int value = 0;
    int saves = 0;

private:
    QString file_;
};

// Logs a user on for the folder-based objects.
struct TLoggedOn {
    // Members are built before this body runs, so the temporary home exists when the folders are
    // created. They are destroyed after the destructor body, so AppFolders is freed while the home
    // still exists.
    TLoggedOn() {
        AppFolders = ObjectFactory().CreateObject<TAppFolders>().release();
        AppFolders->SetUser(QStringLiteral("TRADER1"));
        AppFolders->CreateFolders();
    }
    ~TLoggedOn() { FreeAndNil(AppFolders); }
    // Resolves a name in the user's roaming folder, where the profile and parameter files are
    // expected.
    QString File(const char* name) const { return AppFolders->FileName(TAppFolders::fUserRoaming, name); }
    TTempHome home;
};

// A changed inode shows that a save replaced the file rather than rewriting it in place. If stat
// fails the zeroed struct gives 0.
ino_t Inode(const QString& file) {
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_ino;
}

}  // namespace

// Nested BeginUpdate calls hold saves until the outermost EndUpdate, so values 2 and 3 cost one
// save. A fresh object's Init loads the file without saving. Delete returns false once the file is
// gone.
TEST(Persisted, SavesOnChangeExceptWhileLoadingOrUpdating) {
    TTempHome home;
    const QString file = home.Path() + "/counter.json";
    auto c = ObjectFactory().CreateObject<TCounter>(file);
    c->InitFileNames();
    c->SetValue(1);
    EXPECT_EQ(c->saves, 1);

    c->BeginUpdate();
    c->BeginUpdate();
    c->SetValue(2);
    c->SetValue(3);
    c->EndUpdate();
    EXPECT_EQ(c->saves, 1);
    c->EndUpdate();
    EXPECT_EQ(c->saves, 2);

    auto reloaded = ObjectFactory().CreateObject<TCounter>(file);
    EXPECT_TRUE(reloaded->Init());
    EXPECT_EQ(reloaded->value, 3);
    EXPECT_EQ(reloaded->saves, 0);
    EXPECT_EQ(reloaded->State(), TPersistedObject::psLoaded);

    EXPECT_TRUE(reloaded->Delete());
    EXPECT_FALSE(reloaded->Delete());
}

// The file has a new inode, mode 0600 and no leftover temporary file, and the JSON is written with
// two-space indent and a final newline.
TEST(Persisted, SaveReplacesTheFileWholeAndPrivately) {
    TTempHome home;
    const QString file = home.Path() + "/counter.json";
    auto c = ObjectFactory().CreateObject<TCounter>(file);
    c->InitFileNames();
    c->SetValue(1);
    const ino_t first = Inode(file);
    c->SetValue(2);
    EXPECT_NE(Inode(file), first) << "a save must rename a new file over the old one";
    EXPECT_EQ(FileMode(file), 0600u);
    EXPECT_EQ(QDir(home.Path()).entryList(QDir::Files), QStringList{"counter.json"});
    EXPECT_EQ(ReadFileBytes(file), QByteArray("{\n  \"Value\": 2\n}\n"));
}

// The text goes right after "{". The final newline is gone from the result, and the file again has
// a new inode. Empty text returns false.
TEST(Persisted, InsertTextAfterTheOpeningBrace) {
    TTempHome home;
    const QString file = home.Path() + "/counter.json";
    auto c = ObjectFactory().CreateObject<TCounter>(file);
    c->InitFileNames();
    c->SetValue(5);
    const ino_t before = Inode(file);
    EXPECT_TRUE(c->InsertText(QStringLiteral("\"Version\":\"20261212\","), 2));
    EXPECT_EQ(ReadFileBytes(file), QByteArray("{\"Version\":\"20261212\",\n  \"Value\": 5\n}"));
    EXPECT_NE(Inode(file), before);
    EXPECT_FALSE(c->InsertText(QString(), 2));

    // A file that ends in CR LF loses both bytes.
    WriteFileBytes(file, "{\r\n}\r\n");
    EXPECT_TRUE(c->InsertText(QStringLiteral("x"), 2));
    EXPECT_EQ(ReadFileBytes(file), QByteArray("{x\r\n}"));
}

// A missing profile is created with the defaults shown, with ProfileName the only false title
// switch. Each malformed file gives exactly one message naming the file.
TEST(UserProfile, DefaultsWhenMissingAndFormatErrorWhenMalformed) {
    TLoggedOn user;
    TMessageRecorder messages;
    auto profile = ObjectFactory().CreateObject<TUserProfile>();
    EXPECT_TRUE(profile->Init());
    const QString file = user.File("profile.json");
    TJson saved;
    ASSERT_TRUE(TPersistedObject::LoadJson(file, saved));
    EXPECT_EQ(
        saved.dump(),
        R"({"Profile":{"Boards":[],"ShowInTitle":{"UserID":true,"UserName":true,"UserRole":true,"ProfileName":false},)"
        R"("Signals":{"SoundOn":true,"FlashOn":true,"Replay":true,"ShowUrgent":true,"UsTrades":true,"Reports":true,"Negdeals":true,"DontAll":false}}})");

    // This change saves at once, so the file exists before each bad content overwrites it, and the
    // in-memory true must survive every failed Load.
    profile->ShowInTitle().Set(TShowInTitle::ProfileName, true);  // saves
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("[]"), QByteArray(R"({"Profile":1})")}) {
        WriteFileBytes(file, bad);
        messages.Messages.clear();
        EXPECT_FALSE(profile->Load()) << bad.constData();
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Text,
                  QStringLiteral("Ошибочный формат файла настроек пользователя \"%1\".").arg(file));
        EXPECT_TRUE(profile->ShowInTitle().Get(TShowInTitle::ProfileName)) << "keeps what it had";
    }
}

// A missing ShowInTitle member reads false, not its default. Missing signals take the defaults,
// with DontAll false. Boards are sorted, and no message is shown.
TEST(UserProfile, MissingSignalsTakeDefaultsAndTitleSwitchesAreKept) {
    TLoggedOn user;
    TMessageRecorder messages;
    WriteFileBytes(
        user.File("profile.json"),
        R"({"Profile":{"Boards":["TQBR","EQOB","AAAA"],"ShowInTitle":{"UserID":false,"ProfileName":true}}})");
    auto profile = ObjectFactory().CreateObject<TUserProfile>();
    EXPECT_TRUE(profile->Init());
    EXPECT_FALSE(profile->ShowInTitle().Get(TShowInTitle::UserID));
    EXPECT_FALSE(profile->ShowInTitle().Get(TShowInTitle::UserName)) << "a missing member reads false";
    EXPECT_TRUE(profile->ShowInTitle().Get(TShowInTitle::ProfileName));
    for (int i = TSignals::SoundOn; i <= TSignals::Negdeals; ++i) EXPECT_TRUE(profile->Signals().Get(i)) << i;
    EXPECT_FALSE(profile->Signals().Get(TSignals::DontAll));
    EXPECT_EQ(profile->Boards(), (QStringList{"AAAA", "EQOB", "TQBR"}));
    EXPECT_TRUE(messages.Messages.empty());
}

// Each dialog entry is saved back in order with its members unchanged, keeping "10.5" a string and
// 3 a number. An object where an array is expected is a format error, and the two loaded entries
// stay.
TEST(Params, RoundTripAndFormatError) {
    TLoggedOn user;
    TMessageRecorder messages;
    const QString file = user.File("params.json");
    WriteFileBytes(file, R"({"DialogParams":[{"Name":"ORDER","Price":"10.5"},{"Name":"QUOTE","Qty":3}]})");
    auto params = ObjectFactory().CreateObject<TParams>();
    EXPECT_TRUE(params->Init());
    ASSERT_EQ(params->DialogParams()->Count(), 2);
    params->Save();
    TJson saved;
    ASSERT_TRUE(TPersistedObject::LoadJson(file, saved));
    EXPECT_EQ(saved.dump(), R"({"DialogParams":[{"Name":"ORDER","Price":"10.5"},{"Name":"QUOTE","Qty":3}]})");

    WriteFileBytes(file, R"({"DialogParams":{}})");
    EXPECT_FALSE(params->Load());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Text,
              QStringLiteral("Ошибочный формат файла последних исполненых ордеров \"%1\".").arg(file));
    EXPECT_EQ(params->DialogParams()->Count(), 2);
}
