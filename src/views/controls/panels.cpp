/*
 * Gives the controls their background, border and contents margins. A base control fills its own
 * background unless it is made transparent. A bordered control paints either a one-pixel line or a
 * two-pixel sunken panel, and keeps its contents margins equal to that width so that laid-out
 * children do not cover the border. Custom panels turn the indent and any frames into contents
 * margins in Realign. The indent and each frame are handed a callback that runs Realign, and
 * framed panels paint their frames from the outside inward.
 */
#include "views/controls/panels.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyleOptionFrame>

TRavoBaseControl::TRavoBaseControl(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TRavoBaseControl::SetTransparent(bool transparent) {
    if (transparent_ == transparent) return;
    transparent_ = transparent;
    // Without its own background the parent's painting shows through.
    setAutoFillBackground(!transparent);
    update();
}

TRavoWinControl::TRavoWinControl(QWidget* parent) : TRavoBaseControl(parent) {
    setContentsMargins(QMargins(BorderWidth(), BorderWidth(), BorderWidth(), BorderWidth()));
}

int TRavoWinControl::BorderWidth() const {
    switch (borderStyle_) {
    case bsSingle: return 1;
    case bsSunken: return 2;
    default: return 0;
    }
}

void TRavoWinControl::SetBorderStyle(int style) {
    // Styles out of range and the current style are ignored, so a repeated call changes neither
    // the margins nor the painting.
    if (style < bsNone || style > bsSunken || style == borderStyle_) return;
    borderStyle_ = style;
    const int w = BorderWidth();
    setContentsMargins(w, w, w, w);
    update();
}

void TRavoWinControl::paintEvent(QPaintEvent*) {
    if (borderStyle_ == bsNone) return;
    QPainter painter(this);
    if (borderStyle_ == bsSingle) {
        painter.setPen(palette().color(QPalette::Shadow));
        // The rectangle is shrunk by one pixel on the right and bottom so that the one-pixel
        // outline stays inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    } else {
        qDrawShadePanel(&painter, rect(), palette(), true, 2);
    }
}

TRavoCustomPanel::TRavoCustomPanel(QWidget* parent) : TRavoBaseControl(parent), indent_([this] { Realign(); }) {
    resize(100, 100);
}

void TRavoCustomPanel::Realign() {
    // Margins are independent of the widget's size: measured on a rectangle that is large enough.
    const QRect probe(0, 0, 10000, 10000);
    // The margins are the differences between the probe and the reduced rectangle. If the indent
    // alone takes 4 pixels from every side, the probe becomes (4,4)-(9995,9995) and each margin is
    // 4.
    const QRect reduced = FramesReduce(indent_.Reduce(probe));
    setContentsMargins(reduced.left() - probe.left(), reduced.top() - probe.top(), probe.right() - reduced.right(),
                       probe.bottom() - reduced.bottom());
    update();
}

TRavoCustomFramedPanel::TRavoCustomFramedPanel(QWidget* parent)
    : TRavoCustomPanel(parent), frame_([this] { Realign(); }) {}

void TRavoCustomFramedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    frame_.Draw(painter, rect());
}

TRavoCustomDoubleFramedPanel::TRavoCustomDoubleFramedPanel(QWidget* parent)
    : TRavoCustomPanel(parent), outer_([this] { Realign(); }), inner_([this] { Realign(); }) {}

void TRavoCustomDoubleFramedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    outer_.Draw(painter, rect());
    // The inner frame is drawn in what the outer frame leaves, the same order in which
    // FramesReduce applies them.
    inner_.Draw(painter, outer_.Reduce(rect()));
}

TRavoGroupPanel::TRavoGroupPanel(QWidget* parent) : TRavoWinControl(parent) { resize(100, 100); }
