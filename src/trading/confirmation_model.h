#pragma once

// What the confirmation dialog shows for a parameter set: the subject, the parameter rows, the
// side's colour, the icon and the buttons.

#include <QString>

#include <functional>
#include <vector>

class TBaseParamSet;

enum TConfirmResult : int { crNo = 0, crYes = 1, crAbort = 2, crClose = 3 };

class TConfirmationModel {
public:
    explicit TConfirmationModel(const TBaseParamSet& set);

    struct TRow {
        QString Name;
        QString Value;
        // A number (price, amount, quantity): the dialog aligns it to the right.
        bool Numeric = false;
    };

    int DialogMode = 0;
    int MessageKind = 2;
    QString ConfirmVerb;

    QString Caption() const;
    QString Subject() const;
    const std::vector<TRow>& Rows() const { return rows_; }
    // The rows again, with the program's captions in the language now active.
    void Rebuild() { BuildRows(); }
    // 0 for none, else the colour of the subject and the top band (0xBBGGRR as the settings keep it).
    int SideColour() const;
    // View only: a "Close" button alone.
    bool ViewOnly() const { return MessageKind == 0 || MessageKind == 1; }
    bool HasAbort() const { return !ViewOnly() && DialogMode == 4; }
    int ClientHeight() const { return 17 * static_cast<int>(rows_.size()) + 147; }

    // Whole units of 10^-decimals as a decimal text, without going through floating point;
    // grouped: thousands separated by blanks.
    static QString UnitsText(qint64 units, int decimals, bool grouped = false);

private:
    void BuildRows();
    // An order's or a quote's value as the order dialog computes it: price with the accrued
    // interest, times lots and lot size, in hundredths. Empty when it can not be known.
    QString ValueText(int decimals) const;
    // The verb and the noun of the subject, each empty when it does not apply.
    QString Verb() const;
    QString Noun() const;

    const TBaseParamSet& set_;
    std::vector<TRow> rows_;
};

// Shows the dialog and returns a TConfirmResult; the shell installs it. Without one the
// answer is crNo, so nothing goes out unconfirmed.
using TConfirmUI = std::function<int(TConfirmationModel& model)>;
void SetConfirmUI(TConfirmUI ui);
int AskConfirmation(const TBaseParamSet& set);
