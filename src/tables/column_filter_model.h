#pragma once

// The state of the typed filter dialog: the condition being edited, the operators the column's
// kind offers and the value proposed from the current cell. Event 501 asks the dialog to fill its
// lists and editors again, 500 to show the state.

#include "core/publisher.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class TScalarFilter;

class TColumnFilterModel {
public:
    static constexpr int32_t EventState = 500;
    static constexpr int32_t EventRebuild = 501;

    explicit TColumnFilterModel(QString proposedText = QString());

    TDPublisher& Publisher() { return publisher_; }
    TScalarFilter* Filter() const { return filter_; }
    // Binds the filter (not owned): values still null take the proposed one.
    void SetFilter(TScalarFilter* filter);
    // (caption, code) in the order of the codes.
    const std::vector<std::pair<QString, int>>& Operators() const { return operators_; }
    bool Offers(int op) const;

    void SetOperator(int op);
    void SetValue1(const QVariant& value);
    void SetValue2(const QVariant& value);
    // Turns the filter off: its text form becomes empty.
    void Clear();
    bool CanApply() const;

private:
    void BuildOperators();

    TDPublisher publisher_;
    TScalarFilter* filter_ = nullptr;
    QString proposed_;
    std::vector<std::pair<QString, int>> operators_;
};
