#pragma once

// The status bar of a book window: the buy side's text at the left, an info box in the middle,
// the sell side's text at the right.

#include <QWidget>

class TRavoMdiStatbar : public QWidget {
    Q_OBJECT
public:
    explicit TRavoMdiStatbar(QWidget* parent);

    const QString& BuyText() const { return buyText_; }
    void SetBuyText(const QString& text);
    const QString& InfoText() const { return infoText_; }
    void SetInfoText(const QString& text);
    const QString& SellText() const { return sellText_; }
    void SetSellText(const QString& text);
    // Space between the side texts and the info box, and the info box's width.
    int Margin() const { return margin_; }
    int InfoWidth() const { return infoWidth_; }

    // Where the three texts go in the bar's current size.
    QRect InfoRect() const;
    QRect BuyRect() const;
    QRect SellRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetText(QString& slot, const QString& text);

    QString buyText_;
    QString infoText_;
    QString sellText_;
    int margin_ = 4;
    int infoWidth_ = 44;
};
