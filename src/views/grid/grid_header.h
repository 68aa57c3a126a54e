#pragma once

// The grid's header, drawn by the grid: numbered sort markers, titles (red under an active
// filter, wrapped when long), filter buttons and their hover glyph. A click in a filter button
// only reports the filter; a click elsewhere toggles the column's sort (Ctrl adds a column); a
// right click notes the column for the header menu.

#include <QHeaderView>

class TRavoGridView;

class TRavoGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TRavoGridHeader(TRavoGridView* grid);

    // The filter button of a column in header coordinates; empty without a filter.
    QRect FilterButtonRect(int column) const;
    // The height that shows every visible title whole.
    int FittingHeight() const;
    int HoverColumn() const { return hover_; }
    void RepaintSection(int column) { updateSection(column); }

signals:
    // A left click on a column outside its filter button, with the keys held.
    void ColumnClicked(int column, Qt::KeyboardModifiers modifiers);
    void FilterClicked(int column);
    void ColumnRightClicked(int column);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect ButtonRectIn(const QRect& section) const;
    QRect TitleRect(const QRect& section, int logicalIndex) const;
    void SetHover(int column);
    void UpdateCursor(const QPoint& pos);

    TRavoGridView* grid_;
    int hover_ = -1;
    int filterPressed_ = -1;  // the column whose filter button is held down
    int pressed_ = -1;
    Qt::KeyboardModifiers modifiers_;
};
