/*
 * Implements row access, bound-value storage and the type-ahead rules the lookup combo box uses.
 * Rows are value lists addressed by upper-case field names, and recNo_ is a 1-based cursor into
 * them. The key and caption column items hold the current values and the key column's selection
 * (SelStart, SelLength). KeyPress, LocateText and UpdateSelection keep these in step with
 * typedText_. Assign copies a definition, finds the key and caption columns by name and then calls
 * AfterAssign. State and SetState save and restore what the combo box shows.
 */
#include "data/lookup.h"

#include "core/exception.h"

#include <algorithm>

// Surrounding spaces are dropped before the comparison.
TLookupAlignment ParseAlignment(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0) return laRight;
    if (t.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0) return laCenter;
    return laLeft;
}

QString AlignmentText(TLookupAlignment alignment) {
    switch (alignment) {
    case laRight: return QStringLiteral("right");
    case laCenter: return QStringLiteral("center");
    default: return QStringLiteral("left");
    }
}

// Scans up to the longer list, and a missing entry reads as empty text. Example: keys {"A1","B2"},
// captions {"Apple","Bread"} and text "br" give row 1 by caption; text "B2" also gives row 1, by
// key.
int FirstMatchingRow(const QStringList& keys, const QStringList& captions, const QString& text) {
    if (text.isEmpty()) return -1;
    const int n = static_cast<int>(std::max(keys.size(), captions.size()));
    for (int i = 0; i < n; ++i) {
        if (captions.value(i).startsWith(text, Qt::CaseInsensitive) || keys.value(i) == text) return i;
    }
    return -1;
}

int TLookup::ColumnIndex(const QString& fieldName) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// fieldNames_ holds the statement's names in upper case, so the argument is trimmed and
// upper-cased before the search.
int TLookup::FieldIndex(const QString& fieldName) const {
    return static_cast<int>(fieldNames_.indexOf(fieldName.trimmed().toUpper()));
}

int TLookup::RecNo() const { return recNo_; }
int TLookup::RecordCount() const { return static_cast<int>(rows_.size()); }

QVariant TLookup::ValueVariant(const QString& fieldName) const {
    const int f = FieldIndex(fieldName);
    // An unknown field or a cursor outside 1..RecordCount gives an invalid QVariant. That reads as
    // empty text, and IsNull is true for it.
    if (f < 0 || recNo_ < 1 || recNo_ > RecordCount()) return {};
    return rows_[static_cast<size_t>(recNo_ - 1)].value(f);
}

QString TLookup::ValueText(const QString& fieldName) const { return ValueVariant(fieldName).toString().trimmed(); }

QString TLookup::FieldText(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return QString();
    return ValueText(columns_[static_cast<size_t>(column)].FieldName);
}

// An unknown field or a value that does not convert gives -1, which cannot be told apart from a
// stored -1.
int TLookup::ValueInt(const QString& fieldName) const {
    if (FieldIndex(fieldName) < 0) return -1;
    bool ok = false;
    const int v = ValueVariant(fieldName).toInt(&ok);
    return ok ? v : -1;
}

bool TLookup::IsNull(const QString& fieldName) const { return ValueVariant(fieldName).isNull(); }

// An out-of-range number leaves the cursor where it was; Choose checks RecNo afterwards for this
// reason.
void TLookup::MoveTo(int recNo) {
    if (recNo >= 1 && recNo <= RecordCount()) recNo_ = recNo;
}

// A position already set gets its value replaced, so it never has two entries.
void TLookup::SetParamText(int index, const QString& text) {
    for (auto& [i, v] : indexedParams_)
        if (i == index) {
            v = text;
            return;
        }
    indexedParams_.emplace_back(index, text);
}

// An empty text is stored as a null QVariant, not as empty text.
void TLookup::SetParam(const QString& name, const QString& text) {
    ClearParam(name);
    namedParams_.emplace_back(name.trimmed().toUpper(), text.isEmpty() ? QVariant() : QVariant(text));
}

void TLookup::SetParamInt(const QString& name, int value) {
    ClearParam(name);
    namedParams_.emplace_back(name.trimmed().toUpper(), value);
}

// Names are trimmed and upper-cased as in SetParam, so "code " and "CODE" clear the same entry.
void TLookup::ClearParam(const QString& name) {
    const QString n = name.trimmed().toUpper();
    std::erase_if(namedParams_, [&](const auto& p) { return p.first == n; });
}

