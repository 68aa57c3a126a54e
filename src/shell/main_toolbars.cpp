// The main window's toolbars, and the small one over the top right corner in full-screen mode.

#include "shell/main_window.h"

#include "core/translator.h"
#include "shell/finder_toolbar.h"
#include "shell/main_actions.h"
#include "shell/main_model.h"
#include "views/lookups/lookup_dialog.h"
#include "views/sheets/desktop.h"
#include "views/sheets/sheets_toolbar.h"

#include <QAction>
#include <QStackedWidget>
#include <QToolBar>

QToolBar* TfrmMain::AddToolbar(const char* name, const char* caption, Qt::ToolBarArea area,
                               std::initializer_list<const char*> actions) {
    auto* bar = new QToolBar(GetText(QStringLiteral("BaseMain"), QString::fromLatin1(name) + QStringLiteral(".Caption"),
                                     QString::fromUtf8(caption)),
                             this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* a : actions)
        if (QAction* action = Action(a)) bar->addAction(action);
    addToolBar(area, bar);
    desktop_->RegisterToolbar(bar);
    return bar;
}

void TfrmMain::BuildToolbars() {
    AddToolbar("StandardToolbar", "Standard", Qt::TopToolBarArea, {"Connect", "Disconnect"});
    addToolBarBreak(Qt::TopToolBarArea);
    AddToolbar("ActionsToolbar", "Actions", Qt::TopToolBarArea, {"EnterGroup", "EditGroup", "WdGroup", "SendMessage"});
    AddToolbar("ExchangeTablesToolbar", "Exchange Tables", Qt::TopToolBarArea, {"Secs", "OrderbookGroup", "AllTrades"});
    AddToolbar(
        "FirmTablesToolbar", "Firm Tables", Qt::TopToolBarArea,
        {"Orders", "SentNegdeals", "ReceivedNegdeals", "Trades", "USTrades", "Positions", "SecPos", "BCMessages"});
    auto* finder = new TFinderToolbar(*model_, Action("SecFind"), this);
    finder->ShowLookup = ExecuteLookupDialog;
    addToolBar(Qt::TopToolBarArea, finder);
    desktop_->RegisterToolbar(finder);
    // Shown over the window's top right corner in full-screen mode only.
    fullScreenBar_ = new QToolBar(
        GetText(QStringLiteral("BaseMain"), QStringLiteral("FullScreenToolbar.Caption"), QStringLiteral("Full Screen")),
        this);
    fullScreenBar_->setObjectName(QStringLiteral("FullScreenToolbar"));
    fullScreenBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fullScreenBar_->setMovable(false);
    fullScreenBar_->setAutoFillBackground(true);
    for (const char* a : {"FullScreenMinimize", "FullScreenRestore", "FullScreenClose"})
        if (QAction* action = Action(a)) fullScreenBar_->addAction(action);
    fullScreenBar_->hide();
    sheetsToolbar_ = new TSheetsToolbar(this);
    addToolBar(Qt::BottomToolBarArea, sheetsToolbar_);
    desktop_->RegisterToolbar(sheetsToolbar_);
}

void TfrmMain::PlaceFullScreenToolbar() {
    fullScreenBar_->adjustSize();
    const QRect client = centre_->geometry();
    fullScreenBar_->move(client.left() + client.width() - fullScreenBar_->width() - 1, client.top());
}
