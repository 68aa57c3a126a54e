/*
 * Builds a security's settle-code and repo-term look-ups from the server's SEC_SETTLECODE answer.
 * Read fetches the answer and passes it to Fill. Fill keeps the answer, lists the codes the value
 * sets allow with the reference's descriptions, sorts them and reselects the current code. Select
 * fixes the code and rebuilds the terms from the kept answer's rows for that code; SelectTerm then
 * picks a term among them. The date and interest getters each locate the selected code or term
 * again, which moves the look-up's current record.
 */
#include "trading/settle_code_lookup.h"

#include "core/exception.h"
#include "core/format.h"
#include "data/classifier.h"
#include "data/lookup_manager.h"
#include "data/mem_lookup.h"
#include "data/mem_table_reader.h"
#include "data/value_sets.h"
#include "memtable/memory_table.h"
#include "meta/metadata.h"

namespace {

const QString kAnswerTable = QStringLiteral("SEC_SETTLECODE");

// Look-ups are created from their definitions by code and marked strict.
std::unique_ptr<TMemLookup> MakeLookup(const QString& code) {
    auto lookup = CreateDefinedLookup<TMemLookup>(code);
    lookup->Strict = true;
    return lookup;
}

// The answer's current record's value of a field into the look-up table's field of the same name.
void CopyValue(const TMemTable& from, TMemField& to) {
    const TMemField* source = from.FindField(to.Name());
    // A field the answer lacks, or a null value, makes the target null.
    if (!source || source->IsNull()) {
        to.SetNull(true);
        return;
    }
    switch (to.DataType()) {
    case mftByte:
    case mftWord:
    case mftCardinal:
    case mftShortInt:
    case mftSmallInt:
    case mftInteger:
    case mftInt64: to.SetAsInt64(source->AsVariant().toLongLong()); break;
    case mftSingle:
    case mftDouble: to.SetAsDouble(source->AsVariant().toDouble()); break;
    case mftDateTime: to.SetAsDateTime(source->AsDateTime()); break;
    case mftChar:
    case mftString:
    case mftText: to.SetAsString(source->AsVariant().toString()); break;
    // Any other field type raises an exception naming the numeric type.
    default: throw Exception(QStringLiteral("wrong memory field data type ") + QString::number(to.DataType()));
    }
}

// The look-up's columns of the answer's current record appended to its own table.
void AppendRow(TMemLookup& lookup, const TMemTable& answer) {
    TMemTable& table = *lookup.Table();
    table.Append();
    // Only columns whose field exists in the look-up table are copied; the other fields of the new
    // row stay as Append left them.
    for (const TColumnItem& column : lookup.Columns())
        if (TMemField* field = table.FindField(column.FieldName)) CopyValue(answer, *field);
}

// Sorted by the first column in its direction, ascending when it names none.
void SortRows(TMemLookup& lookup, uint8_t fallback) {
    TMemTable& table = *lookup.Table();
    // Sorting needs at least two rows and the first column's field in the table; TakeRows runs in
    // every case.
    if (!lookup.Columns().empty() && table.RecordCount() > 1 && table.FindField(lookup.Columns().front().FieldName)) {
        const TColumnItem& first = lookup.Columns().front();
        const uint8_t direction = first.SortDirection == sdNone ? fallback : first.SortDirection;
        TMemFieldIndex* index = table.FieldIndex(first.FieldName, true);
        if (direction == sdDescending)
            index->SortDescending();
        else if (direction == sdAscending)
            index->SortAscending();
    }
    lookup.TakeRows();
}

bool LocateIn(TMemLookup& lookup, const QString& field, const QString& value) {
    // A linear search from record 1, case-blind on the field's text. The look-up is left on the
    // match, or on its last record when nothing matches.
    for (int i = 1; i <= lookup.RecordCount(); ++i) {
        lookup.MoveTo(i);
        if (lookup.ValueText(field).compare(value, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

TSecSettleCodeLookup::TSecSettleCodeLookup()
    : codes_(MakeLookup(QStringLiteral("SecSettleCode"))), terms_(MakeLookup(QStringLiteral("RepoTerm"))),
      answer_(std::make_unique<TMemTable>()) {
    TMemTable* answer = answer_.get();
    // Without metadata the answer stays undeclared, so Read fetches nothing yet returns true.
    if (MetaData) MetaData->DefineMemTable(kAnswerTable, QString(), answer);
}

TSecSettleCodeLookup::~TSecSettleCodeLookup() = default;

bool TSecSettleCodeLookup::Read(const QString& settleCodeKey) {
    bool read = true;
    if (answer_->Fields()->Declared()) {
        answer_->Clear();
        // A blank key leaves the answer cleared and the result true.
        if (!settleCodeKey.trimmed().isEmpty()) read = MakeMemTable(kAnswerTable, settleCodeKey, *answer_);
    }
    // The board is the key's first four characters, trimmed, so "AB  ..." gives "AB". Fill runs
    // even after a failed request and lists whatever the cleared answer holds.
    Fill(*answer_, settleCodeKey.left(4).trimmed());
    return read;
}

void TSecSettleCodeLookup::Fill(TMemTable& answer, const QString& board) {
    TMemTable& table = *codes_->Table();
    codes_->ValueSetsApplied = false;
    // Another table's rows are copied into the kept answer, field by field by name. Given the kept
    // answer itself, nothing is copied.
    if (&answer != answer_.get()) {
        // Kept: the repo terms are taken from the same answer when the code changes.
        answer_->Clear();
        if (answer_->Fields()->Declared())
            for (int r = 1; r <= answer.RecordCount(); ++r) {
                answer.SetRecNo(r);
                answer_->Append();
                for (int i = 0; i < answer_->Fields()->Count(); ++i) CopyValue(answer, *answer_->Fields()->Field(i));
            }
    }
    if (table.Fields()->Declared()) {
        table.Clear();
        for (int r = 1; r <= answer_->RecordCount(); ++r) {
            answer_->SetRecNo(r);
            const QString code = answer_->DisplayText(QStringLiteral("SETTLECODE")).trimmed();
            // A code the value sets refuse for this board is left out, and Filtered then reports
            // true.
            if (ValueSets && !ValueSets->IsSettleCodeAllowed(board, code)) {
                codes_->ValueSetsApplied = true;
                continue;
            }
            AppendRow(*codes_, *answer_);
            // The reference's description, in the user's words, over the server's.
            const TSettleCode* known = Classifier ? Classifier->SettleCodes().Find(code) : nullptr;
            if (known && !known->DisplayName().isEmpty() && table.FindField(QStringLiteral("DESCRIPTION")))
                table.SetAsString(QStringLiteral("DESCRIPTION"), known->DisplayName());
        }
    }
    SortRows(*codes_, sdAscending);
    // The previous code stays selected only if it is still listed; otherwise the code becomes
    // empty.
    Select(code_);
}

bool TSecSettleCodeLookup::Filtered() const { return codes_->ValueSetsApplied; }

int TSecSettleCodeLookup::Count() const { return codes_->RecordCount(); }

bool TSecSettleCodeLookup::MoveToCode() const {
    return !code_.isEmpty() && LocateIn(*codes_, QStringLiteral("SETTLECODE"), code_);
}

QString TSecSettleCodeLookup::Select(const QString& code) {
    // Trimmed for the search, then replaced by the listed text, or by empty text when the code is
    // not listed.
    code_ = code.trimmed();
    // The listed spelling: the code is sent as the server gave it.
    code_ = MoveToCode() ? codes_->ValueText(QStringLiteral("SETTLECODE")) : QString();
    // The terms are rebuilt on every Select, even for the same code.
    FillTerms();
    return code_;
}

QDate TSecSettleCodeLookup::SettleDate() const {
    if (!MoveToCode()) return QDate();
    return codes_->ValueVariant(QStringLiteral("SETTLEDATE")).toDateTime().date();
}

int64_t TSecSettleCodeLookup::AccruedInt() const {
    if (!MoveToCode()) return 0;
    return codes_->ValueVariant(QStringLiteral("ACCRUEDINT")).toLongLong();
}

void TSecSettleCodeLookup::FillTerms() {
    TMemTable& table = *terms_->Table();
    if (table.Fields()->Declared()) {
        table.Clear();
        if (!code_.isEmpty())
            for (int r = 1; r <= answer_->RecordCount(); ++r) {
                answer_->SetRecNo(r);
                // Rows of other codes, and rows without a term, are skipped. With no code
                // selected, the terms list stays empty.
                if (answer_->DisplayText(QStringLiteral("SETTLECODE")).trimmed().compare(code_, Qt::CaseInsensitive))
                    continue;
                if (answer_->IsNull(QStringLiteral("REPOTERM"))) continue;
                AppendRow(*terms_, *answer_);
            }
    }
    SortRows(*terms_, sdAscending);
    // The previous term survives only if the new list has it; otherwise it becomes -1.
    SelectTerm(term_);
}

int TSecSettleCodeLookup::SelectTerm(int term) {
    // A negative term selects nothing. Terms are matched by decimal text, so 7 matches a REPOTERM
    // shown as "7".
    term_ = term >= 0 && LocateIn(*terms_, QStringLiteral("REPOTERM"), QString::number(term)) ? term : -1;
    return term_;
}

QDate TSecSettleCodeLookup::SettleDate2() const {
    // Locates the term again so the second date is read from its row.
    if (term_ < 0 || !LocateIn(*terms_, QStringLiteral("REPOTERM"), QString::number(term_))) return QDate();
    return terms_->ValueVariant(QStringLiteral("SETTLEDATE2")).toDateTime().date();
}
