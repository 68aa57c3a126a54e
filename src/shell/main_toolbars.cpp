// The main window's toolbars, and the small one over the top right corner in full-screen mode.

#include "shell/main_window.h"

#include "core/translator.h"
#include "shell/action_catalogue.h"
#include "shell/action_looks.h"
#include "shell/finder_toolbar.h"
#include "shell/main_actions.h"
#include "shell/main_menu_items.h"
#include "shell/main_model.h"
#include "shell/shared_keys.h"
#include "shell/signals_toolbar.h"
#include "tables/trd_table.h"
#include "views/images/image_lists.h"
#include "views/lookups/lookup_dialog.h"
#include "views/sheets/desktop.h"
#include "views/sheets/sheets.h"
#include "views/sheets/sheets_toolbar.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QStackedWidget>
#include <QToolBar>

#include <algorithm>
#include <cstring>

namespace {

// The toolbars whose pictures follow View > Large Icons.
constexpr const char* kSizedToolbars[] = {"StandardToolbar", "ActionsToolbar", "ExchangeTablesToolbar",
                                          "FirmTablesToolbar"};
// Tables go by their pictures (the tip names each): with captions they would not fit one line.
constexpr const char* kPictureToolbars[] = {"ExchangeTablesToolbar", "FirmTablesToolbar"};

}  // namespace

QToolBar* TfrmMain::AddToolbar(const char* name, const char* caption, Qt::ToolBarArea area,
                               std::initializer_list<const char*> actions) {
    auto* bar = new QToolBar(ToolbarText(name, caption), this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(ListImageSize(TImageListKind::Images16), ListImageSize(TImageListKind::Images16)));
    for (const char* a : actions)
        if (QAction* action = Action(a)) bar->addAction(action);
    addToolBar(area, bar);
    desktop_->RegisterToolbar(bar);
    return bar;
}

void TfrmMain::BuildToolbars() {
    for (const TToolbarItems& bar : MainToolbarItems()) {
        // The log-on buttons have a line of their own above the others.
        if (std::strcmp(bar.Name, "ActionsToolbar") == 0) addToolBarBreak(Qt::TopToolBarArea);
        auto* made = AddToolbar(bar.Name, bar.Caption, bar.Area, {});
        for (const char* a : bar.Items)
            if (QAction* action = Action(a)) made->addAction(action);
    }
    auto* finder = new TFinderToolbar(*model_, Action("SecFind"), this);
    finder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    finder->ShowLookup = ExecuteLookupDialog;
    addToolBar(Qt::TopToolBarArea, finder);
    desktop_->RegisterToolbar(finder);
    // Shown over the window's top right corner in full-screen mode only.
    fullScreenBar_ = new QToolBar(ToolbarText("FullScreenToolbar", "Full Screen"), this);
    fullScreenBar_->setObjectName(QStringLiteral("FullScreenToolbar"));
    fullScreenBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fullScreenBar_->setMovable(false);
    fullScreenBar_->setAutoFillBackground(true);
    for (const char* a : {"FullScreenMinimize", "FullScreenRestore", "FullScreenClose"})
        if (QAction* action = Action(a)) fullScreenBar_->addAction(action);
    fullScreenBar_->hide();
    sheetsToolbar_ = new TSheetsToolbar(this);
    DressAction(*sheetsToolbar_->SetupAction(), ActionImageIndex("SetupSheets"));
    DressAction(*sheetsToolbar_->BackAction(), ActionImageIndex("BackSheet"));
    addToolBar(Qt::BottomToolBarArea, sheetsToolbar_);
    desktop_->RegisterToolbar(sheetsToolbar_);
    signalsToolbar_ = new TSignalsToolbar(model_->Signals(), this);
    addToolBar(Qt::BottomToolBarArea, signalsToolbar_);
    desktop_->RegisterToolbar(signalsToolbar_);

    // Every key belongs to one command of the window; Delete and its like run the one that the
    // selected window offers.
    auto* keys = new TSharedKeys(*this, actions_->List(), [this] {
        TTableWindow* window = sheets_->ActiveWindow();
        return window && window->Table() ? window->Table()->RelatedActions : QStringList();
    });
    keys->TakeKeys();
    ApplyToolbarImages();
}

void TfrmMain::ApplyToolbarImages() {
    // The same artwork is drawn for either list, sharp at the size and the screen's scale.
    const int side = ListImageSize(desktop_->LargeIcons ? TImageListKind::Images24 : TImageListKind::Images16);
    for (const char* name : kSizedToolbars) {
        if (QToolBar* bar = desktop_->FindToolbar(QString::fromLatin1(name))) {
            bar->setIconSize(QSize(side, side));
            // Large pictures carry their captions under them, small ones beside them.
            const bool pictures =
                std::find_if(std::begin(kPictureToolbars), std::end(kPictureToolbars),
                             [name](const char* p) { return std::strcmp(p, name) == 0; }) != std::end(kPictureToolbars);
            bar->setToolButtonStyle(pictures               ? Qt::ToolButtonIconOnly
                                    : desktop_->LargeIcons ? Qt::ToolButtonTextUnderIcon
                                                           : Qt::ToolButtonTextBesideIcon);
        }
    }
    if (QAction* a = Action("LargeIcons")) a->setChecked(desktop_->LargeIcons);
}

void TfrmMain::PlaceFullScreenToolbar() {
    fullScreenBar_->adjustSize();
    const QRect client = centre_->geometry();
    fullScreenBar_->move(client.left() + client.width() - fullScreenBar_->width() - 1, client.top());
}
