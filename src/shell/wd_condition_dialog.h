#pragma once

// The frame of the withdraw-by-condition dialogs: the side tabs with "withdraw both sides", the
// coloured panel the concrete dialog fills with its rows, and the OK and Close buttons.

#include "views/forms/basic_form.h"

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabBar;
class TBaseParamSet;
class TLookup;
class TRavoLookupCombo;
class TWdConditionModel;

class TfrmWdCondition : public TfrmBasic {
    Q_OBJECT
public:
    TfrmWdCondition(std::unique_ptr<TWdConditionModel> model, QWidget* parent);
    ~TfrmWdCondition() override;

    TWdConditionModel& BaseModel() const { return *model_; }
    void OnNotify(int32_t eventId, intptr_t param) override;
    void Translate(bool translated) override;
    // OK: sends the request; closes only when it went through.
    void Withdraw();

    QTabBar* SideTabs() const { return sides_; }
    QCheckBox* BothSidesBox() const { return both_; }
    QWidget* SidePanel() const { return panel_; }
    QPushButton* OkButton() const { return ok_; }
    TRavoLookupCombo* BoardBox() const { return board_; }
    TRavoLookupCombo* SecurityBox() const { return security_; }
    TRavoLookupCombo* TraderBox() const { return trader_; }

protected:
    // Builds the frame; the dialog then adds its rows to Grid() and calls Finish().
    void Finish();
    QGridLayout* Grid() const { return grid_; }
    QLabel* AddLabel(const char* name);
    // A look-up box whose choice goes to `set` (the key, or empty when the box was cleared).
    TRavoLookupCombo* AddCombo(const char* name, TLookup* lookup, std::function<void(const QString&)> set);
    void AddRow(QLabel* label, QWidget* field);
    // Every control from the model.
    virtual void ShowModel();
    // The dialog's own controls.
    virtual void ShowFields() = 0;
    // The dialog's texts beside the shared ones.
    virtual void TranslateFields() = 0;
    // The captions of the window, the check box and OK.
    virtual QString CaptionText() const = 0;
    virtual QString BothSidesText() const = 0;
    virtual QString OkText() const = 0;
    void keyPressEvent(QKeyEvent* event) override;

    std::unique_ptr<TWdConditionModel> model_;
    bool showing_ = false;
    QLabel *boardLabel_, *securityLabel_, *traderLabel_;
    TRavoLookupCombo *board_, *security_, *trader_;

private:
    void ShowSides();

    QTabBar* sides_;
    QCheckBox* both_;
    QWidget* panel_;
    QGridLayout* grid_;
    QPushButton *ok_, *close_;
    std::vector<TRavoLookupCombo*> combos_;
    bool executing_ = false;
};

// Shows the dialog over the set at its remembered place; true when it closed with OK.
bool ExecuteWdDialog(TfrmWdCondition& dialog, QWidget* parent, TBaseParamSet* set);
