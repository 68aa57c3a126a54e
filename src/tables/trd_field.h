#pragma once

// The columns of a trade table: what each shows, where its value comes from,
// how it is joined, formatted and filtered.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct TMDFieldItem;
class TTrdTable;
class TTrdField;

// Option bits of a column; the numbers are the positions in the stored set.
enum TTrdFieldOption : int {
    foHideZero = 0,
    foVisible = 1,
    foFixed = 2,
    foNoText = 3,
    foOwnerDraw = 4,
    foSideColour = 5,
    foOrderStatus = 6,
    foValueFilter = 7,
    foTypedFilter = 8,
    foSecCode = 9,
    foBoard = 10,
    foUser = 11,
    foTradeDate = 12,
    foBuySide = 13,
    foSellSide = 14,
    foBlankZero = 15,
    foNoSort = 16,
    foFocused = 17,
    foNoSetup = 18,
};

using TTrdFieldOptions = uint32_t;
constexpr TTrdFieldOptions Opt(TTrdFieldOption o) { return TTrdFieldOptions(1) << o; }
template <class... O>
constexpr TTrdFieldOptions Opts(O... o) {
    return (Opt(o) | ...);
}

// Kinds of a column filter.
enum TTrdFilterKind : int { fkValues = 0, fkNumber = 1, fkDate = 2, fkTime = 3, fkString = 4 };

// Operators of a typed condition, by their stored codes.
enum TTrdFilterOperator : int {
    opEQ = 0,
    opNE = 1,
    opGT = 2,
    opGE = 3,
    opLT = 4,
    opLE = 5,
    opCS = 6,   // contains
    opEN = 7,   // is empty
    opNN = 8,   // is not empty
    opEE = 9,   // equal or empty
    opBW = 10,  // between
};
// "OperatorEQ" ... "OperatorBW"; empty for an unknown code.
QString FilterOperatorName(int op);

class TTrdFieldFilter {
public:
    explicit TTrdFieldFilter(TTrdField* field) : field_(field) {}
    TTrdField* Field() const { return field_; }

    // One of the three is in force: setting one clears the other two.
    const QString& LookupName() const { return lookupName_; }
    const QString& EnumName() const { return enumName_; }
    int Kind() const { return kind_; }
    void SetLookupName(const QString& name);
    void SetEnumName(const QString& name);
    void SetKind(int kind);

    // The chosen values, or for a typed condition one entry "op|v1|v2".
    QStringList Values;
    bool Active() const;
    // The values joined by ",", each in the quote character when one is given.
    QString ValuesText(QChar quote = QChar()) const;
    void SetValuesText(QChar quote, const QString& text);

private:
    TTrdField* field_;
    QString lookupName_, enumName_;
    int kind_ = fkValues;
};

class TTrdField {
public:
    explicit TTrdField(TTrdTable* table);
    ~TTrdField();

    TTrdTable* Table() const { return table_; }
    const TMDFieldItem* MetaField = nullptr;
    QString Name;
    QString LatinField;
    QString RawAlias;
    QString Caption;
    QString CaptionSuffix;
    QString Hint;
    QString SourceField;
    QString HintField;
    QString SqlExpr;
    QString TypeName;
    int Size = 0;
    int Decimals = 0;
    int Alignment = 0;  // 0 left, 1 right, 2 centre
    QString EnumType;
    QString LookupTable;
    QString LookupKey;
    QString LookupName;
    int Width = 50;
    // The width the table declared; Width differs from it once the user sized the column.
    int DeclaredWidth = 50;
    // A number that names something (see IsIdentifierNumber): shown without a thousands separator.
    bool Identifier = false;

    TTrdFieldOptions Options() const { return options_; }
    bool Has(TTrdFieldOption o) const { return (options_ & Opt(o)) != 0; }
    TTrdFieldFilter* Filter() const { return filter_.get(); }
    bool IsNumeric() const;
    // The caption with its suffix, as the column title reads.
    QString Title() const { return Caption + CaptionSuffix; }

    // Setters for chained declarations.
    TTrdField* Include(TTrdFieldOptions options);
    TTrdField* Exclude(TTrdFieldOptions options);
    TTrdField* SetCaption(const QString& text);
    TTrdField* SetHint(const QString& text);
    TTrdField* SetLatinField(const QString& name);
    TTrdField* SetRawAlias(const QString& name);
    TTrdField* SetCaptionSuffix(const QString& text);
    TTrdField* SetSqlExpr(const QString& expr);
    TTrdField* SetTypeName(const QString& type);
    TTrdField* SetSize(int size);
    TTrdField* SetDecimals(int decimals);
    TTrdField* SetAlignment(int alignment);
    TTrdField* SetFilterLookup(const QString& name);
    TTrdField* SetFilterKind(int kind);
    TTrdField* SetWidth(int width);

private:
    TTrdTable* table_;
    TTrdFieldOptions options_ = Opt(foVisible);
    std::unique_ptr<TTrdFieldFilter> filter_;
};

class TTrdFields {
public:
    explicit TTrdFields(TTrdTable* table) : table_(table) {}
    TTrdTable* Table() const { return table_; }

    TTrdField* Add(const QString& name, int width, const QString& sourceName = QString());
    TTrdField* AddEnum(const QString& name, int width, const QString& enumName);
    // An empty key joins on the column's own source name.
    TTrdField* AddLookup(const QString& name, int width, const QString& sourceName, const QString& key,
                         const QString& nameColumn, const QString& lookupTable);
    TTrdField* AddPrice(const QString& name, int width, const QString& sourceName = QString());

    void BeginUpdate();
    void EndUpdate();
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TTrdField* Field(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const TTrdField* field) const;
    // Moves a field to another place, as the user moves its column (indexes out of range do nothing).
    void Move(int from, int to);
    TTrdField* FieldByName(const QString& name) const;
    bool HasActiveFilter() const;
    TTrdField* FirstFocused() const;
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    TTrdTable* table_;
    std::vector<std::unique_ptr<TTrdField>> items_;
    QHash<QString, TTrdField*> index_;
    int enumNumber_ = 0;
};
