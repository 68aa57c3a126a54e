/*
 * Holds a packet, a list of records of one transaction kind kept in a param set table. The table's
 * current record is moved with 1-based SetRecNo, and every row method here takes 0-based rows and
 * moves that cursor, const ones included. Checked rows are kept in Selection by their GUID field;
 * the run status and result text live in TRANSTATUS and TEXT. Record editing and the run dialog
 * are callbacks installed through SetPacketEditor and SetPacketRunDialog. Files come in through a
 * reader and may be appended in timed slices; most changes end with Publish to the owning list's
 * publisher.
 */
#include "packets/packet.h"

#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/log.h"
#include "core/message_service.h"
#include "core/publisher.h"
#include "memtable/date_time_text.h"
#include "memtable/memory_table.h"
#include "packets/packet_file.h"
#include "packets/packet_kinds.h"
#include "packets/packet_list.h"
#include "packets/packet_texts.h"
#include "packets/packet_writer.h"
#include "tables/param_sets.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace {

// A function-local static, so the callback exists before any SetPacketEditor call, which replaces
// it. An empty editor makes EditRecord return false, and Add and Edit then do nothing.
TPacketEditor& Editor() {
    static TPacketEditor editor;
    return editor;
}

const QString kGuid = QStringLiteral("GUID");
const QString kStatus = QStringLiteral("TRANSTATUS");
const QString kText = QStringLiteral("TEXT");
// Records of a ".pkt" handed to the set's reader at a time when appended in slices.
constexpr int kPktSliceRecords = 200;

// A value the file reader produced, into the field of its type.
void WriteValue(TMemField& field, const QVariant& value) {
    // An invalid variant means no value and makes the field null. For a date-time field, 0 is null
    // too and any other number is a day count. Integers are read as 64-bit and narrowed to 32. A
    // char field takes only the first character, or a null char for empty text.
    if (!value.isValid()) {
        field.SetNull(true);
        return;
    }
    switch (field.DataType()) {
    case mftInteger: field.SetAsInteger(static_cast<qint32>(value.toLongLong())); break;
    case mftInt64: field.SetAsInt64(value.toLongLong()); break;
    case mftDouble: field.SetAsDouble(value.toDouble()); break;
    case mftSingle: field.SetAsSingle(value.toFloat()); break;
    case mftDateTime:
        if (value.toDouble() == 0)
            field.SetNull(true);
        else
            field.SetAsDateTime(DayCountToDateTime(value.toDouble()));
        break;
    case mftChar: {
        const QString text = value.toString();
        field.SetAsChar(text.isEmpty() ? QChar() : text.at(0));
        break;
    }
    case mftBoolean: field.SetAsBoolean(value.toBool()); break;
    case mftString:
    case mftText: field.SetAsString(value.toString()); break;
    default: field.SetAsVariant(value); break;
    }
}

}  // namespace

void SetPacketEditor(TPacketEditor editor) { Editor() = std::move(editor); }

TPacket::TPacket(const TPacketKind& kind) : kind_(kind) {}
TPacket::~TPacket() = default;

int TPacket::Kind() const { return kind_.Code; }
TParamSetKind TPacket::ParamSetKind() const { return kind_.ParamSet; }
TTranDialog TPacket::Dialog() const { return kind_.Dialog; }
QString TPacket::Caption() const { return kind_.Caption(); }
QString TPacket::Right() const { return QString::fromLatin1(kind_.Right); }
QString TPacket::CsvColumns() const { return QString::fromLatin1(kind_.CsvColumns); }

// kind_.Grid is a comma list of "name width" entries, and the name is the text before the first
// space. Example: "PRICE 80,QTY" gives PRICE and QTY.
QStringList TPacket::GridColumns() const {
    QStringList names;
    for (const QString& column : QString::fromLatin1(kind_.Grid).split(QLatin1Char(',')))
        names << column.section(QLatin1Char(' '), 0, 0);
    return names;
}

// The second word of each entry is the width, or 50 when it is missing or not a number, so "PRICE
// 80,QTY" gives 80 and 50.
QList<int> TPacket::GridColumnWidths() const {
    QList<int> widths;
    for (const QString& column : QString::fromLatin1(kind_.Grid).split(QLatin1Char(','))) {
        bool ok = false;
        const int width = column.section(QLatin1Char(' '), 1, 1).toInt(&ok);
        widths << (ok ? width : 50);
    }
    return widths;
}

QString TPacket::TableName() const { return records_ ? records_->TableName() : QString(); }

