// The Russian and Ukrainian tables against what the program asks of them: every text the sources
// read has both translations with the same placeholders, the two tables hold the same keys each
// in its own letters, and the main window built in either language shows no other one.

#include "core/translator.h"
#include "shell/action_catalogue.h"
#include "shell/main_window.h"
#include "shown_texts.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>

#include <map>
#include <optional>
#include <set>

namespace {

// ---- the tables as they are built in ----

struct TEntry {
    QString Group, Key, Value;
};
using TTable = std::map<std::pair<QString, QString>, TEntry>;  // by lower-case group and key

// Turns the tables' escapes into what they stand for: backslash-underscore becomes a space,
// backslash-n a newline and backslash-r a carriage return, so "A\_B\nC" reads "A B", a newline,
// then "C". Any other backslash stays as written.
QString Unescaped(const QString& value) {
    QString out = value;
    out.replace(QLatin1String("\\_"), QLatin1String(" "));
    out.replace(QLatin1String("\\n"), QLatin1String("\n"));
    out.replace(QLatin1String("\\r"), QLatin1String("\r"));
    return out;
}

// Keys a language's tables hold twice (a later one silently wins), as "part group key".
QStringList& Repeated() {
    // A function-local static, so the repeats of both languages gather in one list. It is filled
    // only while Russian() and Ukrainian() first build their tables, so a reader must call those
    // first.
    static QStringList repeated;
    return repeated;
}

// The three parts of a language merged as the translator merges them.
TTable ReadTable(const char* language) {
    // Parts 0, 1 and 2 are read in that order into one map, so an entry of a later part replaces
    // an earlier one with the same group and key. For example, part 1 of "RUSSIAN" is the resource
    // ":/languages/1_RUSSIAN".
    TTable table;
    for (int part = 0; part < 3; ++part) {
        QFile file(QStringLiteral(":/languages/%1_%2").arg(part).arg(QLatin1String(language)));
        // EXPECT rather than ASSERT, as the function returns a value: a part that fails to open
        // reads as empty and adds nothing, and the reading goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        QString group;
        for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            // Blank lines and lines starting with '#' or ';' are comments.
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
            if (line.startsWith(QLatin1Char('['))) {
                const qsizetype end = line.indexOf(QLatin1Char(']'));
                // "[Main]" gives "Main". A '[' with no ']' clears the group, so the lines under it
                // are skipped until the next header.
                group = end < 0 ? QString() : line.mid(1, end - 1).trimmed();
                continue;
            }
            // Lines before the first header, or under an unclosed one, belong to no group and are
            // dropped.
            if (group.isEmpty()) continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // The split is at the first '=', so "A=b=c" gives key "A" and value "b=c". A line with
            // no '=' becomes a key with an empty value, which the same-keys test then reports as
            // empty.
            const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
            const QString value = eq < 0 ? QString() : Unescaped(line.mid(eq + 1).trimmed());
            // The repeat is noted before the assignment below replaces the earlier entry.
            if (table.count({group.toLower(), key.toLower()}))
                Repeated() << QStringLiteral("%1 %2 [%3] %4").arg(QLatin1String(language)).arg(part).arg(group, key);
            table[{group.toLower(), key.toLower()}] = {group, key, value};
        }
    }
    return table;
}

const TTable& Russian() {
    // Built once, on the first call, and shared by every test in the process.
    static const TTable table = ReadTable("RUSSIAN");
    return table;
}
const TTable& Ukrainian() {
    static const TTable table = ReadTable("UKRAINIAN");
    return table;
}

// The lookup uses the lower-case forms. An absent key gives an empty string, just as an empty
// value does, so callers treat both as missing.
QString ValueIn(const TTable& table, const QString& group, const QString& key) {
    auto it = table.find({group.toLower(), key.toLower()});
    return it == table.end() ? QString() : it->second.Value;
}

// ---- the texts the sources ask for ----

