#pragma once

// The picture of the splash and the about window, drawn from the program's own artwork.

#include <QWidget>

// The artwork's size in device-independent pixels at 96 DPI.
QSize SplashPictureSize();

// Paints the picture scaled to the widget, optionally inside a one-pixel black frame.
class TSplashPicture : public QWidget {
    Q_OBJECT
public:
    explicit TSplashPicture(bool framed, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool framed_;
};
