/*
 * Helpers that every window uses: a subscriber made on demand, saving and restoring a window's
 * place under its class name, centring, scaling pixels from 96 dpi, and the program's captions on
 * standard dialog buttons. Places are stored under the name of the object's runtime class, so
 * every instance of one form class shares a single saved place.
 */
#include "views/forms/form_support.h"

#include "core/exception.h"
#include "core/translator.h"
#include "views/forms/dialog_positions.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <typeinfo>

void TFormSubscriptions::Subscribe(TDPublisher* publisher, int32_t eventId) {
    if (!publisher) return;
    // The subscriber is made only for the first non-null publisher, so unsubscribing before that
    // does nothing.
    if (!subscriber_) subscriber_ = std::make_unique<TBasicFormSubscriber>(form_);
    subscriber_->Subscribe(publisher, eventId);
}

void TFormSubscriptions::Unsubscribe(TDPublisher* publisher, int32_t eventId) {
    if (subscriber_) subscriber_->Unsubscribe(publisher, eventId);
}

bool TranslationActive() { return Translator && Translator->Languages().Translated(); }

namespace {

// By the object's own class, also for a form that declares no meta-object of its own.
QString ClassName(const QWidget& form) { return ClassNameOf(typeid(form)); }

QScreen* ScreenAt(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

void SaveFormPosition(const QWidget& form, TDialogs& store) {
    store.Store(ClassName(form), QRect(form.pos(), form.size()));
}

void RestoreFormPosition(QWidget& form, const TDialogs& store) {
    const auto saved = store.Find(ClassName(form));
    if (!saved) {
        CenterOnScreen(form);
        return;
    }
    // The place only: the window keeps the size its contents need.
    const QRect wanted(saved->topLeft(), form.frameGeometry().size());
    // The screen is chosen by the centre of the rectangle, and the primary screen is used when the
    // centre lies on no screen.
    QScreen* screen = ScreenAt(wanted.center());
    if (!screen) {
        form.move(wanted.topLeft());
        return;
    }
    form.move(TDialogs::KeptInside(wanted, screen->availableGeometry()).topLeft());
}

void CenterOnScreen(QWidget& form) {
    QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r(QPoint(), form.frameGeometry().size());
    r.moveCenter(screen->availableGeometry().center());
    form.move(r.topLeft());
}

int ScalePixels(const QWidget& form, int pixels) {
    // For example, 10 pixels at 144 logical dpi give 10 * 144 / 96 = 15, rounded to the nearest
    // integer.
    return static_cast<int>(std::lround(pixels * form.logicalDpiY() / 96.0));
}

void SetUpButtons(QDialogButtonBox& buttons) {
    const struct {
        QDialogButtonBox::StandardButton button;
        const char* key;
        const char* english;
    } captions[] = {{QDialogButtonBox::Ok, "OK.Caption", "OK"},
                    {QDialogButtonBox::Cancel, "Cancel.Caption", "Cancel"},
                    {QDialogButtonBox::Close, "Close.Caption", "Close"},
                    {QDialogButtonBox::Apply, "Apply.Caption", "Apply"}};
    for (const auto& c : captions)
        if (QPushButton* b = buttons.button(c.button)) {
            // Each caption is looked up in the "Base" section by its key, with the English text
            // passed along as well.
            b->setText(GetText(QStringLiteral("Base"), QString::fromLatin1(c.key), QString::fromLatin1(c.english)));
            // The icon is cleared so that the style's standard button pictures do not show.
            b->setIcon(QIcon());
        }
}

QDialogButtonBox* NewOkCancelButtons(QWidget* parent) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    SetUpButtons(*buttons);
    return buttons;
}