// A fresh, initialised set of the packet's kind, used as the dialog's scratch copy so that a
// cancelled edit leaves the table untouched.
std::unique_ptr<TBaseParamSet> TPacket::NewParamSet() const {
    std::unique_ptr<TBaseParamSet> set = ::NewParamSet(ParamSetKind());
    set->Init();
    return set;
}

// AutoAppend is switched off before Init. The status column gets the translated caption when the
// kind has that field.
void TPacket::CreateTable() {
    records_ = ::NewParamSet(ParamSetKind());
    records_->AutoAppend = false;
    records_->Init();
    if (TMemField* status = records_->FindField(kStatus)) status->SetDisplayLabel(PacketTexts::StatusCaption());
}

bool TPacket::EditRecord(int dialogMode, TBaseParamSet& set) {
    const TPacketEditor& editor = Editor();
    return editor ? editor(Dialog(), dialogMode, set) : false;
}

// records_ must already exist (CreateTable). Before its fields are declared the count is 0, so
// every range check below rejects all rows.
int TPacket::RecordCount() const { return records_->Fields()->Declared() ? records_->RecordCount() : 0; }

QString TPacket::Guid(int row) const {
    if (row < 0 || row >= RecordCount()) return QString();
    records_->SetRecNo(row + 1);
    const TMemField* guid = records_->FindField(kGuid);
    return guid ? guid->AsString() : QString();
}

// A linear scan that moves the cursor and returns the first row with that GUID. It returns -1 for
// an empty GUID, a missing GUID field or no match.
int TPacket::FindRecord(const QString& guid) const {
    const TMemField* field = records_->FindField(kGuid);
    if (!field || guid.isEmpty()) return -1;
    for (int row = 0; row < RecordCount(); ++row) {
        records_->SetRecNo(row + 1);
        if (field->AsString() == guid) return row;
    }
    return -1;
}

// Out-of-range rows and kinds without a status field read as not entered.
int TPacket::Status(int row) const {
    if (row < 0 || row >= RecordCount() || !records_->FindField(kStatus)) return psNotEntered;
    records_->SetRecNo(row + 1);
    return records_->AsInteger(kStatus);
}

void TPacket::SetStatus(int row, int status) {
    if (row < 0 || row >= RecordCount() || !records_->FindField(kStatus)) return;
    records_->SetRecNo(row + 1);
    records_->SetAsInteger(kStatus, status);
}

QString TPacket::ResultText(int row) const {
    if (row < 0 || row >= RecordCount() || !records_->FindField(kText)) return QString();
    records_->SetRecNo(row + 1);
    return records_->Text(kText);
}

// The text is cut to the field's length when that length is positive; otherwise it is stored
// whole.
void TPacket::SetResultText(int row, const QString& text) {
    TMemField* field = records_->FindField(kText);
    if (row < 0 || row >= RecordCount() || !field) return;
    records_->SetRecNo(row + 1);
    field->SetAsString(field->Length() > 0 ? text.left(field->Length()) : text);
}

// Only a row in the unknown state is changed, to entered or not entered. For any other state it
// returns false without publishing.
bool TPacket::MarkUnknown(int row, bool entered) {
    if (Status(row) != psUnknown) return false;
    SetStatus(row, entered ? psEntered : psNotEntered);
    Publish();
    return true;
}

// Both come from the owning collection and are null when the packet is not in a TPacketList.
TPacketModel* TPacket::Model() const {
    auto* list = dynamic_cast<TPacketList*>(Collection());
    return list ? list->Model : nullptr;
}

TDPublisher* TPacket::Publisher() const {
    auto* list = dynamic_cast<TPacketList*>(Collection());
    return list ? list->Publisher() : nullptr;
}

void TPacket::Publish(int32_t eventId, intptr_t param) const {
    if (TDPublisher* publisher = Publisher()) publisher->Notify(eventId, param);
}

// Only the entered and failed statuses have a text.
QString TPacket::StatusText(int status) {
    if (status == psEntered) return PacketTexts::SuccessStatus();
    if (status == psFailed) return PacketTexts::FailureStatus();
    return QString();
}

// ---- operations ----

void TPacket::Add() {
    // The record is built in a scratch set, and the table changes only after the editor accepts
    // it. Each added record gets a new GUID when the kind has that field.
    std::unique_ptr<TBaseParamSet> set = NewParamSet();
    if (!EditRecord(4, *set)) return;
    records_->Append();
    records_->AssignRecord(*set);
    if (records_->FindField(kGuid)) records_->SetAsString(kGuid, TBaseParamSet::NewGuid());
    Publish();
}

