#pragma once

// The drawing routines the own controls, the grid and the window pager share.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class QPainter;

// A colour stored as 0x00BBGGRR.
QColor ColourOf(uint32_t colorRef);

// Alignments of DrawAlignedText.
enum TTextAlignment : int { taLeft = 0, taRight = 1, taCentre = 2 };

// Text with a clear background; disabled text is embossed (highlight offset by one pixel, then
// shadow). Flags are Qt alignment and text flags.
void DrawText3D(QPainter& painter, const QRect& rect, const QString& text, bool enabled, int flags);
// Word-wrapped text placed in the rectangle by the alignment and centred vertically; with
// ellipsis, text that does not fit ends in "...".
void DrawAlignedText(QPainter& painter, const QRect& rect, const QString& text, bool ellipsis, int alignment,
                     bool enabled);

// Where DrawAlignedText puts text whose word-wrapped extent is textSize: centred text moves right
// by half the free width (not at all when wider, then cut at the right with ellipsis), left and
// right text keep the full width; every text is centred vertically one pixel high.
QRect AlignedTextRect(const QRect& rect, const QSize& textSize, int alignment, bool ellipsis);
