#pragma once

// The visible buttons of a dialog from left to right, by object name.

#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <algorithm>

inline QStringList ButtonRow(const QWidget& dialog) {
    QList<QPushButton*> buttons;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isVisibleTo(&dialog)) buttons << b;
    std::sort(buttons.begin(), buttons.end(), [&](QPushButton* a, QPushButton* b) {
        return a->mapTo(&dialog, QPoint()).x() < b->mapTo(&dialog, QPoint()).x();
    });
    QStringList names;
    for (QPushButton* b : buttons) names << b->objectName();
    return names;
}
