#pragma once

// The status line's last result: the server's answer to the newest transaction, with its time,
// red for a refusal and amber for a lost answer. A click opens the list of last results.

#include "trading/trans_log_events.h"

#include <QWidget>

class TLastResultStatus : public QWidget {
    Q_OBJECT
public:
    explicit TLastResultStatus(QWidget* parent = nullptr);

    bool HasResult() const { return has_; }
    // The whole line as it reads (the panel may show it shortened).
    QString Text() const;
    TTransOutcome Outcome() const { return record_.Outcome; }
    QColor TextColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Show(const TLoggedTransaction& record);
    void Clear();
    void Retranslate();

    TLoggedTransaction record_;
    bool has_ = false;
};