struct TAsked {
    // Group and Key are the texts of the call's first two arguments. English is the third
    // argument's text, or empty when it is no literal. File is the path relative to the source
    // root, used in messages.
    QString Group, Key, English, File;
};

// The build must define this macro; its value is the root that is scanned for sources.
QString SourceRoot() { return QStringLiteral(RAVO_SOURCE_DIR); }

QString Unquoted(const QString& literals) {
    // Each match is one double-quoted literal, escapes included. Adjacent literals are joined as
    // C++ joins them, so "a" "b\n" gives "ab", a newline.
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QString joined;
    for (auto it = piece.globalMatch(literals); it.hasNext();) joined += it.next().captured(1);
    QString out;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (joined[i] != QLatin1Char('\\') || i + 1 >= joined.size()) {
            out += joined[i];
            continue;
        }
        const QChar c = joined[++i];
        if (c == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (c == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (c == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (c == QLatin1Char('u') && i + 4 < joined.size()) {
            out += QChar(joined.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else
            out += c;
    }
    return out;
}

// The value of a string argument written as a literal, or through a name bound to one in the file.
std::optional<QString> LiteralOf(const QString& argument, const QHash<QString, QString>& names) {
    // Three written forms are tried in turn: a call of one of the four Qt functions, a literal
    // prefixed "u" or "u8" with the "_s" suffix, and bare literals. Each form may hold several
    // adjacent literals. Anything else is looked up as a bound name. So QStringLiteral("Main") and
    // u"Main"_s both give "Main", and kGroup gives whatever names holds for it.
    static const QRegularExpression wrapped(QStringLiteral(
        R"re(^(?:QStringLiteral|QLatin1String|QString::fromUtf8|QString::fromLatin1)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)$)re"));
    static const QRegularExpression suffixed(QStringLiteral(R"re(^u8?((?:"(?:[^"\\]|\\.)*"\s*)+)_s$)re"));
    static const QRegularExpression plain(QStringLiteral(R"re(^((?:"(?:[^"\\]|\\.)*"\s*)+)$)re"));
    const QString a = argument.trimmed();
    for (const QRegularExpression* form : {&wrapped, &suffixed, &plain})
        if (const auto m = form->match(a); m.hasMatch()) return Unquoted(m.captured(1));
    if (names.contains(a)) return names.value(a);
    return std::nullopt;
}

// The arguments of the call whose "(" ends just before `from`, split at its own commas.
QStringList Arguments(const QString& text, qsizetype from) {
    // Counts the depth of (), {} and []. A comma at depth 0 ends an argument, and a closing
    // bracket at depth 0 ends the call. So GetText("Main", f(a, b), "X") gives "Main" (quoted),
    // f(a, b) and "X" (quoted). If the text ends before the call closes, the result is empty.
    QStringList arguments;
    QString current;
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != QLatin1Char('"')) j += text[j] == QLatin1Char('\\') ? 2 : 1;
            current += text.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) ++depth;
        if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (depth == 0) {
                arguments << current.trimmed();
                return arguments;
            }
            --depth;
        }
        if (c == QLatin1Char(',') && depth == 0) {
            arguments << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return {};
}

// One part of a text-reading call: a fixed text, or a parameter of the wrapper with a suffix.
struct TPiece {
    // Fixed is set when the argument is a literal or a bound name. Otherwise Parameter is the
    // index of the wrapper parameter it converts, or -1 when there is none. Suffix is a literal
    // added to it with '+'.
    std::optional<QString> Fixed;
    int Parameter = -1;
    QString Suffix;
};

// Every (group, key, English) that GetText and TableText are called with: directly with fixed
// texts, or through a small wrapper of the file taking the key and the English text.
std::vector<TAsked> AskedTexts() {
    static const QRegularExpression boundName(QStringLiteral(
        R"re((?:const\s+)?QString\s+(\w+)\s*(?:=\s*|\()\s*(QStringLiteral\(\s*"[^"]*"\s*\)|u"[^"]*"_s))re"));
    // A call counts only when it is not preceded by a word character, ':', '.' or '>'. So
    // x.GetText(, p->GetText(, Ns::GetText( and names ending in GetText are left out.
    static const QRegularExpression reader(QStringLiteral(R"re((?<![\w:.>])(GetText|TableText)\()re"));
    static const QRegularExpression wrapperHead(
        QStringLiteral(R"re(QString\s+(\w+)\s*\(((?:\s*const char\s*\*\s*\w+\s*,?)+)\)\s*(?:const\s*)?\{)re"));
    static const QRegularExpression parameterUse(
        QStringLiteral(R"re(QString::from(?:Latin1|Utf8)\((\w+)\)\s*(?:\+\s*(QStringLiteral\("[^"]*"\)))?)re"));
    std::vector<TAsked> asked;
    // Every .cpp and .h file under the root, recursively. A file that cannot be opened is skipped.
    QDirIterator files(SourceRoot(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString where = QDir(SourceRoot()).relativeFilePath(path);
        QHash<QString, QString> names;
        // A name bound anywhere in the file serves every call in that file, whatever its scope. A
        // name bound twice keeps its later value.
        for (auto it = boundName.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            if (auto value = LiteralOf(m.captured(2), {})) names.insert(m.captured(1), *value);
        }
        for (auto it = reader.globalMatch(text); it.hasNext();) {
            const QStringList args = Arguments(text, it.next().capturedEnd());
            // Only calls with three arguments are taken, and only when group and key both resolve.
            // An unresolved English text becomes empty, and the placeholder test skips it.
            if (args.size() != 3) continue;
            const auto group = LiteralOf(args[0], names), key = LiteralOf(args[1], names);
            if (group && key) asked.push_back({*group, *key, LiteralOf(args[2], names).value_or(QString()), where});
        }
        for (auto it = wrapperHead.globalMatch(text); it.hasNext();) {
            const auto head = it.next();
            QStringList parameters;
            for (const QString& p : head.captured(2).split(QLatin1Char(',')))
                parameters << p.section(QLatin1Char('*'), -1).trimmed();
            const auto call = reader.match(text, head.capturedEnd());
            // The wrapper's body is taken to be the first reading call after its opening brace,
            // and only if that call starts within 400 characters of the brace.
            if (!call.hasMatch() || call.capturedStart() - head.capturedEnd() > 400) continue;
            const QStringList args = Arguments(text, call.capturedEnd());
            if (args.size() != 3) continue;
            std::vector<TPiece> pieces;
            for (const QString& a : args) {
                TPiece piece;
                piece.Fixed = LiteralOf(a, names);
                // A fixed text takes precedence. The parameter form is tried only when the
                // argument is no literal. An unknown parameter name gives index -1.
                if (const auto m = parameterUse.match(a); !piece.Fixed && m.hasMatch()) {
                    piece.Parameter = static_cast<int>(parameters.indexOf(m.captured(1)));
                    piece.Suffix =
                        m.captured(2).isEmpty() ? QString() : LiteralOf(m.captured(2), {}).value_or(QString());
                }
                pieces.push_back(piece);
            }
            // Finds every call of the wrapper by name in the same file. The wrapper's own head
            // also matches, but its parameter declarations are no literals, so it resolves to
            // nothing.
            const QRegularExpression use(QStringLiteral(R"re((?<![\w:.>])%1\()re").arg(head.captured(1)));
            for (auto uses = use.globalMatch(text); uses.hasNext();) {
                const QStringList values = Arguments(text, uses.next().capturedEnd());
                // A call with a different number of arguments from the wrapper's parameters is
                // skipped.
                if (values.size() != parameters.size()) continue;
                std::vector<std::optional<QString>> resolved;
                for (const TPiece& piece : pieces) {
                    if (piece.Fixed)
                        resolved.push_back(piece.Fixed);
                    else if (piece.Parameter >= 0 && piece.Parameter < values.size()) {
                        const auto value = LiteralOf(values[piece.Parameter], {});
                        // The caller's argument must itself be a literal. Bound names are not used
                        // here. The suffix is then added. For example, Text("Edit", "&Edit...")
                        // through GetText("ValueSets", QString::fromLatin1(key) +
                        // QStringLiteral(".Caption"), QString::fromUtf8(english)) gives
                        // (ValueSets, Edit.Caption, &Edit...).
                        resolved.push_back(value ? std::optional<QString>(*value + piece.Suffix) : std::nullopt);
                    } else
                        resolved.push_back(std::nullopt);
                }
                // resolved has three entries, one for each of the call's three arguments.
                if (resolved[0] && resolved[1])
                    asked.push_back({*resolved[0], *resolved[1], resolved[2].value_or(QString()), where});
            }
        }
    }
    return asked;
}

const std::vector<TAsked>& Asked() {
    // The sources are scanned once per process.
    static const std::vector<TAsked> asked = AskedTexts();
    return asked;
}

// The placeholders of a format, in order: what Format and FormatPlural fill. A plural group
// becomes one of its forms, so a form's placeholders count once, however many forms the
// language has.
QStringList Placeholders(const QString& text) {
    // The first pattern matches a plural group "%[form;form...]". The second matches "%[" or a '%'
    // with optional flags, width and precision followed by one conversion letter, such as
    // "%-8.2f".
    static const QRegularExpression group(QStringLiteral(R"re(%\[([^;\]]*)[^\]]*\])re"));
    static const QRegularExpression placeholder(QStringLiteral(R"re(%(?:\[|[-+0-9.:]*[sdfegxunm]))re"));
    QString resolved = text;
    // Each group is cut to "%[" plus its first form, so "%d %[file;files]" becomes "%d %[file" and
    // yields "%d", "%[".
    resolved.replace(group, QStringLiteral("%[\\1"));
    QStringList found;
    for (auto it = placeholder.globalMatch(resolved); it.hasNext();) found << it.next().captured();
    return found;
}

// A value without what is no word of any language: file names and patterns, placeholders and
// the message dialog's emphasis marks.
QString Words(QString value) {
    static const QRegularExpression notWords(QStringLiteral(
        R"re(\*\.\w+|[\w-]+\.(?:json|pdf|csv|pkt|key|prv|xml)\b|%\[[^\]]*\]|%[-+0-9.:]*[a-z]|\\[a-z]+\d*)re"));
    return value.remove(notWords);
}

}  // namespace

TEST(LanguageTables, TheSourcesAreFoundAndRead) {
    // The checks below are only as good as this reading of the sources.
    const auto& asked = Asked();
    // More than 250 texts must be found. A smaller count means the scan missed the sources, and
    // the message shows the root it used.
    ASSERT_GT(asked.size(), 250u) << SourceRoot().toStdString();
    auto has = [&](const char* group, const char* key, const char* english) {
        // All three texts must match exactly. Each probe below covers one route of the scan.
        return std::any_of(asked.begin(), asked.end(), [&](const TAsked& a) {
            return a.Group == QLatin1String(group) && a.Key == QLatin1String(key) &&
                   a.English == QLatin1String(english);
        });
    };
    EXPECT_TRUE(has("TELogon", "UserId.Caption", "&User ID:")) << "direct, through a name bound to the group";
    EXPECT_TRUE(has("ValueSets", "Edit.Caption", "&Edit...")) << "through the file's wrapper";
    EXPECT_TRUE(has("Main", "Positions.Caption", "Positions by Money")) << "a table's text";
}

TEST(LanguageTables, EveryTextTheSourcesAskForHasRussianAndUkrainian) {
    // An empty scan would pass the loop below without checking anything, hence this guard.
    ASSERT_FALSE(Asked().empty()) << SourceRoot().toStdString();
    QStringList missing;
    for (const TAsked& a : Asked())
        for (const auto& [name, table] : {std::pair{"Russian", &Russian()}, std::pair{"Ukrainian", &Ukrainian()}})
            if (ValueIn(*table, a.Group, a.Key).isEmpty())
                missing << QStringLiteral("%1: [%2] %3 (%4) \"%5\"")
                               .arg(QLatin1String(name), a.Group, a.Key, a.File, a.English);
    // Calls repeated in one file would otherwise give identical lines.
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " missing:\n" << missing.join(QLatin1Char('\n')).toStdString();
}

TEST(LanguageTables, TranslationsKeepTheFormatsPlaceholders) {
    ASSERT_FALSE(Asked().empty()) << SourceRoot().toStdString();
    QStringList wrong;
    for (const TAsked& a : Asked()) {
        // Without a literal English text there is nothing to compare with.
        if (a.English.isEmpty()) continue;
        const QStringList english = Placeholders(a.English);
        for (const auto& [name, table] : {std::pair{"Russian", &Russian()}, std::pair{"Ukrainian", &Ukrainian()}}) {
            const QString value = ValueIn(*table, a.Group, a.Key);
            // The comparison covers count and order. A translation that swaps "%s … %d" into "%d …
            // %s", or drops one placeholder, is reported. Missing translations are left to the
            // previous test.
            if (!value.isEmpty() && Placeholders(value) != english)
                wrong << QStringLiteral("%1: [%2] %3 \"%4\" for \"%5\"")
                             .arg(QLatin1String(name), a.Group, a.Key, value, a.English);
        }
    }
    wrong.removeDuplicates();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

TEST(LanguageTables, BothLanguagesHoldTheSameKeysEachInItsOwnLetters) {
    QStringList problems;
    // The comma expression builds both tables, so Repeated() is filled before it is read.
    Russian(), Ukrainian();
    for (const QString& repeated : Repeated()) problems << repeated + QStringLiteral(": held twice");
    for (const auto& [mine, other, language] :
         {std::tuple{&Russian(), &Ukrainian(), 1}, std::tuple{&Ukrainian(), &Russian(), 2}}) {
        for (const auto& [id, entry] : *mine) {
            const QString where =
                QStringLiteral("%1 [%2] %3").arg(TLanguages::NameOf(language), entry.Group, entry.Key);
            // Entries are matched by their lower-case group and key, so a difference only in case
            // passes.
            if (!other->count(id)) problems << where + QStringLiteral(": no entry in the other language");
            if (entry.Value.trimmed().isEmpty()) problems << where + QStringLiteral(": empty");
            // Words first removes file names, patterns and placeholders, so those are not judged
            // by their letters.
            if (const QString foreign = ForeignPart(Words(entry.Value), language); !foreign.isEmpty())
                problems << where + QStringLiteral(": \"") + foreign + QStringLiteral("\" in \"") + entry.Value + '"';
            // "&&" stands for a literal ampersand and adds two to the '&' count. So "Save &&
            // &Close" counts 3 − 2 = 1 mnemonic and passes.
            if (entry.Value.count(QLatin1Char('&')) - 2 * entry.Value.count(QLatin1String("&&")) > 1)
                problems << where + QStringLiteral(": more than one mnemonic");
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(LanguageTables, EveryActionHasItsCaptionInBothLanguages) {
    QStringList missing;
    for (const TActionEntry& entry : ActionCatalogue())
        for (const auto& [name, table] : {std::pair{"Russian", &Russian()}, std::pair{"Ukrainian", &Ukrainian()}})
            if (ValueIn(*table, QStringLiteral("Main"), QLatin1String(entry.Name) + QStringLiteral(".Caption"))
                    .isEmpty())
                missing << QLatin1String(name) + QStringLiteral(": ") + QLatin1String(entry.Name);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

// Built in Russian or Ukrainian, the main window's menus, their items and the toolbars read in
// that language, and no two items of one menu share a mnemonic.
TEST_F(TTablesTest, MainWindowBuiltInALanguageReadsInIt) {
    for (const int language : {1, 2}) {
        SCOPED_TRACE(TLanguages::NameOf(language).toStdString());
        // The language is selected before the window is constructed, so the window is built in it.
        Translator->SelectLanguage(TLanguages::NameOf(language));
        TfrmMain window;
        // This list grows inside the loop as submenus are added, so it is walked by index, not by
        // iterator. Submenus are checked after their parents.
        std::vector<QMenu*> menus;
        for (QAction* a : window.menuBar()->actions())
            if (a->menu()) menus.push_back(a->menu());
        // The menu bar's own titles must not share a mnemonic either.
        EXPECT_TRUE(SharedMnemonics(window.menuBar()->actions()).isEmpty())
            << SharedMnemonics(window.menuBar()->actions()).join(QLatin1Char('\n')).toStdString();
        for (size_t i = 0; i < menus.size(); ++i) {
            // The pointer is copied out because push_back may reallocate the vector.
            QMenu* menu = menus[i];
            EXPECT_EQ(ForeignPart(menu->title(), language), QString()) << menu->title().toStdString();
            for (QAction* a : menu->actions()) {
                // The sheets' names under "Move to Sheet" are the user's.
                if (a->menu() && a->objectName() != QLatin1String("MoveToSheet")) menus.push_back(a->menu());
                if (a->isSeparator()) continue;
                EXPECT_EQ(ForeignPart(a->text(), language), QString())
                    << menu->objectName().toStdString() << ": " << a->text().toStdString();
            }
            const QStringList shared = SharedMnemonics(menu->actions());
            EXPECT_TRUE(shared.isEmpty()) << menu->title().toStdString() << ": " << shared.join(", ").toStdString();
        }
        for (QToolBar* bar : window.findChildren<QToolBar*>()) {
            EXPECT_EQ(ForeignPart(bar->windowTitle(), language), QString()) << bar->objectName().toStdString();
            for (QAction* a : bar->actions()) {
                if (a->isSeparator()) continue;
                EXPECT_EQ(ForeignPart(a->text(), language), QString())
                    << bar->objectName().toStdString() << ": " << a->text().toStdString();
            }
        }
    }
    // Switches back to English so the fixture's later tests do not run in the last language.
    Translator->SelectLanguage(QStringLiteral("English"));
}

// Qt's own menus take their texts from the same tables: an edit field's menu reads in the language.
TEST(LanguageTables, QtsOwnEditMenuReadsInTheLanguage) {
    // This test has no fixture, so it creates the translator itself and frees it at the end.
    Translator = ObjectFactory().CreateObject<TTranslator>().release();
    for (const int language : {1, 2}) {
        Translator->Languages().SetIndex(language);
        QLineEdit edit(QStringLiteral("1"));
        // createStandardContextMenu hands the menu to the caller, and the unique_ptr deletes it on
        // each pass.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            EXPECT_EQ(ForeignPart(a->text(), language), QString())
                << TLanguages::NameOf(language).toStdString() << ": " << a->text().toStdString();
        }
        EXPECT_TRUE(SharedMnemonics(menu->actions()).isEmpty());
    }
    FreeAndNil(Translator);
}

// Qt's own dialogs (the file dialog the packet and the desktop are loaded with) read in the
// language too: their texts come from Qt's translations, which the setup installs.
TEST(LanguageTables, QtsOwnFileDialogReadsInTheLanguage) {
    Translator = ObjectFactory().CreateObject<TTranslator>().release();
    for (const int language : {1, 2}) {
        Translator->Languages().SetIndex(language);
        // The dialog opens in the temp folder.
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        // Only Qt's own dialog is made of widgets that findChildren can reach.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        for (const QAbstractButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
        texts.removeAll(QString());
        // At least four non-empty texts are required, so a dialog yielding few widgets cannot pass
        // unchecked.
        ASSERT_GE(texts.size(), 4);
        // The kind of a folder in its list.
        texts << QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath()));
        for (const QString& text : texts)
            EXPECT_EQ(ForeignPart(QString(text).remove(QLatin1Char('&')), language), QString())
                << TLanguages::NameOf(language).toStdString() << ": " << text.toStdString();
    }
    FreeAndNil(Translator);
}
