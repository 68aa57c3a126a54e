/*
 * Turns rows of the orders, negotiated-deals and quotes table windows into packet lines.
 * SaveRowsToPacket checks the window and row, asks the store dialog where the lines go, and routes
 * to ToUserPacket or ToFile. Both fill a scratch packet through FillPacket first, so a cancel or a
 * failed read leaves the target untouched. FillPacket builds each line by running the kind's
 * edit-action parameters through a parameter set. It queues server reads where the set asks for
 * them, runs those reads behind a progress dialog, and then completes the queued lines from their
 * results.
 */
#include "shell/packet_store.h"

#include "core/dobject.h"
#include "core/exception.h"
#include "core/message_service.h"
#include "core/translator.h"
#include "data/classifier.h"
#include "packets/packet.h"
#include "packets/packet_kinds.h"
#include "packets/packet_model.h"
#include "packets/prepare_reads.h"
#include "shell/action_catalogue.h"
#include "shell/packet_dialog.h"
#include "shell/packet_file_dialog.h"
#include "shell/store_packet_dialog.h"
#include "shell/work_progress_dialog.h"
#include "tables/param_set.h"
#include "tables/param_sets.h"
#include "tables/trd_field.h"
#include "tables/trd_table.h"
#include "views/sheets/table_window.h"

