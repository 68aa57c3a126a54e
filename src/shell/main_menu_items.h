#pragma once

// What the main window's menus and toolbars hold, by action name, so that every name can be
// checked against the action catalogue.

#include <Qt>

#include <vector>

struct TMenuItems {
    // A menu of the menu bar: its object name; a submenu: the placeholder action whose caption
    // it shows and whose visibility (the user's rights) it follows.
    const char* Name;
    const char* Caption;  // menus of the menu bar; submenus take the placeholder's
    // Action names in order; "-" a separator, ">Name" the submenu of that placeholder.
    std::vector<const char*> Items;
};

struct TToolbarItems {
    const char* Name;
    const char* Caption;
    Qt::ToolBarArea Area;
    std::vector<const char*> Items;
};

// The menu bar's menus, in order.
const std::vector<TMenuItems>& MainMenuItems();
// The submenus, found by their placeholder.
const std::vector<TMenuItems>& MainSubmenuItems();
const TMenuItems* FindSubmenuItems(const char* placeholder);
// The toolbars of actions, in order (the finder, sheet and full-screen bars are made apart).
const std::vector<TToolbarItems>& MainToolbarItems();
