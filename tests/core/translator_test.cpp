/*
 * Tests the translator: parsing and merging string tables, GetText using translations only while a
 * language other than English is active, serving the tables to QCoreApplication::translate with a
 * LanguageChange event on each switch, and switching the language from profile events.
 * TGlobalTranslator sets the global Translator that GetText and CreateStrConsts use.
 */
#include "core/translator.h"
#include "core/events.h"
#include "core/exception.h"
#include "core/log.h"
#include "support/message_recorder.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

namespace {

// Counts language-selection events and answers true to any action, so it never vetoes a walk.
class TLanguageListener : public TDObject {
public:
    TLanguageListener() { AddAction<TOnSelectLanguage>(); }
    bool ActionExecute(TDAction* action) override {
        if (As<TOnSelectLanguage>(action)) ++selected;
        return action != nullptr;
    }
    int selected = 0;
};

// The translator asks ProfileLanguage for the name on a load event and takes the name from the
// event on an apply event. Both results come back through Publish.
class TProfileHost : public TDObject, public IProfileLanguage {
public:
    QString LanguageName() const override { return language; }
    bool Load() { return Publish<TOnLoadProfile>(); }
    bool Apply(const QString& name) {
        return Publish<TOnApplyProfile>([&](TOnApplyProfile& e) { e.Language = name; });
    }
    QString language;
};

// The global translator for one test.
struct TGlobalTranslator {
    // Sets the global translator for one test and frees it afterwards, so later tests start
    // without one.
    TGlobalTranslator() { Translator = ObjectFactory().CreateObject<TTranslator>().release(); }
    ~TGlobalTranslator() { FreeAndNil(Translator); }
    TTranslator* operator->() const { return Translator; }
};

// CreateStrConsts runs Load, so the fields hold the translation or the given default.
class TMainStrConsts : public TBaseStrConsts {
public:
    using TBaseStrConsts::TBaseStrConsts;
    void Load() override {
        Connected = GetText("Consts", "Connected", "Connected");
        Missing = GetText("Consts", "NoSuchKey", "Built-in");
    }
    QString Connected, Missing;
};

}  // namespace

// Lines before the first group and lines starting with "#" or ";" are ignored. Group and key names
// are trimmed and compared without case. "\_" keeps a space through trimming, and "\n" and "\r"
// become control characters. The value starts after the first "=". After "[]" or an unclosed "["
// header, keys are dropped until a valid group, so only Base and Other exist. A later table merges
// into the same group and overrides earlier values.
TEST(Translator, MergeRules) {
    auto t = ObjectFactory().CreateObject<TTranslator>();
    t->MergeTable(
        QStringLiteral("# comment\n"
                       "; another comment\n"
                       "ignored=before any group\n"
                       "[ Base ]\n"
                       "  Cancel.Caption = Отмена  \n"
                       "Padded=\\_two sides\\_\n"
                       "Lines=one\\ntwo\\rthree\n"
                       "NoValue\n"
                       "Twice=first\n"
                       "Twice=second\n"
                       "Eq=a=b\n"
                       "[]\n"
                       "Orphan=dropped\n"
                       "[Broken\n"
                       "Orphan2=dropped\n"
                       "[Other]\n"
                       "Key=v\n"));
    t->MergeTable(QStringLiteral("[base]\nTwice=third\nNew=added\n"));  // a later table wins
    struct Case {
        const char* group;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Base", "Cancel.Caption", "Отмена"},
        {"base", "cancel.caption", "Отмена"},
        {"Base", "Padded", " two sides "},
        {"Base", "Lines", "one\ntwo\rthree"},
        {"Base", "NoValue", ""},
        {"Base", "Twice", "third"},
        {"Base", "New", "added"},
        {"Base", "Eq", "a=b"},
        {"Base", "Orphan", ""},
        {"Base", "Orphan2", ""},
        {"Base", "ignored", ""},
        {"Other", "Key", "v"},
        {"Missing", "Key", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t->Translate(c.group, c.key), QString::fromUtf8(c.value)) << c.group << "/" << c.key;
    }
    EXPECT_EQ(t->Constants().Count(), 2);

    // Values are capped at 1024 characters.
    t->MergeTable(QStringLiteral("[Long]\nK=") + QString(3000, 'x'));
    EXPECT_EQ(t->Translate("Long", "K").size(), 1024);

    // Group names compare without case, so "BASE" duplicates "Base" and throws.
    try {
        t->Constants().Add(QStringLiteral("BASE"));
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not add constant group \"BASE\". This group already exists."));
    }
}

// At index 0 the merged Russian text is ignored. Index 1 answers from the merged table with
// lookups in any case. A missing key gives the built-in default. Index 2 serves the built-in
// Ukrainian table. Going back to index 0 empties the constants.
TEST(Translator, GetTextUsesTranslationsOnlyWhenALanguageIsActive) {
    TGlobalTranslator t;
    t->MergeTable(QStringLiteral("[Consts]\nConnected=Подключено\nEmpty=\n"));
    // English: the built-in text, even though the table has a translation.
    EXPECT_EQ(GetText("Consts", "Connected", "Connected"), "Connected");

    t->Languages().SetIndex(1);
    EXPECT_EQ(t->Languages().Code(), "RU");
    EXPECT_EQ(GetText("consts", "CONNECTED", "Connected"), QStringLiteral("Подключено"));
    EXPECT_EQ(GetText("Consts", "NoSuchKey", "Built-in"), "Built-in");
    auto consts = CreateStrConsts<TMainStrConsts>();
    EXPECT_EQ(consts->Connected, QStringLiteral("Подключено"));
    EXPECT_EQ(consts->Missing, "Built-in");

    t->Languages().SetIndex(2);
    EXPECT_EQ(GetText("Consts", "Connected", "Connected"), QStringLiteral("Підключено"));
    EXPECT_EQ(GetText("Base", "Cancel.Caption", "Cancel"), QStringLiteral("Скасувати"));

    t->Languages().SetIndex(0);
    EXPECT_EQ(t->Constants().Count(), 0);
    EXPECT_EQ(GetText("Consts", "Connected", "Connected"), "Connected");
}

