#pragma once

// One caption button of a pager window: close, maximise or minimise. Flat and clear until the
// mouse is over it; the glyphs are drawn, so they stay sharp at any size.

#include <QAbstractButton>

enum class TMdiButtonKind { Close, Maximize, Minimize };

class TRavoMdiWindowButton : public QAbstractButton {
    Q_OBJECT
public:
    TRavoMdiWindowButton(TMdiButtonKind kind, QWidget* parent);

    TMdiButtonKind Kind() const { return kind_; }
    // The restore glyph: the maximise button while maximised, the minimise one while minimised.
    bool Restore() const { return restore_; }
    void SetRestore(bool restore);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The tip in the language now chosen: what a click does.
    void Retranslate();
    TMdiButtonKind kind_;
    bool restore_ = false;
};
