/*
 * Builds the sheets toolbar: the checkable sheet buttons share one exclusive group and sit in
 * front of a separator, with the setup and back actions after it. AddSheetButton makes a sheet's
 * button, stores it in the sheet and slots it in by index. UpdateButton refreshes the button's
 * text, icon and Alt shortcut from the sheet and its index, and RemoveButton takes the button off
 * and deletes it. A click on a sheet button is sent out as SheetClicked with that sheet.
 */
#include "views/sheets/sheets_toolbar.h"

#include "core/translator.h"
#include "views/images/image_lists.h"
#include "views/sheets/sheet_list.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>

TSheetsToolbar::TSheetsToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("SheetsToolbar"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    // Only AddSheetButton puts actions in this group, so ShowButtons reaches the sheet buttons and
    // never the setup or back actions.
    group_ = new QActionGroup(this);
    group_->setExclusive(true);
    separator_ = addSeparator();
    setup_ = addAction(QString());
    setup_->setObjectName(QStringLiteral("SetupSheets"));
    back_ = addAction(QString());
    back_->setObjectName(QStringLiteral("BackSheet"));
    // No key of its own: the window's "Return to Previous Sheet" has Alt+Backspace, and Alt+0
    // is "Go To Window".
    back_->setEnabled(false);
    // Texts are set once here and again on each LanguageChange event.
    Translate();
}

void TSheetsToolbar::Translate() {
    setWindowTitle(GetText(QStringLiteral("Main"), QStringLiteral("SheetsToolbar.Caption"), QStringLiteral("Sheets")));
    setup_->setText(
        GetText(QStringLiteral("Main"), QStringLiteral("SetupSheets.Caption"), QStringLiteral("Setup Sheets...")));
    back_->setText(GetText(QStringLiteral("Main"), QStringLiteral("BackSheet.Caption"),
                           QStringLiteral("Return to Previous Sheet")));
}

void TSheetsToolbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) Translate();
    QToolBar::changeEvent(event);
}

QAction* TSheetsToolbar::AddSheetButton(TSheetItem& sheet, int index) {
    auto* button = new QAction(this);
    button->setCheckable(true);
    button->setVisible(false);
    button->setActionGroup(group_);
    TSheetItem* s = &sheet;
    connect(button, &QAction::triggered, this, [this, s] { emit SheetClicked(s); });
    sheet.Button = button;
    UpdateButton(sheet, index);
    // The new button is not yet among actions(), so counting the actions before the separator
    // finds the one now at the index. With three buttons and index 1 it goes before the second,
    // and an index past the last puts it just before the separator.
    const QList<QAction*> all = actions();
    QAction* before = separator_;
    int seen = 0;
    for (QAction* a : all) {
        if (a == separator_) break;
        if (seen++ == index) {
            before = a;
            break;
        }
    }
    insertAction(before, button);
    return button;
}

void TSheetsToolbar::UpdateButton(TSheetItem& sheet, int index) {
    if (!sheet.Button) return;
    sheet.Button->setText(sheet.Caption());
    sheet.Button->setToolTip(sheet.Caption());
    sheet.Button->setIcon(ListImage(TImageListKind::PageImages, sheet.ImageIndex()));
    // Index 0 gets Alt+1 and index 8 gets Alt+9; a negative index or one of 9 and over clears the
    // shortcut.
    sheet.Button->setShortcut(index >= 0 && index < 9 ? QKeySequence(QStringLiteral("Alt+%1").arg(index + 1))
                                                      : QKeySequence());
}

void TSheetsToolbar::RemoveButton(TSheetItem& sheet) {
    if (!sheet.Button) return;
    removeAction(sheet.Button);
    delete sheet.Button;
    sheet.Button = nullptr;
}

void TSheetsToolbar::ShowButtons(bool visible) {
    for (QAction* a : group_->actions()) a->setVisible(visible);
}
