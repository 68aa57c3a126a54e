/*
 * Shows the newest logged answer as one coloured line on the status bar, and emits Clicked when it
 * is clicked. The transaction-log events singleton drives it: Added stores the record and sets
 * has_, and Reset empties both. Each of these then refreshes the tool tip, the accessible name,
 * the geometry and the paint. Text, colour and tool tip are worked out from record_ each time they
 * are needed, so only record_ and has_ have to stay current.
 */
#include "shell/last_results_status.h"

#include "core/translator.h"
#include "shell/last_results_model.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kPadding = 4;

}  // namespace

TLastResultStatus::TLastResultStatus(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TranResult"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TTransLogEvents& events = TTransLogEvents::Instance();
    connect(&events, &TTransLogEvents::Added, this, &TLastResultStatus::Show);
    connect(&events, &TTransLogEvents::Reset, this, &TLastResultStatus::Clear);
    Retranslate();
}

QString TLastResultStatus::Text() const { return has_ ? ResultLine(record_) : QString(); }

QColor TLastResultStatus::TextColour() const {
    const QColor colour = has_ ? OutcomeColour(record_.Outcome) : QColor();
    // With no record, or when OutcomeColour gives an invalid colour, the palette's normal text
    // colour is used, so the line reads like the rest of the status bar.
    return colour.isValid() ? colour : palette().color(QPalette::WindowText);
}

QSize TLastResultStatus::sizeHint() const {
    // Without a result the hint is only the two paddings wide, so an empty line takes almost no
    // room.
    const int width = has_ ? fontMetrics().horizontalAdvance(Text()) : 0;
    return QSize(width + 2 * kPadding, fontMetrics().height());
}

// Narrow enough never to widen the main window: a long answer is shortened, its whole text is
// the tool tip and the list's row.
QSize TLastResultStatus::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 12, fontMetrics().height());
}

void TLastResultStatus::Show(const TLoggedTransaction& record) {
    record_ = record;
    has_ = true;
    // The hand cursor is shown only while there is a result; Clear takes it off again.
    setCursor(Qt::PointingHandCursor);
    // Retranslate also rebuilds the tool tip and the accessible name from the new record, and
    // updateGeometry lets the layout follow the new sizeHint width.
    Retranslate();
    updateGeometry();
    update();
}

void TLastResultStatus::Clear() {
    record_ = TLoggedTransaction();
    has_ = false;
    unsetCursor();
    Retranslate();
    updateGeometry();
    update();
}

void TLastResultStatus::Retranslate() {
    const QString hint = GetText(QStringLiteral("LastResults"), QStringLiteral("StatusHint"),
                                 QStringLiteral("Click for the last results (Session, Last Results)"));
    setToolTip(has_ ? Text() + QLatin1Char('\n') + hint : QString());
    setAccessibleName(has_ ? Text() : QString());
}

void TLastResultStatus::paintEvent(QPaintEvent*) {
    if (!has_) return;
    QPainter painter(this);
    painter.setPen(TextColour());
    const QRect room = rect().adjusted(kPadding, 0, -kPadding, 0);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(Text(), Qt::ElideRight, room.width()));
}

void TLastResultStatus::mouseReleaseEvent(QMouseEvent* event) {
    // Clicked fires only when the left button is released inside the widget, so a press dragged
    // off the line and released elsewhere opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
    QWidget::mouseReleaseEvent(event);
}

void TLastResultStatus::changeEvent(QEvent* event) {
    // On a language change the tool tip and accessible name are rebuilt, and the repaint draws
    // Text() anew.
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        update();
    }
    QWidget::changeEvent(event);
}