// Matches a case-ignoring prefix of each row's text, and the first match becomes the current row.
// An unknown field or no match leaves the cursor unchanged.
bool TLookup::Locate(const QString& fieldName, const QString& value) {
    const int f = FieldIndex(fieldName);
    if (f < 0) return false;
    for (int i = 0; i < RecordCount(); ++i) {
        if (rows_[static_cast<size_t>(i)].value(f).toString().startsWith(value, Qt::CaseInsensitive)) {
            recNo_ = i + 1;
            return true;
        }
    }
    return false;
}

// If a key or caption name is not among the copied columns, its index is -1 and Key or CaptionCol
// return null.
void TLookup::Assign(const TLookupItem& item) {
    code_ = item.Code;
    caption_ = item.Caption;
    tableName_ = item.TableName;
    tableParam_ = item.TableParam;
    columns_ = item.Columns;
    keyIndex_ = ColumnIndex(item.KeyColumn);
    captionIndex_ = ColumnIndex(item.CaptionColumn);
    AfterAssign(item);
}

// Builds trimmed key and caption lists over all rows. Key and caption values are always rewritten
// afterwards, so an empty text or no match clears both.
int TLookup::LocateText(const QString& text) {
    TColumnItem* key = Key();
    TColumnItem* caption = CaptionCol();
    int row = -1;
    if (!text.isEmpty() && key && caption) {
        QStringList keys, captions;
        const int k = FieldIndex(key->FieldName), c = FieldIndex(caption->FieldName);
        for (const QVariantList& r : rows_) {
            keys << r.value(k).toString().trimmed();
            captions << r.value(c).toString().trimmed();
        }
        row = FirstMatchingRow(keys, captions, text);
        if (row >= 0) recNo_ = row + 1;
    }
    if (key) key->Value = row >= 0 ? ValueText(key->FieldName) : QString();
    if (caption) caption->Value = row >= 0 ? ValueText(caption->FieldName) : QString();
    return row;
}

// Works out the completion selection. When the caption extends the typed text, the key column
// selects the completed tail. Example: typed "Ba" with caption "Bank" gives SelStart 2 and
// SelLength 2.
void TLookup::UpdateSelection(const QString& text) {
    typedText_ = text;
    TColumnItem* key = Key();
    TColumnItem* caption = CaptionCol();
    if (!key || !caption) return;
    // If the caption does not start with the typed text, a non-strict lookup shows the typed text
    // instead. A strict lookup keeps the caption and forgets the typed text only when the caption
    // is empty.
    if (!caption->Value.startsWith(typedText_, Qt::CaseInsensitive)) {
        if (!Strict)
            caption->Value = typedText_;
        else if (caption->Value.isEmpty())
            typedText_.clear();
        key->SelLength = 0;
        return;
    }
    const int typed = static_cast<int>(typedText_.size());
    const int shown = static_cast<int>(caption->Value.size());
    key->SelStart = typed;
    if (!Strict && typed == shown) key->SelStart = std::min(typed + 1, shown);
    key->SelLength = shown - typed;
}

void TLookup::ToggleSort(int column) {
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        TColumnItem& c = columns_[static_cast<size_t>(i)];
        if (i != column)
            c.SortDirection = sdNone;
        else
            c.SortDirection = c.SortDirection == sdAscending ? sdDescending : sdAscending;
    }
}

