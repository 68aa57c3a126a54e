/*
 * Builds the column list of a trade table. TTrdFields owns the fields in display order with a name
 * index to them; Add fills a field from the table's metadata when its source field is found, and
 * chained setters then adjust options, type, alignment and filter. A field holds a filter only
 * while the value or typed filter option is set, and a typed filter takes its kind from the
 * field's type. BeginUpdate and EndUpdate bracket a redeclaration, and Include also records role
 * columns such as the security or board field on the owning table.
 */
#include "tables/trd_field.h"

#include "core/format.h"
#include "meta/metadata_classes.h"
#include "tables/trd_table.h"

QString FilterOperatorName(int op) {
    // Indexed by operator code, so the order follows TTrdFilterOperator; e.g. 9 gives
    // "OperatorEE", while -1 or 11 give an empty string.
    static const char* names[] = {"OperatorEQ", "OperatorNE", "OperatorGT", "OperatorGE", "OperatorLT", "OperatorLE",
                                  "OperatorCS", "OperatorEN", "OperatorNN", "OperatorEE", "OperatorBW"};
    return op >= 0 && op <= opBW ? QString::fromLatin1(names[op]) : QString();
}

void TTrdFieldFilter::SetLookupName(const QString& name) {
    lookupName_ = name;
    enumName_.clear();
    kind_ = fkValues;
}

void TTrdFieldFilter::SetEnumName(const QString& name) {
    enumName_ = name;
    lookupName_.clear();
    kind_ = fkValues;
}

void TTrdFieldFilter::SetKind(int kind) {
    kind_ = kind;
    lookupName_.clear();
    enumName_.clear();
}

bool TTrdFieldFilter::Active() const {
    // Inactive while there are no values, and also once neither filter option is set on the field.
    return (field_->Has(foValueFilter) || field_->Has(foTypedFilter)) && !Values.isEmpty();
}

QString TTrdFieldFilter::ValuesText(QChar quote) const {
    QStringList out;
    // Example: values A and B with quote ' give 'A','B'; with no quote, A,B.
    for (const QString& v : Values) out << (quote.isNull() ? v : quote + v + quote);
    return out.join(QLatin1Char(','));
}

void TTrdFieldFilter::SetValuesText(QChar quote, const QString& text) {
    Values.clear();
    for (QString v : text.split(QLatin1Char(','))) {
        // Empty pieces are skipped, so empty text gives no values and "'A',,'B'" gives A and B.
        if (v.isEmpty()) continue;
        if (!quote.isNull()) {
            // At most one quote is stripped from each end of a piece; a piece without them is kept
            // as it is.
            if (v.startsWith(quote)) v.remove(0, 1);
            if (v.endsWith(quote)) v.chop(1);
        }
        Values << v;
    }
}

TTrdField::TTrdField(TTrdTable* table) : table_(table) {}
TTrdField::~TTrdField() = default;

bool TTrdField::IsNumeric() const {
    return TypeName == QLatin1String("INTEGER") || TypeName == QLatin1String("FLOAT") ||
           TypeName == QLatin1String("FIXED") || TypeName == QLatin1String("PRICE");
}

TTrdField* TTrdField::Include(TTrdFieldOptions options) {
    options_ |= options;
    // The filter is made once; including the value option leaves an existing filter's kind and
    // values alone.
    if ((options & Opt(foValueFilter)) && !filter_) filter_ = std::make_unique<TTrdFieldFilter>(this);
    if (options & Opt(foTypedFilter)) {
        if (!filter_) filter_ = std::make_unique<TTrdFieldFilter>(this);
        // The kind follows TypeName at the time of this call: CHAR or STRING give a string filter,
        // DATE and TIME their own kinds, and any other type, an empty one included, a number
        // filter. Setting the kind clears any lookup or enum name.
        if (TypeName == QLatin1String("CHAR") || TypeName == QLatin1String("STRING"))
            filter_->SetKind(fkString);
        else if (TypeName == QLatin1String("DATE"))
            filter_->SetKind(fkDate);
        else if (TypeName == QLatin1String("TIME"))
            filter_->SetKind(fkTime);
        else
            filter_->SetKind(fkNumber);
    }
    // Each role option records this field's name on the table; when several fields carry the same
    // role, the last one included wins.
    if (table_) {
        if (options & Opt(foSecCode)) table_->SecField = Name;
        if (options & Opt(foBoard)) table_->BoardField = Name;
        if (options & Opt(foUser)) table_->UserField = Name;
        if (options & Opt(foTradeDate)) table_->DateField = Name;
        if (options & Opt(foSideColour)) table_->SideField = Name;
        if (options & Opt(foOrderStatus)) table_->StatusField = Name;
    }
    return this;
}