// Returns -1 when several rows are checked or no valid row is focused.
int TPacket::EditRow() const {
    // The action is offered for one checked record, or for the focused row when none is checked.
    if (Selection.Count() == 1) return FindRecord(Selection.Items().constFirst());
    if (Selection.Count() == 0 && CurrentIndex >= 0 && CurrentIndex < RecordCount()) return CurrentIndex;
    return -1;
}

// The edited set replaces the whole record, so the row's GUID and status are read first and
// written back afterwards. An edit therefore keeps the row's check mark and run state.
void TPacket::Edit() {
    const int row = EditRow();
    if (row < 0) return;
    std::unique_ptr<TBaseParamSet> set = NewParamSet();
    records_->SetRecNo(row + 1);
    set->AssignRecord(*records_);
    if (!EditRecord(4, *set)) return;
    records_->SetRecNo(row + 1);
    const QString guid = Guid(row);
    const int status = Status(row);
    records_->AssignRecord(*set);
    if (records_->FindField(kGuid)) records_->SetAsString(kGuid, guid);
    SetStatus(row, status);
    Publish();
}

// Without checked rows, the focused row is deleted; otherwise every row whose GUID is in Selection
// is deleted. Example: rows A, B, C with A and B checked: A goes at row 0, B moves up into row 0
// and goes too, and C stays. The focus is then pulled back to the last row, or -1 when no rows are
// left.
void TPacket::Delete() {
    if (Selection.Count() == 0) {
        if (CurrentIndex < 0 || CurrentIndex >= RecordCount()) return;
        if (!Confirm(PacketTexts::DeletePacket(1))) return;
        records_->SetRecNo(CurrentIndex + 1);
        records_->Delete();
    } else {
        if (!Confirm(PacketTexts::DeletePacket(Selection.Count()))) return;
        const TMemField* guid = records_->FindField(kGuid);
        for (int row = 0; guid && row < RecordCount();) {
            records_->SetRecNo(row + 1);
            if (Selection.Remove(guid->AsString()))
                records_->Delete();  // the next record moves into this row
            else
                ++row;
        }
    }
    if (CurrentIndex >= RecordCount()) CurrentIndex = RecordCount() - 1;
    Publish();
}

// Asks for confirmation first, then resets the records, the checks and the focus.
void TPacket::Clear() {
    if (!Confirm(PacketTexts::ClearPacket())) return;
    records_->Clear();
    Selection.Clear();
    CurrentIndex = -1;
    Publish();
}

// Checks every row by its GUID. A kind without a GUID field checks nothing, but the change is
// still published.
void TPacket::SelectAll() {
    const TMemField* guid = records_->FindField(kGuid);
    for (int row = 0; guid && row < RecordCount(); ++row) {
        records_->SetRecNo(row + 1);
        Selection.Add(guid->AsString());
    }
    Publish(evPacketChanged, 1);
}

// Throws for a kind without a GUID field, and also when unchecking a row that is not checked.
void TPacket::SetChecked(int row, bool checked) {
    if (!records_->FindField(kGuid)) throw Exception(QStringLiteral("field guid not found"));
    const QString guid = Guid(row);
    if (checked)
        Selection.Add(guid);
    else if (!Selection.Remove(guid))
        throw Exception(QStringLiteral("guid not found"));
    Publish();
}

// A row out of range has an empty GUID and is never checked.
bool TPacket::IsChecked(int row) const {
    const QString guid = Guid(row);
    return !guid.isEmpty() && Selection.Contains(guid);
}

void TPacket::SetFocusedRow(int row) {
    CurrentIndex = row;
    Publish();
}

// ---- files ----

bool TPacket::LoadFromFile(const QString& fileName) {
    const TPacketFileReader reader(*this, fileName);
    return Append(reader.Read());
}

// A cancelled read is silent. Refused content is logged with its first error, shown with all of
// them, published, and reported as false. Good content is appended at once with no time budget,
// and true means the append did not fail.
bool TPacket::Append(const TPacketFileContent& content) {
    if (content.Cancelled) {
        // Nothing to tell: the user asked for it.
    } else if (!content.Errors.isEmpty()) {
        LogError(IsCsvFileName(content.FileName) ? QStringLiteral("TPacket.LoadFromCSV error")
                                                 : QStringLiteral("TPacket.Load error"),
                 Exception(content.Errors.constFirst()));
        ShowError(PacketTexts::Refused(content.FileName) + QLatin1Char('\n') + content.Errors.join(QLatin1Char('\n')));
    } else {
        return AppendSlice(content, 0, -1) >= 0;
    }
    Publish();
    return false;
}