bool TLookup::KeyPress(int key, const QString& text, QChar character) {
    enum { kBackspace = 8, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kDelete = 46 };
    TColumnItem* k = Key();
    TColumnItem* caption = CaptionCol();
    if (!k || !caption) return false;
    const int size = static_cast<int>(text.size());
    switch (key) {
    // Key 0 brings a whole text, which becomes the typed text and is located.
    case 0:
        if (!text.isEmpty()) {
            typedText_ = text;
            LocateText(text);
        }
        return true;
    // Deletion edits a copy of the text at the key column's selection, then locates the result and
    // redoes the completion.
    case kBackspace:
    case kDelete: {
        QString t = text;
        if (key == kBackspace) {
            if (k->SelLength > 0) {
                // Removal starts one character before the selection. Example: "Bank" with SelStart
                // 2 and SelLength 2 removes min(3,4)=3 characters from index 1, leaving "B".
                t.remove(std::max(k->SelStart, 1) - 1, std::min(k->SelLength + 1, size));
            } else if (k->SelStart > 0 && k->SelStart <= size) {
                t.remove(k->SelStart - 1, 1);
                --k->SelStart;
            }
        } else if (k->SelLength == 0) {
            if (k->SelStart >= 0 && k->SelStart < size) t.remove(k->SelStart, 1);
        } else if (k->SelStart == 0) {
            // Delete on a selection at the start removes SelLength+1 characters, capped at the
            // text size.
            t.remove(0, std::min(k->SelLength + 1, size));
        } else {
            t.remove(k->SelStart, k->SelLength);
        }
        typedText_ = t;
        LocateText(typedText_);
        UpdateSelection(typedText_);
        return true;
    }
    // Left and right drop the completion and take the caption as the typed text. They return false
    // so the box still moves its caret.
    case kLeft:
    case kRight:
        k->SelLength = 0;
        typedText_ = caption->Value;
        return false;
    case kUp:
    case kDown: return false;
    default: break;
    }
    // Other control codes are left to the caller.
    if (key <= 31) return false;
    // When the whole caption is selected, typing replaces it, so the typed text starts out empty.
    if (!caption->Value.isEmpty() && k->SelStart == 0 && k->SelLength == caption->Value.size()) typedText_.clear();
    QString candidate = typedText_;
    const int caret = std::clamp(k->SelStart, 0, static_cast<int>(candidate.size()));
    // A space or null character inserts nothing, so the candidate is the typed text as it was.
    const bool inserts = character != QLatin1Char(' ') && !character.isNull();
    if (inserts) candidate.insert(caret, character);
    if (LocateText(candidate) < 0) {
        k->Value.clear();
        if (Strict && k == caption) {
            // One column is key and caption: the text stays as typed, the key stays empty.
            k->SelStart = static_cast<int>(typedText_.size());
            k->SelLength = 0;
        } else if (Strict) {
            // The key is refused: the text stays as it was.
            caption->Value = typedText_;
            UpdateSelection(typedText_);
        } else {
            caption->Value = candidate;
            typedText_ = candidate;
            // Free text: the caret follows what was typed.
            k->SelStart = caret + (inserts ? 1 : 0);
            k->SelLength = 0;
        }
        return true;
    }
    // The typed text equals the located key exactly, so nothing is selected.
    if (candidate == k->Value) {
        typedText_ = candidate;
        k->SelStart = 0;
        k->SelLength = 0;
    } else {
        UpdateSelection(candidate);
    }
    return true;
}

// A record outside the rows changes nothing, unless it already equals the cursor.
void TLookup::Choose(int recNo) {
    MoveTo(recNo);
    if (RecNo() != recNo) return;
    TColumnItem* key = Key();
    TColumnItem* caption = CaptionCol();
    if (key) {
        key->Value = ValueText(key->FieldName);
        key->SelStart = 0;
        key->SelLength = 0;
    }
    if (caption) caption->Value = ValueText(caption->FieldName);
    typedText_ = CaptionValue();
}

// Compares trimmed text exactly with case, unlike the case-ignoring caption match in LocateText.
int TLookup::FindKey(const QString& key) const {
    const TColumnItem* k = Key();
    if (!k || key.isEmpty()) return -1;
    const int f = FieldIndex(k->FieldName);
    if (f < 0) return -1;
    for (int i = 0; i < RecordCount(); ++i)
        if (rows_[static_cast<size_t>(i)].value(f).toString().trimmed() == key) return i;
    return -1;
}

// The selection comes from the key column only; with no key column it stays 0, 0.
TLookupState TLookup::State() const {
    TLookupState s;
    s.Key = KeyValue();
    s.Caption = CaptionValue();
    s.Typed = typedText_;
    if (const TColumnItem* k = Key()) {
        s.SelStart = k->SelStart;
        s.SelLength = k->SelLength;
    }
    s.RecNo = recNo_;
    return s;
}

// MoveTo ignores a RecNo outside the current rows. If the rows have changed, the restored values
// may then sit beside a different current row.
void TLookup::SetState(const TLookupState& state) {
    if (TColumnItem* k = Key()) {
        k->Value = state.Key;
        k->SelStart = state.SelStart;
        k->SelLength = state.SelLength;
    }
    if (TColumnItem* c = CaptionCol()) c->Value = state.Caption;
    typedText_ = state.Typed;
    MoveTo(state.RecNo);
}
