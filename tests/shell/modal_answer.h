#pragma once

// Answers the next modal window from the event loop that runs it.

#include <QApplication>
#include <QTimer>

#include <functional>

inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer(QApplication::instance());
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}
