/*
 * Draws a status bar with three texts: a fixed-width info box centred in the bar, the buy text
 * right-aligned in the space to its left, and the sell text left-aligned in the space to its
 * right. Setters repaint only when the text changes. The three rectangles are recomputed from the
 * current width on each call, and the bar's height is fixed from the font and refreshed when the
 * font changes.
 */
#include "views/pager/mdi_statbar.h"

#include "views/controls/drawing.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

TRavoMdiStatbar::TRavoMdiStatbar(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The height is fixed; the width is left to the parent's layout.
    setFixedHeight(sizeHint().height());
}

void TRavoMdiStatbar::SetText(QString& slot, const QString& text) {
    // Shared by the three setters.
    if (slot == text) return;
    slot = text;
    update();
}

void TRavoMdiStatbar::SetBuyText(const QString& text) { SetText(buyText_, text); }
void TRavoMdiStatbar::SetInfoText(const QString& text) { SetText(infoText_, text); }
void TRavoMdiStatbar::SetSellText(const QString& text) { SetText(sellText_, text); }

QSize TRavoMdiStatbar::sizeHint() const {
    // 15 pixels with the small font at 96 DPI; taller when the font needs it.
    return QSize(infoWidth_ + 2 * margin_ + 8, std::max(15, fontMetrics().height() + 1));
}

void TRavoMdiStatbar::changeEvent(QEvent* event) {
    // Refits the fixed height when the font changes.
    if (event->type() == QEvent::FontChange) setFixedHeight(sizeHint().height());
    QWidget::changeEvent(event);
}

QRect TRavoMdiStatbar::InfoRect() const {
    // Centred in the bar. At a width of 300, the left is (300 − 44) / 2 = 128. The top is 2, and
    // the height never goes below 0.
    return QRect((width() - infoWidth_) / 2, 2, infoWidth_, std::max(height() - 2, 0));
}

QRect TRavoMdiStatbar::BuyRect() const {
    const int right = InfoRect().left() - margin_;
    // Runs from x 2 to one pixel before the margin. At a width of 300 that is 2 to 123, so the
    // right-aligned buy text ends near the info box. A narrow bar can make this rectangle empty.
    return QRect(QPoint(2, 0), QPoint(right - 1, height() - 1));
}

QRect TRavoMdiStatbar::SellRect() const {
    // At a width of 300 this starts at 128 + 44 + 4 = 176 and ends at 296.
    const int left = InfoRect().left() + infoWidth_ + margin_;
    return QRect(QPoint(left, 0), QPoint(width() - 4, height() - 1));
}

void TRavoMdiStatbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect info = InfoRect();
    const int right = info.left() + infoWidth_;
    // Grooves around the info box: shadow then light on each side.
    p.setPen(palette().color(QPalette::Mid));
    // With the info box at 128, shadow lines fall at 126 and 172, and light lines at 127 and 173.
    p.drawLine(info.left() - 2, info.top(), info.left() - 2, height() - 1);
    p.drawLine(right, info.top(), right, height() - 1);
    p.setPen(Qt::white);
    p.drawLine(info.left() - 1, info.top(), info.left() - 1, height() - 1);
    p.drawLine(right + 1, info.top(), right + 1, height() - 1);
    p.setPen(palette().color(QPalette::ButtonText));
    const bool enabled = isEnabled();
    // Empty texts are skipped. The bar's enabled state goes to each draw.
    if (!buyText_.isEmpty()) DrawAlignedText(p, BuyRect(), buyText_, true, taRight, enabled);
    if (!infoText_.isEmpty()) DrawAlignedText(p, info, infoText_, true, taCentre, enabled);
    if (!sellText_.isEmpty()) DrawAlignedText(p, SellRect(), sellText_, true, taLeft, enabled);
}
