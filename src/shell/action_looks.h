#pragma once

// How a main window action looks in menus and on toolbars: its picture from the main image
// list, and a tool tip that names the command and its key.

#include <QString>

class QAction;

// The picture (-1: none) and a tool tip kept in step with the caption and the key. A group's tool
// tip is its current item's (the context copies it), so groups only get the picture.
void DressAction(QAction& action, int imageIndex);
// The caption without its mnemonic and trailing dots, then the key in brackets when it has one.
QString ToolTipOf(const QAction& action);
