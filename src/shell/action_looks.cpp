/*
 * Gives main window actions their picture from the 16-pixel main image list and a tool tip built
 * from the caption and the key, refreshed whenever the action changes.
 */
#include "shell/action_looks.h"

#include "views/images/image_lists.h"

#include <QAction>
#include <QRegularExpression>

QString ToolTipOf(const QAction& action) {
    QString caption = action.text();
    // An ampersand not followed by another is dropped, so "&Save" becomes "Save" and "A&&B"
    // becomes "A&B", which keeps a literal ampersand.
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char('.')) || caption.endsWith(QChar(0x2026))) caption.chop(1);
    const QKeySequence key = action.shortcut();
    if (key.isEmpty()) return caption;
    return QStringLiteral("%1 (%2)").arg(caption, key.toString(QKeySequence::NativeText));
}

void DressAction(QAction& action, int imageIndex) {
    action.setProperty("imageIndex", imageIndex);
    if (imageIndex >= 0) action.setIcon(ListImage(TImageListKind::Images16, imageIndex));
    // Actions with a non-empty "items" list are groups, which stop here with only their picture.
    if (!action.property("items").toStringList().isEmpty()) return;
    QAction* a = &action;
    const auto update = [a] {
        const QString tip = ToolTipOf(*a);
        if (a->toolTip() != tip) a->setToolTip(tip);  // setting it tells "changed" once more
    };
    update();
    // Changes to the caption or shortcut re-run update; the inequality test above ends the loop
    // that setToolTip's own signal would start.
    QObject::connect(a, &QAction::changed, a, update);
}