namespace {

// What the rows of a table become: the packet kind, and the action whose set a row fills.
struct TRowsKind {
    const char* Table;
    int Kind;
    const char* Action;
    TParamSetKind Set;
};

// Each entry's action must be in the action catalogue and its set kind must create a set, or
// FillPacket throws.
const TRowsKind kRowsKinds[] = {
    {"ORDERS", 1, "EditOrder", TParamSetKind::EditOrder},
    {"NEGDEALS", 2, "NegdealEdit", TParamSetKind::EditNegdeal},
    {"QUOTES", 3, "EditQuote", TParamSetKind::EditQuote},
};

// Codes match exactly and case-sensitively. Any other table gives null, which the caller treats as
// nothing to do.
const TRowsKind* RowsKindOf(const QString& table) {
    for (const TRowsKind& kind : kRowsKinds)
        if (table == QLatin1String(kind.Table)) return &kind;
    return nullptr;
}

// The current row's board: its BOARDID where the table has one, else its SECBOARD.
QString BoardOf(const TTrdTable& table) {
    // An empty BOARDID falls back to SECBOARD.
    const QString board = table.GetString(QStringLiteral("BOARDID"));
    return board.isEmpty() ? table.GetString(QStringLiteral("SECBOARD")) : board;
}

// Repo orders do not go into packets.
bool RepoRow(const TTrdTable& table) { return Classifier && Classifier->HasOrderMethod(BoardOf(table), 10); }

// Appends the set's current record as a new line. When the packet has a GUID field, a fresh GUID
// replaces the copied one, so lines taken from the same source stay distinct.
void AppendRecord(TPacket& packet, const TBaseParamSet& set) {
    TBaseParamSet& records = packet.Records();
    records.Append();
    records.AssignRecord(set);
    if (records.FindField(QStringLiteral("GUID")))
        records.SetAsString(QStringLiteral("GUID"), TBaseParamSet::NewGuid());
}

// The row (or rows) as lines of the packet, each completed as its action's set completes itself.
// False, the packet then holding nothing the caller may keep, when the user cancelled the reads
// or one of them failed (the reader told the user why).
bool FillPacket(TTrdTable& table, const TRowsKind& kind, bool all, TPacket& packet, QWidget* parent) {
    // Fails loudly when the kind's action or set is missing, before anything is appended.
    const TActionEntry* entry = FindActionEntry(kind.Action);
    if (!entry) throw Exception(QString::fromLatin1(kind.Action) + QStringLiteral(" not found"));
    std::unique_ptr<TBaseParamSet> set = NewParamSet(kind.Set);
    if (!set) throw Exception(QStringLiteral("lParamSet not found"));
    set->Init();
    const QString action = QString::fromLatin1(kind.Action);
    std::vector<TPrepareRead> reads;
    std::vector<int> readRows;  // the packet's line of each read
    // Builds one line from the table's current row, as a single fresh record filled from the
    // action's parameters. If the set names a table and parameters to read, the read is queued
    // along with the line's 0-based index (the count before appending), and the line is completed
    // later. Otherwise Prepare completes it now.
    const auto fill = [&] {
        set->Clear();
        set->Append();
        TActionParams params = ActionParamsOf(*entry);
        table.AddRowParams(action, params);
        table.FillParams(params, set.get(), 0);
        TPrepareRead read;
        if (set->PrepareRead(read.Table, read.Params)) {
            reads.push_back(read);
            readRows.push_back(packet.RecordCount());
        } else {
            set->Prepare();
        }
        AppendRecord(packet, *set);
    };
    if (all) {
        // The row's values are read from the current row: each is made current in turn.
        const int kept = table.CurrentRow;
        const int count = table.GetRecordCount();
        // Rows that cannot be made current, or that sit on a repo board, are skipped, so packet
        // line numbers need not match table rows.
        for (int row = 0; row < count; ++row) {
            table.CurrentRow = row;
            if (table.MoveToCurrent() && !RepoRow(table)) fill();
        }
        // The user's focused row is restored after every row has been visited.
        table.CurrentRow = kept;
        table.MoveToCurrent();
    } else if (table.MoveToCurrent()) {
        fill();
    }
    // With nothing to read, the lines are already complete.
    if (reads.empty()) return true;

    TPrepareReader reader;
    TdlgWorkProgress progress(GetText(QStringLiteral("StoreOrdersToPacket"), QStringLiteral("Reading"),
                                      QStringLiteral("Reading the orders from the server...")),
                              parent);
    // Cancelling aborts the reader's reads. The worker also checks the flag before it starts
    // reading.
    progress.OnCancel = [&reader] { reader.Abort(); };
    bool read = false;
    const bool ran = progress.Run([&](const TdlgWorkProgress::TProgress& report, const std::atomic<bool>& cancel) {
        read = !cancel && reader.Read(reads, report);
    });
    // Run false means the progress dialog did not finish the work. Either way the caller discards
    // the scratch packet.
    if (!ran || !read) return false;
    TBaseParamSet& records = packet.Records();
    for (size_t i = 0; i < reads.size(); ++i) {
        records.SetRecNo(readRows[i] + 1);
        set->Clear();
        set->Append();
        set->AssignRecord(records);
        set->PrepareFrom(reads[i].Records);
        records.SetRecNo(readRows[i] + 1);
        records.AssignRecord(*set);
    }
    return true;
}

// The count fills the number in the second text and also chooses its plural form. The question and
// the count sentence are separated by a blank line.
QString ClearQuestion(int count) {
    const QString question = GetText(QStringLiteral("Consts"), QStringLiteral("SaveToPacketClearQ"),
                                     QStringLiteral("Clear packet before saving orders?"));
    const QString told = GetText(QStringLiteral("Consts"), QStringLiteral("AcceptPacketClearT"),
                                 QStringLiteral("Order packet already contains %d %[order;orders]."));
    return question + QStringLiteral("\r\n\r\n") + FormatPlural(told, {count}, count, count);
}

// Into the user's packet, which the packet dialog then shows.
void ToUserPacket(TTrdTable& table, const TRowsKind& kind, bool all, QWidget* parent) {
    // The model loads the user's packets. Saving on destruction is off, so an early return on
    // cancel or failure leaves the stored packets as they were.
    std::unique_ptr<TPacketModel> model = ObjectFactory().CreateObject<TPacketModel>();
    model->SaveWhenDestroyed = false;  // written once, when every line is in
    model->Init();
    TPacket* packet = model->PacketOfKind(kind.Kind);
    if (!packet) throw Exception(QStringLiteral("order packetnot assigned"));
    bool clear = false;
    // Asked only when the packet already has lines: Yes clears, No appends, and anything else
    // abandons before any read.
    if (packet->RecordCount() > 0) {
        const TMessageAnswer answer = AskYesNoCancel(ClearQuestion(packet->RecordCount()));
        if (answer != TMessageAnswer::Yes && answer != TMessageAnswer::No) return;
        clear = answer == TMessageAnswer::Yes;
    }
    std::unique_ptr<TPacket> rows = NewPacket(kind.Kind);
    // The lines are filled in a separate packet first, so a cancelled or failed read changes
    // nothing in the user's packet.
    if (!FillPacket(table, kind, all, *rows, parent)) return;
    // Clearing also drops the selection and the current line, which would otherwise point at
    // removed records.
    if (clear) {
        packet->Records().Clear();
        packet->Selection.Clear();
        packet->CurrentIndex = -1;
    }
    TBaseParamSet& lines = rows->Records();
    // Lines are copied one at a time through AppendRecord, so each gets a new GUID.
    for (int row = 1; row <= lines.RecordCount(); ++row) {
        lines.SetRecNo(row);
        AppendRecord(*packet, lines);
    }
    // A failed save leaves the packet dialog unopened. The model is released before the dialog is
    // shown.
    if (!model->Save()) return;
    model.reset();
    ShowPacketDialog(kind.Kind, parent);
}

// Into a packet file of their own; "packet.json" is not touched.
void ToFile(TTrdTable& table, const TRowsKind& kind, bool all, QWidget* parent) {
    // The reads run before the file is chosen, and cancelling the file dialog discards the filled
    // lines.
    std::unique_ptr<TPacket> rows = NewPacket(kind.Kind);
    if (!FillPacket(table, kind, all, *rows, parent)) return;
    const QString file = ChoosePacketFile(parent, true);
    if (!file.isEmpty()) rows->SaveToFile(file);
}

}  // namespace

