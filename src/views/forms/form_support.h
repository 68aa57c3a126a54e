#pragma once

// What every window of the program shares, for dialogs and the main window alike: its
// subscriber on publishers, whether a translation is active, its remembered place and its
// pixel scale.

#include "core/publisher.h"

#include <memory>

class QDialogButtonBox;

class QWidget;
class TDialogs;

// The form's subscriber, made on the first subscription. Destroying this object leaves every
// publisher the form joined.
class TFormSubscriptions {
public:
    explicit TFormSubscriptions(IFormNotifiable* form) : form_(form) {}
    void Subscribe(TDPublisher* publisher, int32_t eventId);
    void Unsubscribe(TDPublisher* publisher, int32_t eventId);
    // Null until the first subscription.
    TBasicFormSubscriber* Subscriber() const { return subscriber_.get(); }

private:
    IFormNotifiable* form_;
    std::unique_ptr<TBasicFormSubscriber> subscriber_;
};

// True when an interface language other than English is active.
bool TranslationActive();

// Stores the window's place under its class name.
void SaveFormPosition(const QWidget& form, TDialogs& store);
// Moves the window to its stored place kept inside the available desktop, or centres it on the
// screen when the store does not know it.
void RestoreFormPosition(QWidget& form, const TDialogs& store);
void CenterOnScreen(QWidget& form);
// A pixel count laid out at 96 dots per inch, for the form's screen.
int ScalePixels(const QWidget& form, int pixels);
// The program's captions on a button box's standard buttons (OK, Cancel, Close, Apply), in the
// active language, without the platform's pictures.
void SetUpButtons(QDialogButtonBox& buttons);
// An OK and Cancel box set up so, its buttons named "Ok" and "Cancel".
QDialogButtonBox* NewOkCancelButtons(QWidget* parent);
