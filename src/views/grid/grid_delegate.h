#pragma once

// Paints a grid's cells from what the model answers: the fill, the icon, the text (bold rows,
// stars for numbers that do not fit), the thin grid lines, a book's boundary line and the
// focused cell's frame.

#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <optional>

class TRavoGridModel;
class QTableView;

class TRavoGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TRavoGridDelegate(TRavoGridModel* model, QTableView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One cell, as paint does it, without the view's per-cell steps (the grid paints its rows
    // itself).
    void PaintCell(QPainter& painter, const QRect& rect, int row, int column, bool selected, bool current,
                   const QFont& font, const QColor& textColour) const;

    static QColor GridLineColour() { return QColor(0xDC, 0xDC, 0xDC); }
    // After the cells of a view of the grid's model: the thin grid lines, a book's boundary line
    // and the focused cell's frame, drawn once per row and column rather than per cell.
    void PaintLines(QTableView& view, QPainter& painter) const;

private:
    // Text metrics of the grid's font, regular and bold, kept between cells.
    const QFontMetrics& Metrics(const QFont& font, bool bold) const;
    // A text laid out once: the same texts fill a trading grid's columns, and laying text out is
    // most of a cell's paint.
    const QStaticText& Prepared(const QString& text, bool bold) const;

    TRavoGridModel* model_;
    mutable QFont regular_, bold_;
    mutable std::optional<QFontMetrics> regularMetrics_, boldMetrics_;
    mutable QHash<QString, QStaticText> regularTexts_, boldTexts_;
    QTableView* view_;
};
