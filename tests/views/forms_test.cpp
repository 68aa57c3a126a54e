// The forms' base: subscriptions that outlive neither the form nor the publisher, the
// two-step translation at construction, and remembered places kept on the desktop.

#include "core/translator.h"
#include "views/forms/basic_form.h"
#include "views/forms/dialog_positions.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A TfrmBasic that records every Translate argument and, when given a vector, every event id it is
// notified of; OnTold runs after each notification so a test can act from inside the publisher's
// loop.
class TRecordingForm : public TfrmBasic {
public:
    // The vector is not owned and must outlive the form; null means notifications are not
    // recorded.
    explicit TRecordingForm(std::vector<int>* told = nullptr) : told_(told) { Initialize(); }
    // The id is recorded before OnTold runs, so a hook that destroys another form acts only after
    // this form's own record.
    void OnNotify(int32_t eventId, intptr_t) override {
        if (told_) told_->push_back(eventId);
        if (OnTold) OnTold();
    }
    // The argument is false when no language or language index 0 is active and true for indexes 1
    // and 2, as the tests below expect.
    void Translate(bool translated) override { Translations.push_back(translated); }
    std::vector<bool> Translations;
    std::function<void()> OnTold;

private:
    std::vector<int>* told_;
};

}  // namespace

TEST(FormsTest, TranslateRunsOnceAtConstructionWithoutActiveLanguage) {
    // No Translator exists here, so construction yields exactly one Translate(false).
    TRecordingForm form;
    EXPECT_EQ(form.Translations, std::vector<bool>{false});
}

// A change of language while a form is open runs its Translate again, and its standard buttons
// take their captions in the new language without any code of the form.
TEST(FormsTest, TranslateRunsAgainOnEveryChangeOfLanguage) {
    // Translator is global; the form lives in the inner block, so it is destroyed before the
    // translator is freed at the end.
    Translator = ObjectFactory().CreateObject<TTranslator>().release();
    {
        TRecordingForm form;
        // The button box is parented to the form; the form has no code of its own for its
        // captions.
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
        form.show();
        // QTRY_ checks spin the event loop until they hold or time out, so the language change
        // need not take effect synchronously.
        Translator->Languages().SetIndex(1);
        // At least two calls means the construction call plus the re-translation, and the last one
        // must be true.
        QTRY_VERIFY(form.Translations.size() >= 2 && form.Translations.back());
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        Translator->Languages().SetIndex(2);
        QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Скасувати"));
        // Back to index 0: Translate(false) and the untranslated caption.
        Translator->Languages().SetIndex(0);
        QTRY_VERIFY(!form.Translations.back());
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }
    FreeAndNil(Translator);
}

TEST(FormsTest, DestroyedFormIsNeverToldAgain) {
    TDPublisher publisher;
    std::vector<int> gone, kept;
    auto leaving = std::make_unique<TRecordingForm>(&gone);
    TRecordingForm staying(&kept);
    // Subscribed under id 3 and under the default id 0, so Notify(3) reaches it twice.
    leaving->Subscribe(&publisher, 3);
    leaving->Subscribe(&publisher, 0);
    staying.Subscribe(&publisher, 3);
    publisher.Notify(3);
    EXPECT_EQ(gone, (std::vector<int>{3, 3}));  // under its id and under the default event
    leaving.reset();                            // without unsubscribing
    publisher.Notify(3);
    // Id 5 would reach the destroyed form through its default subscription, and it does not reach
    // staying, which has only id 3.
    publisher.Notify(5);
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_EQ(kept, (std::vector<int>{3, 3}));
}

TEST(FormsTest, FormDestroyedByAnEarlierSubscriberIsSkipped) {
    TDPublisher publisher;
    std::vector<int> told;
    TRecordingForm first;
    auto second = std::make_unique<TRecordingForm>(&told);
    first.Subscribe(&publisher, 4);
    second->Subscribe(&publisher, 4);
    // The lambda holds second by reference; because first subscribed first, second is destroyed
    // before its turn.
    first.OnTold = [&] { second.reset(); };
    publisher.Notify(4);
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(second);
}

TEST(FormsTest, PublisherGoneFirstLeavesTheFormSafe) {
    std::vector<int> told;
    auto form = std::make_unique<TRecordingForm>(&told);
    {
        TDPublisher shortLived;
        form->Subscribe(&shortLived, 2);
        // The only record: this publisher is destroyed at the end of the block while the form is
        // still subscribed.
        shortLived.Notify(2);
    }
    TDPublisher other;
    form->Subscribe(&other, 2);
    // After unsubscribing, Notify(2) on other is not recorded, so told stays {2}.
    form->Unsubscribe(&other, 2);
    other.Notify(2);
    form.reset();  // must not touch the freed publisher
    EXPECT_EQ(told, std::vector<int>{2});
}

TEST(FormsTest, PublisherOutlivingAFormThatLeftIsSafe) {
    TDPublisher publisher;
    auto form = std::make_unique<TRecordingForm>();
    form->Subscribe(&publisher, 6);
    form->Unsubscribe(&publisher, 6);
    form.reset();
    // The publisher goes last and must not reach back to the freed form's subscriber.
}

TEST(FormsTest, RestoredPlaceIsKeptInsideTheDesktop) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect desktop = screen->availableGeometry();
    TRecordingForm form;
    form.resize(200, 100);
    // The clamp uses the frame size with decorations, not the 200 by 100 client size.
    const QSize frame = form.frameGeometry().size();

    struct TCase {
        const char* Name;
        QPoint Saved;
        QPoint Expected;
    };
    // Expected clamps: a saved place past the bottom-right puts the frame's bottom-right on the
    // desktop's inclusive bottom-right, hence width minus 1 and height minus 1; a place 500 pixels
    // past the top-left is moved to the top-left.
    const TCase cases[] = {
        {"inside", desktop.topLeft() + QPoint(30, 40), desktop.topLeft() + QPoint(30, 40)},
        {"past the right and bottom", desktop.bottomRight() + QPoint(50, 50),
         desktop.bottomRight() - QPoint(frame.width() - 1, frame.height() - 1)},
        {"past the left and top", desktop.topLeft() - QPoint(500, 500), desktop.topLeft()},
    };
    for (const TCase& c : cases) {
        // A fresh store for each case, so one case's saved place cannot serve another.
        TDialogs store;
        // Stored under the form's class name, the key that SavePosition and RestorePosition share,
        // as the round trip below shows.
        store.Store(QStringLiteral("TRecordingForm"), QRect(c.Saved, QSize(200, 100)));
        form.RestorePosition(store);
        EXPECT_EQ(form.pos(), c.Expected) << c.Name;
    }

    TDialogs store;
    // Round trip: save, move away to (0, 0), then restore the saved place.
    form.move(desktop.topLeft() + QPoint(7, 9));
    form.SavePosition(store);
    form.move(0, 0);
    form.RestorePosition(store);
    EXPECT_EQ(form.pos(), desktop.topLeft() + QPoint(7, 9));
}

TEST(FormsTest, UnknownFormOpensCentred) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    TRecordingForm form;
    form.resize(200, 100);
    // An empty store has no entry for the form; the centre may be off by up to 2 pixels of
    // rounding.
    form.RestorePosition(TDialogs());
    EXPECT_LE((form.frameGeometry().center() - screen->availableGeometry().center()).manhattanLength(), 2);
}
