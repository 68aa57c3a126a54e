#pragma once

// Interface languages and the loaded table of translated texts.

#include "core/collection.h"
#include "core/dobject.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QTranslator;
class TTableTranslator;
class TTranslator;

class TLanguages {
public:
    explicit TLanguages(TTranslator* translator) : translator_(translator) {}
    int Index() const { return index_; }
    // Stores a new index and makes the translator reload.
    void SetIndex(int index);
    QString Name() const { return NameOf(index_); }
    QString Code() const { return CodeOf(index_); }
    static QString NameOf(int index);
    static QString CodeOf(int index);
    // The language's name in the language itself, as a language chooser shows it.
    static QString OwnNameOf(int index);
    // 1 for "Russian", 2 for "Ukrainian" (any case), 0 for anything else.
    static int IndexOf(const QString& name);
    bool Translated() const { return index_ != 0; }
    static void FillNames(QStringList& names);

private:
    TTranslator* translator_;
    int index_ = 0;
};

class TConstant : public TDCollectionItem {
public:
    QString Name() const override { return name_; }
    void SetName(const QString& value) override {
        name_ = value;
        KeyChanged();
    }
    QString Value;

private:
    QString name_;
};

class TConstantGroup : public TDTypedCollection<TConstant> {
public:
    TConstantGroup() { SetSortMode(smName); }
};

// Groups by name, compared ignoring case.
class TConstants {
public:
    // Raises when the group exists.
    TConstantGroup* Add(const QString& name);
    TConstantGroup* Find(const QString& name) const;
    void Clear() { groups_.clear(); }
    int Count() const { return static_cast<int>(groups_.size()); }

private:
    std::map<QString, std::unique_ptr<TConstantGroup>> groups_;  // key: upper-case name
};

class TTranslator : public TDObject {
public:
    TTranslator();
    ~TTranslator() override;
    bool ActionExecute(TDAction* action) override;

    TLanguages& Languages() { return languages_; }
    const TLanguages& Languages() const { return languages_; }
    TConstants& Constants() { return constants_; }

    // The translation, or empty when the group or key is missing.
    QString Translate(const QString& group, const QString& key) const;
    // Reloads the tables of the current language and publishes TOnSelectLanguage; every open
    // window then gets Qt's language-change event and sets its texts again.
    void ChangeLanguage();
    // Switches to a language by its name (any case; an unknown name means English) and logs
    // the change. Raises when a table of the language can not be read.
    void SelectLanguage(const QString& name);
    // Merges one INI text into the groups (later lines and later tables win).
    void MergeTable(const QString& text);
    // A text "[one;few;many]" resolved for a number.
    static QString Plural(const QString& forms, qint64 n);

private:
    // Qt asks the tables through this while a translation is active.
    void Serve(bool on);

    TLanguages languages_;
    TConstants constants_;
    std::unique_ptr<TTableTranslator> served_;
    std::unique_ptr<QTranslator> qt_;
    bool serving_ = false;
};

extern TTranslator* Translator;

// Where the translator finds the language of the loaded connection profile.
class IProfileLanguage {
public:
    virtual ~IProfileLanguage() = default;
    virtual QString LanguageName() const = 0;
};
extern IProfileLanguage* ProfileLanguage;

// The translation of a key, or the built-in text when no translation is active
// or the table has none (uses the global translator).
QString GetText(const QString& group, const QString& key, const QString& defaultText);

// Base of the string-constant classes: each fetches its texts once, in Load.
class TBaseStrConsts {
public:
    explicit TBaseStrConsts(TTranslator* translator) : translator_(translator) {}
    virtual ~TBaseStrConsts() = default;
    virtual void Load() {}
    QString GetText(const QString& group, const QString& key, const QString& defaultText) const;

protected:
    TTranslator* translator_;
};

// Creates a string-constant class with the global translator and loads it.
template <class T>
std::unique_ptr<T> CreateStrConsts() {
    auto consts = std::make_unique<T>(Translator);
    consts->Load();
    return consts;
}

// The plural form of a number among one, two or three forms.
QString PluralForm(qint64 n, const QStringList& forms);
// Resolves "%[a;b;c]" groups (the first with countB, a second with countA), then formats.
QString FormatPlural(const QString& format, const QVariantList& args, qint64 countA, qint64 countB);
