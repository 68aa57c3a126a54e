/*
 * Keeps a list of toolbar placements (dock, row, position, visibility) keyed by toolbar object
 * name, and moves the registered QToolBar widgets of a QMainWindow to match it. SetBar edits the
 * list unless the mode is closed; BeginLoad opens it, and Apply marks it applied and lays the
 * toolbars out. ReadBack works the other way, taking pixel coordinates from the window and turning
 * them into row numbers per dock so the list can be saved. Dock names are dkTop, dkBottom, dkLeft
 * and dkRight.
 */
#include "views/sheets/desktop.h"

#include <QMainWindow>
#include <QToolBar>

#include <algorithm>
#include <map>

namespace {

// Any other name falls back to the top area.
Qt::ToolBarArea AreaOf(const QString& dock) {
    if (dock == QLatin1String("dkBottom")) return Qt::BottomToolBarArea;
    if (dock == QLatin1String("dkLeft")) return Qt::LeftToolBarArea;
    if (dock == QLatin1String("dkRight")) return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

// Anything but bottom, left and right, including Qt::NoToolBarArea, reads back as dkTop.
QString DockOf(Qt::ToolBarArea area) {
    switch (area) {
    case Qt::BottomToolBarArea: return QStringLiteral("dkBottom");
    case Qt::LeftToolBarArea: return QStringLiteral("dkLeft");
    case Qt::RightToolBarArea: return QStringLiteral("dkRight");
    default: return QStringLiteral("dkTop");
    }
}

}  // namespace

void TDesktop::RegisterToolbar(QToolBar* toolbar) {
    // Null and already registered toolbars are ignored, so no toolbar is placed twice.
    if (toolbar && std::find(toolbars_.begin(), toolbars_.end(), toolbar) == toolbars_.end())
        toolbars_.push_back(toolbar);
}

QToolBar* TDesktop::FindToolbar(const QString& name) const {
    // The first toolbar with a matching object name wins.
    for (QToolBar* t : toolbars_)
        if (t->objectName() == name) return t;
    return nullptr;
}

void TDesktop::BeginLoad() { mode_ = bmLoading; }

bool TDesktop::SetBar(const TBar& bar) {
    // A bar with no name is refused, since placement finds toolbars by name.
    if (mode_ == bmClosed || bar.Name.isEmpty()) return false;
    TBar value = bar;
    // Bad values are repaired rather than refused: an unknown dock becomes dkTop, row is held to
    // 0..16 and position to 0..100000, so row 20 is stored as 16.
    if (!IsDockName(value.CurrentDock)) value.CurrentDock = QStringLiteral("dkTop");
    value.DockRow = std::clamp(value.DockRow, 0, 16);
    value.DockPos = std::clamp(value.DockPos, 0, 100000);
    // A bar with an existing name replaces that entry whole, so each name appears at most once.
    for (TBar& b : bars_)
        if (b.Name == value.Name) {
            b = value;
            return true;
        }
    bars_.push_back(value);
    return true;
}

void TDesktop::Apply() {
    // The mode becomes applied even with no window, so SetBar keeps accepting edits.
    mode_ = bmApplied;
    if (!window_) return;
    // Qt places toolbars by area and line: each area's bars go in by row, then by position.
    std::map<std::pair<int, int>, std::vector<const TBar*>> lines;
    // The map orders keys by area number, then by row, so lines come out area by area with the
    // lowest row first. Row numbers only give the order: rows 0 and 3 simply make two lines.
    for (const TBar& b : bars_) lines[{static_cast<int>(AreaOf(b.CurrentDock)), b.DockRow}].push_back(&b);
    int lastArea = -1;
    for (auto& [key, line] : lines) {
        std::sort(line.begin(), line.end(), [](const TBar* a, const TBar* b) { return a->DockPos < b->DockPos; });
        const auto area = static_cast<Qt::ToolBarArea>(key.first);
        bool first = true;
        for (const TBar* b : line) {
            QToolBar* t = FindToolbar(b->Name);
            if (!t) continue;
            // A break goes before the first placed bar of each later line in the same area. Bars
            // whose toolbar isn't registered are skipped and neither start a line nor set
            // lastArea.
            if (first && key.first == lastArea) window_->addToolBarBreak(area);
            first = false;
            lastArea = key.first;
            window_->addToolBar(area, t);
            t->setVisible(b->Visible);
        }
    }
}

void TDesktop::ReadBack() {
    if (!window_) return;
    std::vector<TBar> read;
    for (QToolBar* t : toolbars_) {
        TBar b;
        b.Name = t->objectName();
        b.Visible = !t->isHidden();
        const Qt::ToolBarArea area = window_->toolBarArea(t);
        b.CurrentDock = DockOf(area);
        const bool vertical = area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea;
        // In top and bottom docks the position is x and the line offset is y; in left and right
        // docks the two swap.
        b.DockPos = vertical ? t->y() : t->x();
        b.DockRow = vertical ? t->x() : t->y();  // turned into row numbers below
        read.push_back(b);
    }
    // Rows count lines in each dock from its outer edge.
    std::map<QString, std::vector<int>> offsets;
    // Gathers each dock's distinct line offsets in ascending order, so a line's rank becomes its
    // row.
    for (const TBar& b : read) offsets[b.CurrentDock].push_back(b.DockRow);
    for (auto& [dock, list] : offsets) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        // Bottom and right docks count from the window edge, where the offsets are largest, so
        // their lists are reversed: bottom toolbars at y 0 and 30 get rows 1 and 0.
        if (dock == QLatin1String("dkBottom") || dock == QLatin1String("dkRight"))
            std::reverse(list.begin(), list.end());
    }
    for (TBar& b : read) {
        const auto& list = offsets[b.CurrentDock];
        // The index is always found, since the lists were built from these same offsets.
        b.DockRow = static_cast<int>(std::find(list.begin(), list.end(), b.DockRow) - list.begin());
    }
    // The list read back replaces the old one, so bars with no registered toolbar are dropped.
    bars_ = std::move(read);
}

void TDesktop::HideToolbars() {
    for (QToolBar* t : toolbars_) {
        const QString name = t->objectName();
        // The main menu and the status toolbar are kept by their object names.
        if (name != QLatin1String("MainMenu") && name != QLatin1String("StatusToolbar")) t->hide();
    }
}

void TDesktop::ResetBars() {
    LargeIcons = false;  // the default desktop has the small pictures, whoever worked before
    // Default positions 384 and 522 set the order within the bottom line, after the status toolbar
    // at 0.
    bars_ = {
        {QStringLiteral("MainMenu"), true, 0, 0, QStringLiteral("dkTop")},
        {QStringLiteral("StatusToolbar"), true, 0, 0, QStringLiteral("dkBottom")},
        {QStringLiteral("SignalsToolbar"), true, 0, 384, QStringLiteral("dkBottom")},
        {QStringLiteral("SheetsToolbar"), true, 0, 522, QStringLiteral("dkBottom")},
        {QStringLiteral("ActionsToolbar"), true, 1, 0, QStringLiteral("dkTop")},
        {QStringLiteral("ExchangeTablesToolbar"), true, 1, 102, QStringLiteral("dkTop")},
        {QStringLiteral("FirmTablesToolbar"), true, 1, 134, QStringLiteral("dkTop")},
    };
    mode_ = bmLoading;
    Apply();
}

bool TDesktop::IsDockName(const QString& name) {
    return name == QLatin1String("dkTop") || name == QLatin1String("dkBottom") || name == QLatin1String("dkLeft") ||
           name == QLatin1String("dkRight");
}
