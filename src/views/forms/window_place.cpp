#include "views/forms/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The area a window's own bounds (the frame left out) may take on the screen.
QRect ClientArea(const QWidget& window, const QScreen& screen) {
    return screen.availableGeometry() - FrameMargins(window);
}

QScreen* ScreenOfWindow(const QWidget& window) {
    if (QScreen* screen = window.screen()) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QMargins FrameMargins(const QWidget& window) {
    if (window.isVisible()) {
        const QRect frame = window.frameGeometry();
        const QRect own = window.geometry();
        const QMargins margins(own.left() - frame.left(), own.top() - frame.top(), frame.right() - own.right(),
                               frame.bottom() - own.bottom());
        if (!margins.isNull()) return margins;
    }
    // Not told yet (not shown, or the window manager has not framed it): a title bar and edges
    // as wide as window managers draw them.
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const int edge = std::max(window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window), 4);
    return QMargins(edge, title + edge, edge, edge);
}

TWindowPlace PlaceOf(const QWidget& window) {
    TWindowPlace place;
    place.Normal = window.normalGeometry();
    if (!place.Normal.isValid()) place.Normal = window.geometry();
    place.Maximized = window.isMaximized();
    if (const QScreen* screen = ScreenOfWindow(window)) place.Screen = screen->name();
    return place;
}

QScreen* ScreenOf(const TWindowPlace& place) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!place.Screen.isEmpty())
        for (QScreen* screen : screens)
            if (screen->name() == place.Screen) return screen;
    if (QScreen* screen = QGuiApplication::screenAt(place.Normal.center())) return screen;
    return QGuiApplication::primaryScreen();
}

void ApplyPlace(QWidget& window, const TWindowPlace& place) {
    if (!place.Normal.isValid()) return;
    QScreen* screen = ScreenOf(place);
    // The normal bounds are set in the normal state, so that they are the ones kept under the
    // maximised window.
    window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    const QRect bounds = screen ? TDialogs::FittedInside(place.Normal, ClientArea(window, *screen)) : place.Normal;
    window.setGeometry(bounds);
    if (place.Maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void ResizeWithinScreen(QWidget& window, const QSize& wanted) {
    const QScreen* screen = ScreenOfWindow(window);
    window.resize(screen ? wanted.boundedTo(ClientArea(window, *screen).size()) : wanted);
}
