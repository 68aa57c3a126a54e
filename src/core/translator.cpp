/*
 * Holds the active interface language, loads its tables into case-insensitive groups of constants,
 * and serves them to Qt and to GetText. Setting the index through TLanguages::SetIndex calls
 * ChangeLanguage. That removes the Qt translators, clears and re-merges the tables, publishes
 * TOnSelectLanguage and installs the translators again. Profile actions set the language on load
 * and on apply. PluralForm and FormatPlural pick one of one, two or three forms from the last
 * digits of a number.
 */
#include "core/translator.h"

#include "core/events.h"
#include "core/exception.h"
#include "core/format.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/table_translator.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

TTranslator* Translator = nullptr;
IProfileLanguage* ProfileLanguage = nullptr;

namespace {

// Values are cut to this length before unescaping. An escape split at the cut leaves a lone final
// backslash, which Unescape copies as it is.
constexpr int kMaxValueLength = 1024;

// Turns \_ into a space and \r, \n into CR, LF. Any other backslash, and a final one, is copied
// unchanged: "a\_b" becomes "a b", while "\t" stays "\t".
QString Unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar c = value[i + 1];
            if (c == QLatin1Char('_')) {
                out += QLatin1Char(' ');
                ++i;
                continue;
            }
            if (c == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (c == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

}  // namespace

// ---- TLanguages ----

void TLanguages::SetIndex(int index) {
    // Indexes outside 0..2, and the current index, change nothing and cause no reload.
    if (index < 0 || index > 2 || index == index_) return;
    index_ = index;
    // The index is stored before the reload, so a table that fails to load still leaves the new
    // language selected.
    if (translator_) translator_->ChangeLanguage();
}

QString TLanguages::NameOf(int index) {
    switch (index) {
    case 1: return QStringLiteral("Russian");
    case 2: return QStringLiteral("Ukrainian");
    default: return QStringLiteral("English");
    }
}

QString TLanguages::CodeOf(int index) {
    switch (index) {
    case 1: return QStringLiteral("RU");
    case 2: return QStringLiteral("UA");
    default: return QStringLiteral("EN");
    }
}

QString TLanguages::OwnNameOf(int index) {
    switch (index) {
    case 1: return QStringLiteral("Русский");
    case 2: return QStringLiteral("Українська");
    default: return QStringLiteral("English");
    }
}

int TLanguages::IndexOf(const QString& name) {
    if (name.compare(QLatin1String("Russian"), Qt::CaseInsensitive) == 0) return 1;
    if (name.compare(QLatin1String("Ukrainian"), Qt::CaseInsensitive) == 0) return 2;
    return 0;
}

void TLanguages::FillNames(QStringList& names) {
    names.clear();
    // The list is filled in index order, so a position in it equals the language index.
    for (int i = 0; i < 3; ++i) names << NameOf(i);
}

// ---- TConstants ----

TConstantGroup* TConstants::Add(const QString& name) {
    // Keys are upper-cased, so "Consts" and "CONSTS" name the same group, as Find also assumes.
    const QString key = name.toUpper();
    if (groups_.count(key)) {
        throw Exception(
            Format(QStringLiteral("Can not add constant group \"%s\". This group already exists."), {name}));
    }
    // The map owns the group. The returned pointer stays valid until Clear.
    auto group = ObjectFactory().CreateObject<TConstantGroup>();
    TConstantGroup* raw = group.get();
    groups_.emplace(key, std::move(group));
    return raw;
}

TConstantGroup* TConstants::Find(const QString& name) const {
    auto it = groups_.find(name.toUpper());
    return it == groups_.end() ? nullptr : it->second.get();
}

// ---- TTranslator ----

TTranslator::TTranslator() : languages_(this), served_(std::make_unique<TTableTranslator>(*this)) {
    AddAction<TOnLoadProfile>();
    AddAction<TOnApplyProfile>();
}

TTranslator::~TTranslator() { Serve(false); }

void TTranslator::Serve(bool on) {
    QCoreApplication* app = QCoreApplication::instance();
    // Nothing happens without an application, or when the translators are already in the requested
    // state.
    if (!app || on == serving_) return;
    // Installing and removing send the application the language-change event, which reaches
    // every window; Qt holds its lock meanwhile, so no thread reads the tables while they change.
    serving_ = on;
    if (on) {
        // Qt's own texts (the file dialog, the standard buttons) from Qt's translations, when they
        // are installed; the tables, installed after them, are asked first.
        static const char* const kQtFiles[] = {nullptr, "qtbase_ru", "qtbase_uk"};
        const int index = languages_.Index();
        qt_ = std::make_unique<QTranslator>();
        if (index > 0 && index < 3 &&
            qt_->load(QString::fromLatin1(kQtFiles[index]), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt_.get());
        else
            qt_.reset();
        // Installed last, so Qt asks it first. An empty answer falls through to Qt's own file.
        QCoreApplication::installTranslator(served_.get());
    } else {
        QCoreApplication::removeTranslator(served_.get());
        if (qt_) QCoreApplication::removeTranslator(qt_.get());
        qt_.reset();
    }
}

QString TTranslator::Translate(const QString& group, const QString& key) const {
    TConstantGroup* g = constants_.Find(group);
    if (!g) return QString();
    TDCollectionItem* item = g->FindByName(key);
    return item ? static_cast<TConstant*>(item)->Value : QString();
}

// Reads INI text: "[Group]" opens a group, and each line is "key=value" or a bare "key" with an
// empty value. Lines starting with '#' or ';' are comments. Example: "[Consts]" then "TextCut =
// \_x" stores " x" under TextCut.
void TTranslator::MergeTable(const QString& text) {
    TConstantGroup* group = nullptr;
    // Every BeginUpdate is matched here, on each new header and once after the last line.
    auto closeGroup = [&group] {
        if (group) group->EndUpdate();  // sorts its items
        group = nullptr;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            closeGroup();
            const int end = line.indexOf(QLatin1Char(']'));
            // A header without ']' still closes the previous group. Lines up to the next valid
            // header are then skipped, because group is null.
            if (end < 0) continue;
            const QString name = line.mid(1, end - 1).trimmed();
            if (name.isEmpty()) continue;
            group = constants_.Find(name);
            // An existing group is reused, so a later table adds to it or overrides its keys.
            if (!group) group = constants_.Add(name);
            group->BeginUpdate();
            continue;
        }
        // Lines before any valid header are ignored.
        if (!group) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        // The value is trimmed before unescaping, so \_ is the only way to keep a leading or
        // trailing space.
        const QString value = eq < 0 ? QString() : Unescape(line.mid(eq + 1).trimmed().left(kMaxValueLength));
        if (key.isEmpty()) continue;
        // Linear scan while the group is in an update: later lines win.
        TConstant* existing = nullptr;
        for (int i = 0; i < group->Count(); ++i) {
            if (group->At(i)->Name().compare(key, Qt::CaseInsensitive) == 0) {
                existing = group->At(i);
                break;
            }
        }
        if (existing) {
            existing->Value = value;
        } else {
            TConstant* c = group->AddItem();
            c->SetName(key);
            c->Value = value;
        }
    }
    closeGroup();
}

void TTranslator::ChangeLanguage() {
    // The translators are removed first, so no thread reads the tables while they are cleared. For
    // English nothing is loaded and they stay removed.
    Serve(false);
    try {
        constants_.Clear();
        if (languages_.Translated()) {
            const QString language = languages_.Name().toUpper();
            for (int part = 0; part < 3; ++part) {
                // Parts are read as ":/languages/0_RUSSIAN" to "2_RUSSIAN" and merged in order, so
                // later parts override earlier ones.
                const QString name = QStringLiteral("%1_%2").arg(part).arg(language);
                QFile file(QStringLiteral(":/languages/") + name);
                if (!file.open(QIODevice::ReadOnly)) {
                    // An unreadable part stops the remaining parts from loading.
                    throw Exception(Format(QStringLiteral("Can not read the language table %s."), {name}));
                }
                MergeTable(QString::fromUtf8(file.readAll()));
            }
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Translator.ChangeLanguage"), e);
        Serve(languages_.Translated());  // what was merged stays in use
        throw;
    }
    // The event is published before the translators go back in, and only when Mediators() returns
    // non-null.
    if (Mediators()) Publish<TOnSelectLanguage>();
    Serve(languages_.Translated());
}

void TTranslator::SelectLanguage(const QString& name) {
    // An unknown name selects English. The log line is written even when the language did not
    // change.
    languages_.SetIndex(TLanguages::IndexOf(name.trimmed()));
    LogFmt(QStringLiteral("Application language was chaged to %s."), {languages_.Name()}, LogSourceAuto, llInfo);
}

QString TTranslator::Plural(const QString& forms, qint64 n) {
    if (forms.size() < 2) return QString();
    // The first and last characters are dropped as brackets without checking them. Example:
    // "[file;files]" with n = 3 gives "files".
    return PluralForm(n, forms.mid(1, forms.size() - 2).split(QLatin1Char(';')));
}

bool TTranslator::ActionExecute(TDAction* action) {
    if (!action) return false;
    try {
        if (As<TOnLoadProfile>(action)) {
            const QString name = ProfileLanguage ? ProfileLanguage->LanguageName().trimmed() : QString();
            // An empty profile language returns false and leaves the current language as it is.
            if (name.isEmpty()) return false;
            // The profile's language is set without the log line that SelectLanguage writes.
            languages_.SetIndex(TLanguages::IndexOf(name));
            return true;
        }
        if (auto* apply = As<TOnApplyProfile>(action)) {
            if (apply->Language.trimmed().isEmpty()) return false;
            SelectLanguage(apply->Language);
            return true;
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Translator.ActionExecute"), e);
        ShowError(ExceptionMessage(e));
    }
    return false;
}

// ---- texts ----

QString GetText(const QString& group, const QString& key, const QString& defaultText) {
    TTranslator* t = Translator;
    // With English active, the built-in text is returned without a lookup. An empty translation
    // also falls back to it.
    if (!t || !t->Languages().Translated()) return defaultText;
    const QString value = t->Translate(group, key);
    return value.isEmpty() ? defaultText : value;
}

QString TBaseStrConsts::GetText(const QString& group, const QString& key, const QString& defaultText) const {
    // Same rule as the global GetText, but it uses the translator given at construction.
    if (!translator_ || !translator_->Languages().Translated()) return defaultText;
    const QString value = translator_->Translate(group, key);
    return value.isEmpty() ? defaultText : value;
}

// ---- plurals ----

QString PluralForm(qint64 n, const QStringList& forms) {
    // Examples: n = 21 gives forms[0] (21 % 10 = 1, 21 % 100 ≠ 11), and n = -3 gives forms[1]. n =
    // 12 falls past both tests to the last form. With two forms, "many" uses forms[1]. Zero forms,
    // or four or more, give an empty text.
    if (forms.size() == 1) return forms[0];
    if (forms.size() != 2 && forms.size() != 3) return QString();
    const qint64 m10 = std::llabs(n) % 10, m100 = std::llabs(n) % 100;
    if (m10 == 1 && m100 != 11) return forms[0];
    if (m10 >= 2 && m10 <= 4 && !(m100 >= 12 && m100 <= 14)) return forms[1];
    return forms.size() == 3 ? forms[2] : forms[1];
}

namespace {

// Replaces the first "%[...]" group of the text; false when there is none.
bool ResolveFirstGroup(QString& text, qint64 n) {
    const int start = text.indexOf(QLatin1String("%["));
    if (start < 0) return false;
    const int end = text.indexOf(QLatin1Char(']'), start + 2);
    // A "%[" without a later ']' leaves the text unchanged and stops resolution.
    if (end < 0) return false;
    const QStringList forms = text.mid(start + 2, end - start - 2).split(QLatin1Char(';'));
    text.replace(start, end - start + 1, PluralForm(n, forms));
    return true;
}

}  // namespace

QString FormatPlural(const QString& format, const QVariantList& args, qint64 countA, qint64 countB) {
    QString text = format;
    // countA is used only when a first group existed. Example: "%[a;b] in %[c;d]" with countA 1
    // and countB 5 gives "b in c".
    if (ResolveFirstGroup(text, countB)) ResolveFirstGroup(text, countA);
    return Format(text, args);
}
