#pragma once

// The main window's security search: codes and ISINs containing the typed text, shown in the
// lookup drop-down; the code chosen there is told to the user.

#include <QString>

#include <functional>

class TLookup;

class TFinder {
public:
    enum TResult { frNothing, frNotLoaded, frFailed, frNoRows, frCancelled, frChosen };

    QString Text() const { return text_; }
    // A different text tells the subscriber (the main model, which refreshes its actions).
    void SetText(const QString& text);
    // Shorter texts would find most of the list.
    bool CanFind() const { return text_.size() > 2; }

    // Opens the "Finder" lookup on the text and shows its rows; the chosen code is shown to the
    // user and kept in Chosen(). Nothing happens while CanFind is false.
    TResult Find();
    // The code of the last row chosen; empty until one is.
    QString Chosen() const { return chosen_; }

    std::function<void()> OnTextChanged;
    // Shows the rows found; true when the user chose one (the lookup's key value is its code).
    std::function<bool(TLookup&)> ShowResults;

private:
    QString text_;
    QString chosen_;
};