TTrdField* TTrdField::Exclude(TTrdFieldOptions options) {
    options_ &= ~options;
    // The filter is dropped only when a filter option is being excluded and neither remains, so
    // removing the typed option while the value option stays keeps the filter with its kind and
    // values.
    if ((options & (Opt(foValueFilter) | Opt(foTypedFilter))) && !Has(foValueFilter) && !Has(foTypedFilter))
        filter_.reset();
    return this;
}

TTrdField* TTrdField::SetCaption(const QString& text) {
    Caption = text;
    return this;
}

TTrdField* TTrdField::SetHint(const QString& text) {
    Hint = text;
    return this;
}

TTrdField* TTrdField::SetLatinField(const QString& name) {
    LatinField = name.trimmed().toUpper();
    return this;
}

TTrdField* TTrdField::SetRawAlias(const QString& name) {
    RawAlias = name.trimmed().toUpper();
    return this;
}

TTrdField* TTrdField::SetCaptionSuffix(const QString& text) {
    CaptionSuffix = text;
    return this;
}

TTrdField* TTrdField::SetSqlExpr(const QString& expr) {
    SqlExpr = expr;
    // A column computed from an expression loses its typed filter, and with it the whole filter
    // unless the value option is set.
    if (!expr.isEmpty()) Exclude(Opt(foTypedFilter));
    return this;
}

TTrdField* TTrdField::SetTypeName(const QString& type) {
    const QString t = type.trimmed().toUpper();
    // An empty or unchanged type returns early, so setting the same type again leaves an alignment
    // chosen later untouched.
    if (t.isEmpty() || t == TypeName) return this;
    TypeName = t;
    // Numeric types are owner-drawn and aligned right, dates and times centred; other types keep
    // their earlier options and alignment. The filter's kind is not changed here.
    if (IsNumeric()) {
        options_ |= Opt(foOwnerDraw);
        Alignment = 1;
    } else if (t == QLatin1String("DATE") || t == QLatin1String("TIME")) {
        options_ |= Opt(foOwnerDraw);
        Alignment = 2;
    }
    return this;
}

TTrdField* TTrdField::SetSize(int size) {
    Size = size;
    return this;
}

TTrdField* TTrdField::SetDecimals(int decimals) {
    Decimals = decimals;
    return this;
}

TTrdField* TTrdField::SetAlignment(int alignment) {
    Alignment = alignment;
    return this;
}

TTrdField* TTrdField::SetFilterLookup(const QString& name) {
    // Without a filter, or with an empty name, nothing changes.
    if (filter_ && !name.isEmpty()) filter_->SetLookupName(name);
    return this;
}

TTrdField* TTrdField::SetFilterKind(int kind) {
    // Kind 0 (fkValues) is ignored here, so a filter returns to values only through a lookup or
    // enum name.
    if (filter_ && kind != 0) filter_->SetKind(kind);
    return this;
}

TTrdField* TTrdField::SetWidth(int width) {
    // Setting both marks the column as not sized by the user.
    Width = width;
    DeclaredWidth = width;
    return this;
}