// Appends from record from onward for about budgetMs milliseconds; a negative budget means all
// records. Returns the index to continue from, which equals the record count when done, or -1 when
// the content was refused or the append failed. The view is published after every slice.
int TPacket::AppendSlice(const TPacketFileContent& content, int from, int budgetMs) {
    if (content.Refused()) {
        Append(content);
        return -1;
    }
    int next = std::max(0, from);
    const bool appended = Guarded(IsCsvFileName(content.FileName) ? QStringLiteral("TPacket.LoadFromCSV error")
                                                                  : QStringLiteral("TPacket.Load error"),
                                  [&] { AppendRecords(content, next, budgetMs); });
    Publish();
    return appended ? next : -1;
}

// A whole .pkt requested in one go is loaded by a single DoLoad. Otherwise the lambda lets at
// least one step run per call, so a spent budget still makes progress. Example: with a 50 ms
// budget and a first slice that takes 60 ms, the call stops at next = 200. .pkt content goes in
// slices of up to 200 records; CSV records go one at a time, each with a new GUID and its values
// written by field index.
void TPacket::AppendRecords(const TPacketFileContent& content, int& next, int budgetMs) {
    const int total = content.RecordCount();
    if (content.ParamSets && next == 0 && budgetMs < 0) {
        records_->DoLoad(*content.ParamSets, false);
        next = total;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const int from = next;
    // One record at least, then while the time lasts.
    const auto more = [&] { return next < total && (next == from || budgetMs < 0 || clock.elapsed() < budgetMs); };
    if (content.ParamSets) {
        // The set's own reader, over a few records at a time.
        const TJson& all = content.ParamSets->at("ParamSet");
        while (more()) {
            const int end = std::min(total, next + kPktSliceRecords);
            TJson slice = {{"ParamSet", TJson::array()}};
            for (int i = next; i < end; ++i) slice["ParamSet"].push_back(all[static_cast<size_t>(i)]);
            records_->DoLoad(slice, false);
            next = end;
        }
        return;
    }
    TMemField* guid = records_->FindField(kGuid);
    if (!guid) throw Exception(QStringLiteral("no field GUID"));
    for (; more(); ++next) {
        records_->Append();
        for (const TPacketFieldValue& value : content.Records[static_cast<size_t>(next)])
            WriteValue(*records_->Fields()->Field(value.Field), value.Value);
        guid->SetAsString(TBaseParamSet::NewGuid());
    }
}

// An empty name returns false. An unknown extension throws before the guarded part, so that
// exception reaches the caller. Write failures are rethrown with the file name and go through
// Guarded.
bool TPacket::SaveToFile(const QString& fileName) const {
    if (fileName.isEmpty()) return false;
    const bool csv = IsCsvFileName(fileName);
    if (!csv && !IsPktFileName(fileName)) throw Exception(PacketTexts::WrongFileFormat());
    return Guarded(csv ? QStringLiteral("TUserLayout.SaveToCSV error") : QStringLiteral("TUserLayout.Save error"), [&] {
        try {
            WriteFileAtomic(fileName, csv ? PacketCsvText(*this) : PacketFileText(*this));
        } catch (const std::exception& e) {
            throw Exception(PacketTexts::WriteFailed(fileName) + QLatin1Char(' ') + ExceptionMessage(e));
        }
    });
}

// ---- runs ----

namespace {

TPacketRunDialog& RunDialog() {
    static TPacketRunDialog dialog;
    return dialog;
}

}  // namespace

void SetPacketRunDialog(TPacketRunDialog dialog) { RunDialog() = std::move(dialog); }

// Resets the progress and counts every record as still to run. Returns false when no run dialog is
// installed, otherwise the dialog's answer.
bool TPacket::ExecuteAll() {
    RunAll = true;
    Progress = TOutputProcessInfo{};
    Progress.Total = Progress.ToRun = RecordCount();
    return RunDialog() && RunDialog()(*this);
}

// The same, but only the checked rows count as still to run.
bool TPacket::ExecuteSelected() {
    RunAll = false;
    Progress = TOutputProcessInfo{};
    Progress.Total = Progress.ToRun = CheckedCount();
    return RunDialog() && RunDialog()(*this);
}
