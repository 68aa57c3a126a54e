#pragma once

// Lookups over the local cache: their rows come from one SELECT run on the cache
// reader's thread, every value in it bound as a parameter.

#include "data/lookup.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDBLookup : public TLookup {
public:
    TDBLookup() = default;
    ~TDBLookup() override = default;

    void Open() override;
    void AfterAssignInit() override {}
    bool Locate(const QString& fieldName, const QString& value) override;
    virtual QString OrderByClause();
    // The cache table's SQL name; empty when the table is not in the cache.
    virtual QString ResolveTable() const;

    // The statement as given; opened with the column order unless it orders itself.
    void SetSQL(const QString& sql);
    QString SQL() const { return sql_; }
    // The statement of the last opening, as run.
    QString OpenedSQL() const { return openedSql_; }
    // The SELECT of the definition's columns from the cache table.
    QString BuildSQL() const;
    // A condition on the rows, with its values bound by SetParam.
    void SetCondition(const QString& condition) { condition_ = condition; }
    bool IsOpen() const { return open_; }

protected:
    QString WithOrder(const QString& sql);
    void Read(const QString& sql);

    QString sql_;
    QString condition_;
    QString openedSql_;
    bool open_ = false;
};

// Multiple choice: the distinct values of the filter column, each checked or not.
class TDBFilter : public TDBLookup {
public:
    TDBFilter() = default;

    void AfterAssign(const TLookupItem& item) override;
    void AfterAssignInit() override;
    void Open() override;
    QString OrderByClause() override;
    virtual void ApplySelection();
    virtual void FillValues();

    void SetSelection(const QStringList& lines);
    QStringList SelectedText() const;
    bool IsChecked(const QString& value) const;
    void Check(const QString& value, bool state);
    int CheckedCount() const;
    // 0 none checked, 1 all, 2 some.
    int CheckState() const;
    void CheckAll(int state);
    QStringList Values() const;
    TColumnItem* FilterCol() const;

protected:
    struct TValue {
        QString Value;
        bool Checked = false;
    };
    TValue* FindValue(const QString& value) const;
    void AddValue(const QString& value);
    int filterIndex_ = -1;
    std::vector<TValue> values_;
    // The checked values, bound in turn to the IN list that brings them first.
    QStringList pending_;
};

// Multiple choice over one enumeration's values in the interface language.
class TDBFilterEnum : public TDBFilter {
public:
    static constexpr bool UsesEnumDefinition = true;
    TDBFilterEnum();
    QString ResolveTable() const override;
    void FillValues() override;
    void ApplySelection() override { pending_.clear(); }
};

// The security finder: codes and ISINs containing the typed text.
class TDBFinder : public TDBLookup {
public:
    QString Caption() const override;
    // Case ignored; "%", "_" and the escape character in the text are taken literally.
    void SetSearchText(const QString& text);
};

// A LIKE pattern (escape "\") finding the text anywhere, its pattern characters taken literally.
QString LikeContainsPattern(const QString& text);
// Whether the look-ups show the Latin names the server gives beside the national ones.
bool LookupsInEnglish();