TTrdField* TTrdFields::Add(const QString& name, int width, const QString& sourceName) {
    auto field = std::make_unique<TTrdField>(table_);
    TTrdField* f = field.get();
    f->Name = name.trimmed().toUpper();
    // A blank source name makes the column read its own name.
    f->SourceField = sourceName.trimmed().isEmpty() ? f->Name : sourceName.trimmed().toUpper();
    f->Width = width;
    f->DeclaredWidth = width;
    f->Identifier = IsIdentifierNumber(f->SourceField);
    items_.push_back(std::move(field));
    // During an update the index may already hold this name; the insert replaces it, and EndUpdate
    // rebuilds with the first field of that name.
    index_.insert(f->Name, f);
    if (table_ && table_->MetaTable) {
        // Looked up by source name; SetTypeName runs before Include so the typed filter's kind
        // follows the metadata type. Without a match the field keeps its defaults and has no
        // filter.
        if (const TMDFieldItem* m = table_->MetaTable->fields.Find(f->SourceField)) {
            f->MetaField = m;
            f->Caption = m->caption;
            f->Hint = m->description;
            f->SetTypeName(m->type);
            f->Size = m->size;
            f->Decimals = m->decimals;
            f->Include(Opt(foTypedFilter));
        }
    }
    return f;
}

TTrdField* TTrdFields::AddEnum(const QString& name, int width, const QString& enumName) {
    TTrdField* f = Add(name, width);
    f->EnumType = enumName.trimmed().toUpper();
    // Enum columns get hint fields EHINT0, EHINT1 and so on in declaration order; the counter
    // restarts at BeginUpdate.
    f->HintField = QStringLiteral("EHINT") + QString::number(enumNumber_++);
    // Outside book tables, or with no table, the enum gets a values filter naming its enum type;
    // Filter() is non-null here because including the value option creates it.
    if (!table_ || !table_->IsBook()) {
        f->Exclude(Opt(foTypedFilter));
        f->Include(Opt(foValueFilter));
        f->Filter()->SetEnumName(f->EnumType);
    }
    return f;
}

TTrdField* TTrdFields::AddLookup(const QString& name, int width, const QString& sourceName, const QString& key,
                                 const QString& nameColumn, const QString& lookupTable) {
    TTrdField* f = Add(name, width, sourceName);
    f->LookupTable = lookupTable.trimmed().toUpper();
    f->LookupName = nameColumn.trimmed().toUpper();
    f->LookupKey = key.trimmed().toUpper();
    // Removes any filter Add made from the metadata, so a lookup column has no filter unless an
    // option added later brings one.
    f->Exclude(Opt(foTypedFilter));
    return f;
}

TTrdField* TTrdFields::AddPrice(const QString& name, int width, const QString& sourceName) {
    TTrdField* f = Add(name, width, sourceName);
    f->SetTypeName(QStringLiteral("PRICE"));
    // A typed filter that Add took from the metadata type, e.g. a string filter, becomes a number
    // filter; a values filter is kept.
    if (f->Filter() && f->Filter()->Kind() != fkValues) f->SetFilterKind(fkNumber);
    return f;
}

void TTrdFields::BeginUpdate() {
    // Emptied so the fields declared until EndUpdate are indexed afresh.
    index_.clear();
    enumNumber_ = 0;
}

void TTrdFields::EndUpdate() {
    index_.clear();
    // Rebuilt from the items in order; for a repeated name the first field keeps it.
    for (const auto& f : items_)
        if (!index_.contains(f->Name)) index_.insert(f->Name, f.get());
}

void TTrdFields::Clear() {
    // Destroys every field, so pointers from Add or FieldByName no longer point to live fields.
    items_.clear();
    index_.clear();
}

void TTrdFields::Move(int from, int to) {
    const int n = Count();
    // Example: Move(0, 2) on A, B, C gives B, C, A. The index needs no change, since each field
    // keeps its address.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    auto field = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(field));
}

int TTrdFields::IndexOf(const TTrdField* field) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == field) return static_cast<int>(i);
    return -1;
}

TTrdField* TTrdFields::FieldByName(const QString& name) const {
    // Names are normalised as Add stores them, so " price " finds PRICE.
    return index_.value(name.trimmed().toUpper(), nullptr);
}

bool TTrdFields::HasActiveFilter() const {
    for (const auto& f : items_)
        if (f->Filter() && f->Filter()->Active()) return true;
    return false;
}

TTrdField* TTrdFields::FirstFocused() const {
    // The first focused field in the current column order, which Move can change.
    for (const auto& f : items_)
        if (f->Has(foFocused)) return f.get();
    return nullptr;
}
