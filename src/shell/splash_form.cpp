/*
 * Keeps at most one splash window in a file-level pointer. ShowSplash creates and shows it, Splash
 * hands it out, and HideSplash destroys it. The window is frameless, stays on top and holds only
 * the framed picture, sized to the artwork as ScalePixels scales it for this widget.
 */
#include "shell/splash_form.h"

#include "shell/splash_picture.h"
#include "views/forms/form_support.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <memory>

namespace {

// Owns the window; reset destroys it.
std::unique_ptr<TfrmSplash> splash;

}  // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TSplashPicture(true, this));
    const QSize size = SplashPictureSize();
    // A fixed size keeps the layout from stretching the picture.
    setFixedSize(ScalePixels(*this, size.width()), ScalePixels(*this, size.height()));
    CenterOnScreen(*this);
}

void ShowSplash() {
    // A second call while the splash exists does nothing.
    if (splash) return;
    splash = std::make_unique<TfrmSplash>();
    splash->show();
    // At the start, before anything is queued: the picture shows before the start-up blocks.
    QCoreApplication::processEvents();
}

void HideSplash() { splash.reset(); }

TfrmSplash* Splash() { return splash.get(); }
