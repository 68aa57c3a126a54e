#pragma once

// Answers the next modal window from the event loop that runs it; with a class name, the next
// modal window of that class (another one showing first is left alone).

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>

#include <functional>

inline void AnswerNextModal(std::function<void(QWidget*)> answer, const char* className = nullptr) {
    auto* poll = new QTimer(QApplication::instance());
    poll->setObjectName(QStringLiteral("ModalAnswer"));
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, className, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (className && !modal->inherits(className)) return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

// Answers an earlier test set up for a window that never came: they would answer this test's.
inline void DropModalAnswers() {
    for (QTimer* poll :
         QApplication::instance()->findChildren<QTimer*>(QStringLiteral("ModalAnswer"), Qt::FindDirectChildrenOnly))
        delete poll;
}

// The next file dialog answered with a file, as if the user chose it.
inline void AnswerFileDialog(const QString& path) {
    AnswerNextModal(
        [path](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            if (!files) return;
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept();  // the dialog's own check of the name runs
        },
        "QFileDialog");
}
