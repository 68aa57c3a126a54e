// Building a packet: the dialog plugged in for Add and Edit, checking, deleting and clearing, and
// the run options kept between sessions.

#include "packet_fixture.h"

#include "core/app_folders.h"
#include "core/exception.h"
#include "memtable/memory_table.h"
#include "packets/packet_kinds.h"
#include "packets/packet_settings.h"
#include "packets/process_info.h"
#include "tables/param_set.h"
#include "trading/transactions.h"

#include <QDir>

namespace {

// The dialog stand-in: answers as told, after changing the set as told.
struct TFakeDialog {
    // What the editor returns, as if OK (true) or Cancel had been pressed.
    bool Answer = true;
    // Applied to the set before the answer, in place of what a user would enter.
    std::function<void(TBaseParamSet&)> Change;
    // Each dialog kind and mode asked for, in call order.
    std::vector<std::pair<TTranDialog, int>> Opened;
    // The SENTRECV text the set held when the dialog opened, if the set has that field.
    QString SentRecvSeen;
};

class PacketEdit : public TPacketsTest {
protected:
    // Installs the fake as the packet editor, so Add and Edit open no window; TearDown removes it
    // again so the callback holding this fixture does not outlive it.
    void SetUp() override {
        TPacketsTest::SetUp();
        SetPacketEditor([this](TTranDialog dialog, int mode, TBaseParamSet& set) {
            fake.Opened.emplace_back(dialog, mode);
            // Read before Change runs, so it records what the packet put in rather than what the
            // dialog set.
            if (set.FindField("SENTRECV")) fake.SentRecvSeen = set.DisplayText("SENTRECV");
            if (fake.Change) fake.Change(set);
            return fake.Answer;
        });
    }
    void TearDown() override {
        SetPacketEditor(nullptr);
        TPacketsTest::TearDown();
    }
    // Three orders, quantities 1, 2 and 3.
    void FillThree(TPacket& packet) {
        // Each record also gets TRANSTATUS 0.
        for (int q = 1; q <= 3; ++q)
            AddRecord(packet, {{"SECCODE", "PLAG"}, {"SECBOARD", "EQBR"}, {"QUANTITY", q}, {"TRANSTATUS", 0}});
    }
    // Joins all quantities with commas, e.g. "1,20,3", to check both order and values in one
    // comparison.
    static QString Quantities(const TPacket& packet) {
        QStringList q;
        for (int row = 0; row < packet.RecordCount(); ++row) q << Cell(packet, row, "QUANTITY");
        return q.join(',');
    }
    TFakeDialog fake;
};

TEST_F(PacketEdit, AddAppendsWhatTheDialogEnteredWithAGuidOfItsOwn) {
    TOrdersPacket orders;
    fake.Change = [](TBaseParamSet& set) {
        set.SetAsString("SECCODE", "PLAG");
        set.SetAsString("SECBOARD", "EQBR");
        set.SetAsInt64("QUANTITY", 9);
    };
    orders.Add();
    ASSERT_EQ(orders.RecordCount(), 1);
    // One Add opens the order dialog once, with mode 4.
    EXPECT_EQ(fake.Opened, (std::vector<std::pair<TTranDialog, int>>{{TTranDialog::Order, 4}}));
    EXPECT_EQ(Quantities(orders), "9");
    // 36 characters is the length of a GUID in hyphenated text form.
    EXPECT_EQ(orders.Guid(0).size(), 36);

    fake.Answer = false;
    orders.Add();
    EXPECT_EQ(orders.RecordCount(), 1) << "a dialog closed without OK adds nothing";

    // A deal's direction is chosen again in its dialog.
    TNegdealsPacket deals;
    // The dialog sets 'R', but it opened with SENTRECV " ", so a new deal starts with no direction
    // chosen.
    fake.Change = [](TBaseParamSet& set) { set.SetAsChar("SENTRECV", 'R'); };
    deals.Add();
    EXPECT_EQ(fake.Opened.back().first, TTranDialog::Negdeal);
    EXPECT_EQ(fake.SentRecvSeen, " ");
}

TEST_F(PacketEdit, EditChangesTheCheckedOrElseTheFocusedRecordKeepingGuidAndStatus) {
    TOrdersPacket orders;
    FillThree(orders);
    orders.SetStatus(1, psFailed);
    const QString guid = orders.Guid(1);
    fake.Change = [](TBaseParamSet& set) {
        set.SetAsInt64("QUANTITY", set.AsInt64("QUANTITY") * 10);
        set.SetAsInteger("TRANSTATUS", psNotEntered);
    };
    // Row 1 is checked and row 2 is focused, so Edit changes only row 1. Its GUID and psFailed
    // status survive even though the dialog set TRANSTATUS.
    orders.SetChecked(1, true);
    orders.SetFocusedRow(2);
    orders.Edit();
    EXPECT_EQ(Quantities(orders), "1,20,3");
    EXPECT_EQ(orders.Guid(1), guid);
    EXPECT_EQ(orders.Status(1), psFailed);

    // With nothing checked, Edit falls back to the focused row 2.
    orders.SetChecked(1, false);
    orders.Edit();
    EXPECT_EQ(Quantities(orders), "1,20,30");

    fake.Answer = false;
    orders.Edit();
    EXPECT_EQ(Quantities(orders), "1,20,30") << "Cancel keeps the record";
}

TEST_F(PacketEdit, DeleteRemovesTheCheckedRecordsOrElseTheFocusedOne) {
    struct TCase {
        const char* What;
        std::vector<int> Checked;
        int Focused;
        TMessageAnswer Answer;
        const char* Asked;
        const char* Left;
    };
    // Delete takes the checked rows, in whatever order they were checked, or else the focused one,
    // and first asks once, giving the count. No keeps everything; with nothing checked and no
    // focus (-1), nothing is asked.
    const TCase cases[] = {
        {"one checked, another focused", {1}, 2, TMessageAnswer::Yes, "Delete 1 record?", "1,3"},
        {"two checked", {2, 0}, 1, TMessageAnswer::Yes, "Delete 2 records?", "2"},
        {"none checked", {}, 2, TMessageAnswer::Yes, "Delete 1 record?", "1,2"},
        {"answered No", {0, 1}, 2, TMessageAnswer::No, "Delete 2 records?", "1,2,3"},
        {"nothing to delete", {}, -1, TMessageAnswer::Yes, nullptr, "1,2,3"},
    };
    for (const TCase& c : cases) {
        messages.Messages.clear();
        messages.Answer = c.Answer;
        TOrdersPacket orders;
        FillThree(orders);
        for (int row : c.Checked) orders.SetChecked(row, true);
        orders.SetFocusedRow(c.Focused);
        orders.Delete();
        EXPECT_EQ(Quantities(orders), c.Left) << c.What;
        EXPECT_EQ(messages.Texts(), c.Asked ? QStringList{c.Asked} : QStringList()) << c.What;
        // After a Yes, no check is left standing.
        if (c.Answer == TMessageAnswer::Yes) {
            EXPECT_EQ(orders.CheckedCount(), 0) << c.What;
        }
    }
}

TEST_F(PacketEdit, CheckingClearingAndSelectingAll) {
    TOrdersPacket orders;
    FillThree(orders);
    orders.SetChecked(2, true);
    orders.SetChecked(0, true);
    // Selection lists GUIDs in the order they were checked: row 2, then row 0.
    EXPECT_EQ(orders.Selection.Items(), QStringList({orders.Guid(2), orders.Guid(0)})) << "in checking order";
    EXPECT_TRUE(orders.IsChecked(0));
    EXPECT_FALSE(orders.IsChecked(1));
    // Unchecking a row that was never checked throws, because its GUID is not in the selection.
    EXPECT_THROW(orders.SetChecked(1, false), Exception) << "guid not found";
    orders.SelectAll();
    EXPECT_EQ(orders.CheckedCount(), 3);

    // Clear asks first: No keeps all three records, and Yes removes them along with their checks.
    messages.Answer = TMessageAnswer::No;
    orders.Clear();
    EXPECT_EQ(orders.RecordCount(), 3);
    messages.Answer = TMessageAnswer::Yes;
    orders.Clear();
    EXPECT_EQ(orders.RecordCount(), 0);
    EXPECT_EQ(orders.CheckedCount(), 0);
    EXPECT_EQ(messages.Texts(), QStringList({"Clear packet?", "Clear packet?"}));
}

// FromOptions copies the run options into the settings, and Save writes them as JSON to the user's
// roaming folder. A fresh Init reads them back, and ToOptions returns them.
TEST_F(PacketEdit, RunOptionsAreKeptAndADamagedSettingsFileIsSaid) {
    {
        TPacketSettings settings;
        ASSERT_TRUE(settings.Init());
        EXPECT_FALSE(settings.DeleteAfterSuccess);
        TInputProcessInfo options;
        options.DeleteExecuted = true;
        options.ShowSuccess = true;
        settings.FromOptions(options);
        ASSERT_TRUE(settings.Save());
    }
    const QString file = AppFolders->FileName(TAppFolders::fUserRoaming, "packetsettings.json");
    // The exact text: two-space indent and a fixed key order, with DeleteExecuted stored as
    // DeleteAfterSuccess and ShowSuccess as ShowSuccessExecResults.
    EXPECT_EQ(ReadFileBytes(file),
              "{\n  \"PacketSettings\": {\n    \"DeleteAfterSuccess\": true,\n    \"ExecuteAgainSuccess\": false,\n"
              "    \"ValidateParameters\": false,\n    \"RequireEntryConfirm\": false,\n"
              "    \"ShowSuccessExecResults\": true,\n    \"CloseDialogAfterExec\": false\n  }\n}\n");
    {
        TPacketSettings settings;
        ASSERT_TRUE(settings.Init());
        TInputProcessInfo options;
        settings.ToOptions(options);
        EXPECT_TRUE(options.DeleteExecuted);
        EXPECT_TRUE(options.ShowSuccess);
        EXPECT_FALSE(options.ExecuteAgain);
    }
    // JSON without "PacketSettings" makes Init fail. The defaults stay, and the error message
    // names the file.
    WriteFileBytes(file, R"({"Settings": {}})");
    TPacketSettings settings;
    EXPECT_FALSE(settings.Init());
    EXPECT_FALSE(settings.ShowSuccessExecResults);
    EXPECT_EQ(Errors(), QString("Ошибочный формат файла настроек пользователя \"%1\".").arg(file));
}

}  // namespace
