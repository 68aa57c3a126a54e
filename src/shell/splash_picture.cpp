/*
 * Paints the splash artwork from an SVG resource through one renderer shared by every picture and
 * loaded on first use. The artwork fills the widget, and in framed mode it is inset by one pixel
 * so a black frame drawn last can surround it. If the resource fails to load, a flat colour fills
 * the same area.
 */
#include "shell/splash_picture.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

QSvgRenderer& Renderer() {
    // A function-local static, so the file is read once, on the first call.
    static QSvgRenderer renderer(QStringLiteral(":/shell/splash.svg"));
    return renderer;
}

}  // namespace

QSize SplashPictureSize() { return {427, 285}; }

TSplashPicture::TSplashPicture(bool framed, QWidget* parent) : QWidget(parent), framed_(framed) {}

void TSplashPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset keeps the artwork off the frame's pixels.
    const int inset = framed_ ? 1 : 0;
    const QRect inner = rect().adjusted(inset, inset, -inset, -inset);
    if (Renderer().isValid())
        Renderer().render(&painter, QRectF(inner));
    else
        painter.fillRect(inner, QColor(0x1d, 0x30, 0x46));
    if (framed_) {
        // With antialiasing off, the cosmetic zero-width pen falls on whole pixels; the rectangle
        // is shrunk by one because drawRect reaches one pixel past its right and bottom edges.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
