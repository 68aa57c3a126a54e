#pragma once

// A logged-on terminal whose sheets live on a plain window (a pager and the sheet bar), with the
// main window's actions over them: what the action tests need of the main window, and no more.

#include "shell/main_actions.h"
#include "table_fixture.h"
#include "views/pager/mdi_pager.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>

#include <initializer_list>
#include <memory>

class TSheetsWindowTest : public TTablesTest {
protected:
    // The sheets named, the first one active.
    void SetUpSheets(std::initializer_list<const char*> names) {
        window = std::make_unique<QMainWindow>();
        auto* pager = new TRavoMdiPager(window.get());
        auto* toolbar = new TSheetsToolbar(window.get());
        window->setCentralWidget(pager);
        window->addToolBar(Qt::BottomToolBarArea, toolbar);
        window->resize(1000, 700);
        window->show();
        sheets = std::make_unique<TSheets>(list);
        bool first = true;
        for (const char* name : names) {
            list.Add(QString(), QString::fromLatin1(name), first, -1);
            first = false;
        }
        sheets->Attach(pager, toolbar);
        sheets->Show();
        actions = std::make_unique<TMainActions>(window.get(), *sheets);
    }
    void TearDown() override {
        actions.reset();
        sheets.reset();
        list.Clear();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TTablesTest::TearDown();
    }
    QAction* A(const char* name) const { return actions->Find(QString::fromLatin1(name)); }

    std::unique_ptr<QMainWindow> window;
    TSheetList list;
    std::unique_ptr<TSheets> sheets;
    std::unique_ptr<TMainActions> actions;
};