// Throws when the window has no table or the table lacks SECBOARD or SECCODE; windows of other
// tables return quietly. The security and board go to the store dialog only when a row is focused,
// so in all-rows mode they may be empty.
void SaveRowsToPacket(TTableWindow* window, bool all, QWidget* parent) {
    TTrdTable* table = window ? window->Table() : nullptr;
    if (!table) throw Exception(QStringLiteral("table window not found"));
    const TRowsKind* kind = RowsKindOf(window->Code());
    if (!kind) return;
    if (!table->Fields().FieldByName(QStringLiteral("SECBOARD")) ||
        !table->Fields().FieldByName(QStringLiteral("SECCODE")))
        throw Exception(QStringLiteral("table window field not found"));
    const bool focused = table->MoveToCurrent();
    if (!all && !focused) return;
    const QString secCode = focused ? table->GetString(QStringLiteral("SECCODE")) : QString();
    const QString board = focused ? BoardOf(*table) : QString();
    // Only the single-row case is refused here; in all-rows mode FillPacket skips repo rows
    // instead.
    if (!all && RepoRow(*table)) {
        ShowError(GetText(QStringLiteral("Consts"), QStringLiteral("RepoOrderForPacket"),
                          QStringLiteral("Repo orders for package not supported.")));
        return;
    }
    // The count offered is the table's whole row count, repo rows included.
    const int count = all ? table->GetRecordCount() : 1;
    if (count == 0) return;
    // Any result other than packet or file counts as a cancel.
    switch (ShowStoreDialog(count, secCode, board, table->Caption, parent)) {
    case TdlgStoreOrdersToPacket::srPacket: ToUserPacket(*table, *kind, all, parent); break;
    case TdlgStoreOrdersToPacket::srFile: ToFile(*table, *kind, all, parent); break;
    default: break;
    }
}
