#pragma once

// A packet: a list of prepared transactions of one kind (orders, negotiated deals, quotes, repo
// quotes or asset withdrawals), entered later in one run. Each record of `Records` is one entry,
// named by its GUID; its TRANSTATUS is 0 not entered yet, 1 entered, 2 failed or declined.
// Main thread only, except TPacketFileReader::Read (packet_file.h).

#include "core/collection.h"
#include "packets/process_info.h"
#include "packets/select_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TBaseParamSet;
class TDPublisher;
class TPacketModel;
struct TPacketFileContent;
struct TPacketKind;
enum class TParamSetKind;
enum class TTranDialog;

// Opens a transaction's dialog on the set in a dialog mode (4: into a packet); true when the user
// closed it with OK, the set then holding what was entered.
using TPacketEditor = std::function<bool(TTranDialog dialog, int dialogMode, TBaseParamSet& set)>;
// The shell's dialogs; none: Add and Edit change nothing.
void SetPacketEditor(TPacketEditor editor);

// Record statuses (field TRANSTATUS). Unknown: sent, but its answer never came (a lost answer, a
// halt, a crash); runs skip it until the user says whether it was entered.
enum : int { psNotEntered = 0, psEntered = 1, psFailed = 2, psUnknown = 3 };

class TPacket;
// The shell's execution dialog over a packet whose Progress is prepared; true when it closed
// with OK.
using TPacketRunDialog = std::function<bool(TPacket& packet)>;
void SetPacketRunDialog(TPacketRunDialog dialog);

// Events on the model's publisher.
enum : int32_t { evPacketChanged = 500, evPacketRunDone = 502 };

class TPacket : public TDCollectionItem {
public:
    ~TPacket() override;

    // ---- the kind ----
    int Kind() const;  // 1 orders ... 5 asset withdrawals
    TParamSetKind ParamSetKind() const;
    TTranDialog Dialog() const;
    // The tab's caption and the right that enables it (ORD, NEG, QUO, RQUO, TRF).
    QString Caption() const;
    QString Right() const;
    // Field names of the grid's columns (found ignoring case) and their widths in pixels.
    QStringList GridColumns() const;
    QList<int> GridColumnWidths() const;
    // The columns of the semicolon-separated file, as its kind lists them.
    QString CsvColumns() const;
    // The server transaction: the name in "packet.json" and ".pkt" files.
    QString TableName() const;

    // A set of the kind, initialised with one empty record.
    std::unique_ptr<TBaseParamSet> NewParamSet() const;
    // The kind's dialog on the set (the injected editor).
    virtual bool EditRecord(int dialogMode, TBaseParamSet& set);

    // ---- the records ----
    TBaseParamSet& Records() const { return *records_; }
    int RecordCount() const;
    // The GUID of a 0-based row; empty outside the records.
    QString Guid(int row) const;
    // The row of a GUID, or -1.
    int FindRecord(const QString& guid) const;
    int Status(int row) const;
    void SetStatus(int row, int status);
    // The server's last answer to a row ("(code) text"), or why it was not sent (field TEXT).
    QString ResultText(int row) const;
    void SetResultText(int row, const QString& text);
    // The user looked at ORDERS: a row whose outcome was unknown is marked entered, or not
    // entered (so that the next run sends it). False for a row of any other status. Publishes 500.
    bool MarkUnknown(int row, bool entered);

    TInputProcessInfo Options;
    TOutputProcessInfo Progress;
    TSelectList Selection;
    bool RunAll = true;
    int CurrentIndex = -1;  // the focused row, -1 for none
    bool AskConfirmation = false;

    // ---- operations; each ends by publishing 500 ----
    // The kind's dialog on a new set; OK appends it with a GUID of its own.
    void Add();
    // The one checked record, or else the focused one, through the dialog; it keeps GUID and status.
    void Edit();
    // After a Yes: the checked records, or the focused one when none is checked.
    void Delete();
    // After a Yes: every record.
    void Clear();
    // Checks every record; publishes 500 with 1.
    void SelectAll();
    // Raises "guid not found" when unchecking a row that is not checked.
    void SetChecked(int row, bool checked);
    bool IsChecked(int row) const;
    int CheckedCount() const { return Selection.Count(); }
    void SetFocusedRow(int row);
    // Enter the whole packet, or its checked records, in one run: prepares Progress and opens the
    // execution dialog; false without one.
    bool ExecuteAll();
    bool ExecuteSelected();

    // Appends a ".pkt" (JSON, UTF-8) or ".csv" file read whole; raises "wrong file format" for any
    // other extension. False, after telling the user, when the file was refused.
    bool LoadFromFile(const QString& fileName);
    // Appends what TPacketFileReader read (on the main thread); refused content appends nothing and
    // tells the user. Publishes 500 either way.
    bool Append(const TPacketFileContent& content);
    // The same a slice at a time, so that the main thread paints and answers between slices: the
    // records from `from` on for about `budgetMs` (one at least; all when negative), then 500. The
    // record to go on from (the content's record count when all are in), or -1 when nothing more
    // goes in: refused content (told as Append tells it), or a failure (logged).
    int AppendSlice(const TPacketFileContent& content, int from, int budgetMs);
    // Writes the packet as ".pkt" or ".csv" at once; nothing for an empty name. False after telling
    // the user when the file could not be written.
    bool SaveToFile(const QString& fileName) const;

    // The publisher of the model the packet belongs to; null for a packet of its own.
    TDPublisher* Publisher() const;
    // The model the packet belongs to (its file and run journal); null for a packet of its own.
    TPacketModel* Model() const;
    void Publish(int32_t eventId = evPacketChanged, intptr_t param = 0) const;

    // The status texts of the grid: "Success" for 1, "Error" for 2, empty otherwise.
    static QString StatusText(int status);

protected:
    explicit TPacket(const TPacketKind& kind);
    // Makes `Records` (no record, statuses labelled); the kinds call it from their constructors.
    virtual void CreateTable();

private:
    // The row Edit works on, or -1.
    int EditRow() const;
    // Appends from the record `next` on for about `budgetMs`, moving `next` past what went in.
    void AppendRecords(const TPacketFileContent& content, int& next, int budgetMs);
    const TPacketKind& kind_;
    std::unique_ptr<TBaseParamSet> records_;
};
