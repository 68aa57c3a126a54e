// The main window's own texts again in the language just chosen: the menu bar, the actions and
// their tips, the toolbars' names, the centre hint, the status line and the waiting panel.

#include "shell/main_window.h"

#include "core/translator.h"
#include "shell/main_actions.h"
#include "shell/main_menu_items.h"
#include "shell/main_model.h"
#include "views/sheets/main_context.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>

QString TfrmMain::IdleText() {
    return GetText(QStringLiteral("Main"), QStringLiteral("Idle"),
                   QStringLiteral("Log on to start work (Session, Log On)."));
}

QString TfrmMain::ToolbarText(const char* name, const char* english) {
    return GetText(QStringLiteral("BaseMain"), QString::fromLatin1(name) + QStringLiteral(".Caption"),
                   QString::fromUtf8(english));
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) Retranslate();
}

void TfrmMain::Retranslate() {
    actions_->Retranslate();
    // Groups take their tips from the items just renamed.
    context_->UpdateGroups();
    for (const TMenuItems& items : MainMenuItems())
        if (auto* menu = menuBar()->findChild<QMenu*>(QString::fromLatin1(items.Name), Qt::FindDirectChildrenOnly))
            menu->setTitle(GetText(QStringLiteral("Main"), QString::fromLatin1(items.Name) + QStringLiteral(".Caption"),
                                   QString::fromUtf8(items.Caption)));
    for (const TToolbarItems& items : MainToolbarItems())
        if (auto* bar = findChild<QToolBar*>(QString::fromLatin1(items.Name), Qt::FindDirectChildrenOnly))
            bar->setWindowTitle(ToolbarText(items.Name, items.Caption));
    fullScreenBar_->setWindowTitle(ToolbarText("FullScreenToolbar", "Full Screen"));
    if (auto* idle = centre_->findChild<QLabel*>(QStringLiteral("panDefault"))) idle->setText(IdleText());
    if (Waiting() && waitDefault_) ShowWait(QString());
    UpdateStatus();
}
