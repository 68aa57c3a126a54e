/*
 * Shows the signal manager's state as one drop-down button on a toolbar. The button's text and
 * icon follow the manager's status. Its menu holds one item per signal, whose text and bold font
 * follow that signal's counts. Clicking the button's main part asks the manager to mark the first
 * signal with news, and choosing an item marks that signal read by its list index. Because items
 * carry list indexes, Rebuild must run again when the list changes; UpdateItem and ShowStatus
 * refresh a single item or the button without rebuilding.
 */
#include "shell/signals_toolbar.h"

#include "core/translator.h"
#include "signals/signal_manager.h"
#include "views/images/image_lists.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

namespace {

QString ToolbarCaption() {
    // Read again in Rebuild, so a change of language reaches the toolbar's title.
    return GetText(QStringLiteral("BaseMain"), QStringLiteral("SignalsToolbar.Caption"), QStringLiteral("Signals"));
}

// The numbers go after a tab: the menu shows them right-aligned, in the shortcut column.
QString ItemText(const TBaseSignal& signal) {
    // A signal captioned "Trades" with 2 new of 15 rows shows as "Trades:\t2/15".
    return QStringLiteral("%1:\t%2/%3").arg(signal.Caption()).arg(signal.NewCount).arg(signal.TotalCount);
}

}  // namespace

TSignalsToolbar::TSignalsToolbar(TSignalManager& manager, QWidget* parent)
    : QToolBar(ToolbarCaption(), parent), manager_(manager) {
    setObjectName(QStringLiteral("SignalsToolbar"));
    const int size = ListImageSize(TImageListKind::Images16);
    setIconSize(QSize(size, size));
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("SignalsButton"));
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // With MenuButtonPopup, the main part emits clicked and only the arrow opens the menu, so the
    // two do different things.
    button_->setPopupMode(QToolButton::MenuButtonPopup);
    // Reached with Tab like any control; Down or Alt+Down opens the list.
    button_->setFocusPolicy(Qt::StrongFocus);
    // The filter adds the keys that open the menu from the keyboard.
    button_->installEventFilter(this);
    menu_ = new QMenu(button_);
    menu_->setObjectName(QStringLiteral("SignalsMenu"));
    button_->setMenu(menu_);
    // Emitted only for the main part of the button, not when the menu is opened.
    connect(button_, &QToolButton::clicked, this, [this] { manager_.MarkFirstWithNews(); });
    addWidget(button_);
    Rebuild();
}

bool TSignalsToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Down, which includes Alt+Down, or F4 opens the menu, and the key is consumed.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_F4) {
            button_->showMenu();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

void TSignalsToolbar::Rebuild() {
    setWindowTitle(ToolbarCaption());
    // The old items belong to the menu and go with it, taking their connections along.
    menu_->clear();
    const TSignalList& list = manager_.Signals();
    for (size_t i = 0; i < list.size(); ++i) {
        QAction* action = menu_->addAction(QString());
        // The item keeps its list index, which is how UpdateItem finds it again.
        action->setData(static_cast<int>(i));
        action->setIcon(ListImage(TImageListKind::Images16, list[i]->ImageIndex()));
        ShowItem(action, *list[i]);
        const int index = static_cast<int>(i);
        // The index is fixed when the item is made, so it is valid only until the manager's list
        // changes.
        connect(action, &QAction::triggered, this, [this, index] { manager_.MarkAsRead(index); });
        // Messages stand apart from the table signals.
        if (i == 0 && list.size() > 1) menu_->addSeparator();
    }
    ShowStatus();
}

void TSignalsToolbar::ShowStatus() {
    const TSignalData& status = manager_.Status();
    // A status of kind 0, or one without text, shows the manager's fixed caption instead.
    button_->setText(status.Kind == 0 || status.Text.isEmpty() ? TSignalManager::Caption() : status.Text);
    QIcon icon;
    // The picture is looked up only while Blink is set: the first signal of the status's kind
    // supplies it.
    if (status.Kind != 0 && status.Blink)
        for (const auto& signal : manager_.Signals())
            if (signal->SignalKind() == status.Kind) {
                icon = ListImage(TImageListKind::Images16, signal->ImageIndex());
                break;
            }
    // Any status of a nonzero kind without a picture gets a transparent pixmap of the toolbar's
    // icon size; kind 0 gets a null icon and loses the room.
    if (icon.isNull() && status.Kind != 0) {
        // The blink's dark half keeps the picture's room so the text does not jump.
        QPixmap blank(iconSize());
        blank.fill(Qt::transparent);
        icon = QIcon(blank);
    }
    button_->setIcon(icon);
}

void TSignalsToolbar::UpdateItem(const TBaseSignal* signal) {
    const TSignalList& list = manager_.Signals();
    for (QAction* action : menu_->actions()) {
        // Separators carry no index.
        if (action->isSeparator()) continue;
        const int index = action->data().toInt();
        // Indexes outside the list are skipped, and the signal is matched by address, so every
        // item showing it is refreshed.
        if (index >= 0 && index < static_cast<int>(list.size()) && list[static_cast<size_t>(index)].get() == signal)
            ShowItem(action, *signal);
    }
}

void TSignalsToolbar::ShowItem(QAction* action, const TBaseSignal& signal) {
    action->setText(ItemText(signal));
    QFont font = action->font();
    // Bold while the signal has rows not yet read.
    font.setBold(signal.NewCount > 0);
    action->setFont(font);
}