// Each non-English built-in table must parse and contain at least these two entries.
TEST(Translator, EveryBuiltInTableLoads) {
    auto t = ObjectFactory().CreateObject<TTranslator>();
    for (int index : {1, 2}) {
        EXPECT_NO_THROW(t->Languages().SetIndex(index));
        EXPECT_EQ(t->Translate("base", "cancel.caption").isEmpty(), false) << index;
        EXPECT_FALSE(t->Translate("Mutex", "AlreadyExists").isEmpty()) << index;
    }
}

// Qt reads the program's own tables (group as context, key as source text) while a language is
// active, and every switch tells the application, which tells every window.
TEST(Translator, ServesItsTablesToQtAndTellsOfEverySwitch) {
    // Counts the LanguageChange events the application receives, without filtering them out.
    struct TEvents : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::LanguageChange) ++count;
            return false;
        }
        int count = 0;
    } events;
    QCoreApplication::instance()->installEventFilter(&events);
    const auto cancel = [] { return QCoreApplication::translate("base", "cancel.caption"); };
    {
        auto t = ObjectFactory().CreateObject<TTranslator>();
        // With no language active, Qt returns the source text, and it does the same for a key
        // missing from an active table.
        EXPECT_EQ(cancel(), "cancel.caption");
        t->Languages().SetIndex(1);
        EXPECT_EQ(cancel(), QStringLiteral("Отмена"));
        EXPECT_EQ(QCoreApplication::translate("Base", "NoSuchKey"), "NoSuchKey");
        const int russian = events.count;
        EXPECT_GT(russian, 0);
        t->Languages().SetIndex(2);
        EXPECT_EQ(cancel(), QStringLiteral("Скасувати"));
        EXPECT_GT(events.count, russian);
        const int ukrainian = events.count;
        t->Languages().SetIndex(0);
        EXPECT_EQ(cancel(), "cancel.caption");
        EXPECT_GT(events.count, ukrainian);
        // The name is trimmed and matched without case.
        t->SelectLanguage(QStringLiteral(" russian "));
        EXPECT_EQ(t->Languages().Index(), 1);
    }
    // After the translator is destroyed, Qt lookups fall back to the source text.
    EXPECT_EQ(cancel(), "cancel.caption") << "a translator gone is asked no more";
    QCoreApplication::instance()->removeEventFilter(&events);
}

// An empty language makes the load event false. A padded lower-case name selects Ukrainian and
// tells the listener once. An empty applied name returns false. An unknown name still returns true
// and falls back to English. Each change is logged, and no message is shown to the user.
TEST(Translator, ProfileEventsSwitchTheLanguage) {
    TTempHome home;
    TMessageRecorder messages;
    const QString logFile = home.Path() + "/Debug.log";
    // The log is closed first so the messages go to the temporary file, and closed again before
    // the file is read.
    CloseLog();
    SetLogFileName(logFile);
    auto translator = ObjectFactory().CreateObject<TTranslator>();
    auto listener = ObjectFactory().CreateObject<TLanguageListener>();
    auto profile = ObjectFactory().CreateObject<TProfileHost>();
    ProfileLanguage = profile.get();

    profile->language = QString();
    EXPECT_FALSE(profile->Load()) << "an empty language answers false";

    profile->language = QStringLiteral(" ukrainian ");
    EXPECT_TRUE(profile->Load());
    EXPECT_EQ(translator->Languages().Index(), 2);
    EXPECT_EQ(listener->selected, 1);

    EXPECT_FALSE(profile->Apply(QString()));
    EXPECT_TRUE(profile->Apply(QStringLiteral("RUSSIAN")));
    EXPECT_EQ(translator->Languages().Index(), 1);
    EXPECT_EQ(listener->selected, 2);
    EXPECT_TRUE(profile->Apply(QStringLiteral("Klingon")));
    EXPECT_EQ(translator->Languages().Index(), 0);
    ProfileLanguage = nullptr;
    CloseLog();
    const QString log = QString::fromUtf8(ReadFileBytes(logFile));
    EXPECT_TRUE(log.contains("\tINFO\t        \tApplication language was chaged to Russian.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Application language was chaged to English."));
    EXPECT_TRUE(messages.Messages.empty());

    // IndexOf matches names without case, and FillNames lists them in index order.
    EXPECT_EQ(TLanguages::IndexOf("ukrainian"), 2);
    EXPECT_EQ(TLanguages::IndexOf("Russian"), 1);
    EXPECT_EQ(TLanguages::IndexOf("English"), 0);
    QStringList names;
    TLanguages::FillNames(names);
    EXPECT_EQ(names, (QStringList{"English", "Russian", "Ukrainian"}));
}
