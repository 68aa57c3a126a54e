#pragma once

// The base of the program's dialogs.
//
// A concrete form builds its widgets in its constructor and calls Initialize() at its end:
// that runs the virtual Translate and starts the stay-on-top delay, which the base constructor
// can not do because the form's own overrides do not exist yet. Translate sets every text the
// form owns; it runs again whenever the interface language changes while the form is open.

#include "views/forms/form_support.h"

#include <QDialog>

#include <vector>

class TfrmBasic : public QDialog, public IFormNotifiable {
    Q_OBJECT
public:
    explicit TfrmBasic(QWidget* parent = nullptr);
    ~TfrmBasic() override;

    // Milliseconds after creation at which the form comes to the front and stays on top; 0: never.
    virtual int StayOnTopDelay() const { return 0; }
    void OnNotify(int32_t eventId, intptr_t param) override;
    // Sets all the form's own texts in the active language (the built-in English ones when
    // `translated` is false). Runs at construction and on every change of language.
    virtual void Translate(bool translated);
    // The main window calls it on every open form before it closes.
    virtual void CancelForm() { reject(); }
    // The forms that exist now, in the order they were made.
    static std::vector<TfrmBasic*> Forms();

    void Subscribe(TDPublisher* publisher, int32_t eventId) { subscriptions_.Subscribe(publisher, eventId); }
    void Unsubscribe(TDPublisher* publisher, int32_t eventId) { subscriptions_.Unsubscribe(publisher, eventId); }
    void SavePosition(TDialogs& store) const { SaveFormPosition(*this, store); }
    void RestorePosition(const TDialogs& store) { RestoreFormPosition(*this, store); }
    int Scale(int pixels) const { return ScalePixels(*this, pixels); }

protected:
    void Initialize();
    bool event(QEvent* event) override;
    // Runs work that may wait on the server with the form disabled; a press meanwhile finds it
    // busy. The work's result, or 1 when it raised (which is logged and shown).
    int RunDisabled(const QString& context, int (*work)(void*), void* data);
    template <class Work>
    int RunDisabled(const QString& context, Work&& work) {
        return RunDisabled(
            context, [](void* w) { return (*static_cast<Work*>(w))(); }, &work);
    }
    bool Busy() const { return busy_; }

private:
    void TranslateTexts();

    TFormSubscriptions subscriptions_{this};
    bool initialized_ = false;
    bool busy_ = false;
};
