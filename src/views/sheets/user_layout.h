#pragma once

// The user's layout, "layout.json": the toolbars' places, the sheets with their windows (kind,
// parameters, place, state, columns, sort and filters) and the dialogs' places. Everything read
// is checked before it reaches a table or a widget: a file from another version, another user or
// a damaged one loads what it can and reports the rest once.

#include <QString>
#include <QStringList>

class TDesktop;
class TDialogs;
class TSheetList;

class TUserLayout {
public:
    TUserLayout(TSheetList& sheets, TDesktop& desktop, TDialogs& dialogs);

    // From the user's file, else the common one; without either the defaults, saved at once.
    bool Load(const QString& userFile, const QString& commonFile);
    // False when the file cannot be read or is not a layout (reported as
    // "UserLayout.LoadFile error"); parts that could not be used are reported once.
    bool LoadFile(const QString& fileName);
    // Written whole or not at all; false on a failure (reported as "UserLayout.SaveFile error").
    bool SaveFile(const QString& fileName);
    // One sheet "Default" and the toolbars' default places.
    void Reset();

    // What the last load could not use, one line each.
    const QStringList& Problems() const { return problems_; }

private:
    void Read(const QString& fileName);
    TSheetList& sheets_;
    TDesktop& desktop_;
    TDialogs& dialogs_;
    QStringList problems_;
};
