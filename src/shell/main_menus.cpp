// The main window's menu bar and the Move to Sheet submenu.

#include "shell/main_window.h"

#include "core/translator.h"
#include "shell/main_actions.h"
#include "shell/main_menu_items.h"
#include "views/images/image_lists.h"
#include "views/sheets/sheet_list.h"
#include "views/sheets/sheet_menus.h"
#include "views/sheets/sheets.h"
#include "views/sheets/table_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cstring>

namespace {

QString MainText(const char* key, const char* english) {
    return GetText(QStringLiteral("Main"), QString::fromLatin1(key) + QStringLiteral(".Caption"),
                   QString::fromUtf8(english));
}

}  // namespace

QMenu* TfrmMain::AddMenu(const char* name, const char* caption, std::initializer_list<const char*> actions) {
    QMenu* menu = menuBar()->addMenu(MainText(name, caption));
    menu->setObjectName(QString::fromLatin1(name));
    FillMenu(menu, std::vector<const char*>(actions));
    return menu;
}

void TfrmMain::FillMenu(QMenu* menu, const std::vector<const char*>& items) {
    for (const char* a : items) {
        if (std::strcmp(a, "-") == 0) {
            menu->addSeparator();
        } else if (*a == '>') {
            const TMenuItems* sub = FindSubmenuItems(a + 1);
            QAction* holder = Action(a + 1);
            if (!sub || !holder) continue;
            QMenu* submenu = menu->addMenu(holder->text());
            submenu->setObjectName(QString::fromLatin1(a + 1) + QStringLiteral("Menu"));
            FillMenu(submenu, sub->Items);
            // The placeholder's visibility (the user's rights) and caption are the submenu's.
            submenu->menuAction()->setVisible(holder->isVisible());
            connect(holder, &QAction::changed, submenu, [submenu, holder] {
                submenu->menuAction()->setVisible(holder->isVisible());
                submenu->setTitle(holder->text());
            });
        } else if (QAction* action = Action(a)) {
            menu->addAction(action);
        }
    }
}

void TfrmMain::BuildMenus() {
    for (const TMenuItems& menu : MainMenuItems()) {
        QMenu* made = AddMenu(menu.Name, menu.Caption, {});
        FillMenu(made, menu.Items);
    }
    // A window's row menu offers the commands of the main window.
    sheets_->Menus().FindAction = [this](const QString& name) { return actions_->Find(name); };
}

void TfrmMain::FillMoveToSheet(QMenu* menu) {
    menu->clear();
    TTableWindow* window = sheets_->ActiveWindow();
    for (int i = 0; i < list_->Count(); ++i) {
        TSheetItem* sheet = list_->At(i);
        QAction* item = menu->addAction(ListImage(TImageListKind::PageImages, sheet->ImageIndex()), sheet->Caption());
        item->setToolTip(sheet->Id());
        item->setEnabled(window && sheet != list_->Active());
        connect(item, &QAction::triggered, this, [this, window, sheet] {
            if (window && list_->IndexOf(sheet) >= 0) sheets_->MoveWindowToSheet(window, sheet);
        });
    }
}
