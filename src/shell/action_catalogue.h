#pragma once

// The main window's actions as data: name, category, caption, shortcut, what kind of action it
// is, the table a browse action opens, the row values it takes, a group's items and the picture.

#include <vector>

struct TActionParam;

enum class TActionKind {
    Simple,   // a command of the window (session, view, tools, data, window, grid, help)
    Menu,     // a placeholder whose visibility carries a role's menu
    Browse,   // opens a table kind on the current sheet
    Execute,  // sends a server transaction
    Group     // runs its current (or default) item
};

struct TActionEntry {
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* Shortcut;  // empty: none
    TActionKind Kind;
    const char* Table;       // browse actions: the table kind; groups: the default action
    const char* Params;      // "NAME=%FIELD;NAME2=%%USERID": what the action takes from the row or the session
    const char* Items = "";  // groups: their items, the default first ("A,B,C")
};

// Every action of the main window, in menu order within each category.
const std::vector<TActionEntry>& ActionCatalogue();
const TActionEntry* FindActionEntry(const char* name);
// The values an action takes from the row, as its Params name them ("NAME=%FIELD").
std::vector<TActionParam> ActionParamsOf(const TActionEntry& entry);
// The action's picture in the main image list (views/images); -1 for none.
int ActionImageIndex(const char* name);
