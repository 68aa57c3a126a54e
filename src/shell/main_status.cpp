// The main window's status line and the waiting panel over the window area.

#include "shell/main_window.h"

#include "core/translator.h"
#include "shell/last_results_status.h"
#include "shell/last_results_window.h"
#include "shell/main_model.h"
#include "views/images/image_lists.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>

// Builds the status line from left to right: the time panel, the progress bar (hidden until
// UpdateStatus gets a value from 0 to 100), the stretching status panel, and the last-result
// widget with twice that stretch. statusText_ is added as a permanent widget, so it stays at the
// right end; closeEvent writes its notice there.
void TfrmMain::BuildStatus() {
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("StatusText"));
    timePanel_ = new QLabel(this);
    timePanel_->setObjectName(QStringLiteral("SysTimePanel"));
    timePanel_->setAlignment(Qt::AlignCenter);
    timePanel_->setAutoFillBackground(true);
    // Room for "00:00:00" in the panel's own font, digits of even width.
    QFont digits = timePanel_->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    timePanel_->setFont(digits);
    timePanel_->setMinimumWidth(QFontMetrics(digits).horizontalAdvance(QStringLiteral(" 00:00:00 ")) + 8);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(160);
    progress_->setVisible(false);
    statusPanel_ = new QLabel(this);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    statusPanel_->setMinimumWidth(200);
    statusBar()->addWidget(timePanel_);
    statusBar()->addWidget(progress_);
    statusBar()->addWidget(statusPanel_, 1);
    // The server's answer to the newest transaction; a click lists the last ones.
    auto* result = new TLastResultStatus(this);
    statusBar()->addWidget(result, 2);
    connect(result, &TLastResultStatus::Clicked, this, [this] { ShowLastResults(this); });
    statusBar()->addPermanentWidget(statusText_);
}

// The panel is a child of centre_ but is not in any layout, so ShowWait and resizeEvent place it
// by hand. It starts hidden, so Waiting() is false until the first ShowWait.
void TfrmMain::BuildWaitPanel() {
    wait_ = new QFrame(centre_);
    wait_->setObjectName(QStringLiteral("panWait"));
    wait_->setFrameShape(QFrame::StyledPanel);
    wait_->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(wait_);
    auto* picture = new QLabel(wait_);
    picture->setPixmap(ListImage(TImageListKind::ImagesMessageType, 1).pixmap(32, 32));
    waitText_ = new QLabel(wait_);
    waitText_->setObjectName(QStringLiteral("lblWait"));
    waitText_->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    layout->addWidget(waitText_);
    wait_->hide();
}

void TfrmMain::ShowWait(const QString& text) {
    // Records whether the default text is shown, so Retranslate can show it again in the new
    // language. A caller's own text is left as given.
    waitDefault_ = text.isEmpty();
    QString shown = text.isEmpty() ? GetText(QStringLiteral("Consts"), QStringLiteral("TradeDataLoading"),
                                             QStringLiteral("Data loaging\r\nPlease Wait ..."))
                                   : text;
    // The translated texts break lines with "\r\n", and each break becomes one "\n" for the label.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    waitText_->setText(shown);
    wait_->adjustSize();
    // Centres the panel in centre_. For example, a 600x400 area and a 200x80 panel put it at
    // (200,160).
    wait_->move((centre_->width() - wait_->width()) / 2, (centre_->height() - wait_->height()) / 2);
    // Only a hidden panel pushes the wait cursor. Repeated ShowWait calls therefore push one
    // override, and HideWait's single restore balances it.
    if (wait_->isHidden()) {
        wait_->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    wait_->raise();
}

void TfrmMain::HideWait() {
    // A HideWait with no panel showing returns here, so it never pops a cursor that ShowWait did
    // not push.
    if (wait_->isHidden()) return;
    wait_->hide();
    QApplication::restoreOverrideCursor();
}

bool TfrmMain::Waiting() const { return !wait_->isHidden(); }

void TfrmMain::UpdateStatus() {
    const TMainStatus& status = model_->Status();
    QPalette palette = timePanel_->palette();
    // The model's status colour becomes the time panel's background, with black text over it
    // whatever the colour.
    palette.setColor(QPalette::Window, QColor::fromRgb(status.Colour()));
    palette.setColor(QPalette::WindowText, Qt::black);
    timePanel_->setPalette(palette);
    timePanel_->setText(status.TimeText());
    timePanel_->setToolTip(status.DateText());
    statusPanel_->setText(status.Text());
    const int progress = status.Progress();
    // The bar shows only for a progress of 0 to 100. For example, -1 hides it and 40 shows it at
    // 40%.
    progress_->setVisible(progress >= 0 && progress <= 100);
    if (progress_->isVisible()) progress_->setValue(progress);
}
