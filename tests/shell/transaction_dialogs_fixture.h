#pragma once

// A logged-on terminal with one sheet, the action table and the shell's dialogs registered:
// the transaction actions open their dialogs as in the main window.

#include "sheets_window_fixture.h"
#include "shell/transaction_dialogs.h"
#include "trading/transactions.h"

#include <QAction>

#include <memory>

class TTransactionDialogsTest : public TSheetsWindowTest {
protected:
    void SetUp() override {
        TSheetsWindowTest::SetUp();
        SetUpSheets({"A"});
        transactions = std::make_unique<TTransactions>();
        actions->Transactions = transactions.get();
        dialogs = std::make_unique<TShellTransactionDialogs>(window.get());
        RegisterTransactionDialogs(*dialogs);
    }
    void TearDown() override {
        dialogs.reset();
        actions.reset();
        transactions.reset();
        TSheetsWindowTest::TearDown();
    }
    // Runs the action as its menu entry does, whether or not the current row enables it.
    void Trigger(const char* name) {
        QAction* a = actions->Find(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->setEnabled(true);
        a->trigger();
    }

    std::unique_ptr<TTransactions> transactions;
    std::unique_ptr<TShellTransactionDialogs> dialogs;
};
