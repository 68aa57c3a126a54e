#pragma once

// The flat faces of the small buttons inside the own edits: calm at rest, lighter under the
// mouse, darker pressed, greyed when disabled.

#include <QRect>

class QPainter;
class QWidget;

enum class TButtonFace { Disabled, Normal, Hot, Pressed };
enum class TButtonGlyph { Up, Down, Pick };

// A face with its glyph centred in the rectangle.
void DrawButtonFace(QPainter& painter, const QWidget& widget, const QRect& rect, TButtonFace face, TButtonGlyph glyph);

// A size of the 96-DPI drawings scaled to the widget's logical DPI.
int ScaledPixels(const QWidget& widget, int pixelsAt96);
