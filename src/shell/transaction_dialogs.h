#pragma once

// The dialogs the action table opens, for the main window: each kind of dialog has one opener.

#include "trading/transactions.h"

#include <functional>
#include <map>

class QWidget;

class TShellTransactionDialogs : public ITransactionDialogs {
public:
    // Opens the dialog over the set (which it may keep only for the call); true for OK.
    using TOpener = std::function<bool(QWidget* parent, TBaseParamSet* set, int dialogMode)>;

    explicit TShellTransactionDialogs(QWidget* parent);
    ~TShellTransactionDialogs() override;

    bool Has(TTranDialog dialog) const override;
    void Open(TTranDialog dialog, TBaseParamSet* set, int dialogMode) override;
    // Opens the dialog over the set for a packet's line; true when the user closed it with OK.
    bool Edit(TTranDialog dialog, TBaseParamSet& set, int dialogMode);
    void Register(TTranDialog dialog, TOpener opener) { openers_[dialog] = std::move(opener); }

private:
    QWidget* parent_;
    std::map<TTranDialog, TOpener> openers_;
};

// Every dialog this terminal has, registered with the main window's table; the packets' lines
// are edited in them too.
void RegisterTransactionDialogs(TShellTransactionDialogs& dialogs);
