#pragma once

// The column setup of a table window: which columns show, their order, which are fixed, and the
// window's title and header options. It works on a list of its own and changes the window only
// on Apply. Fixed entries always come before the others.

#include "core/publisher.h"

#include <QString>

#include <functional>
#include <vector>

class TBrowseSetup;
class TTableWindow;

struct TBSField {
    QString Name;
    QString Caption;
    bool Visible = false;
    bool Fixed = false;
};

class TBSFields {
public:
    explicit TBSFields(TBrowseSetup& setup) : setup_(setup) {}

    int Count() const { return static_cast<int>(items_.size()); }
    const TBSField& At(int index) const { return items_.at(static_cast<size_t>(index)); }
    void Clear() { items_.clear(); }
    void Add(const TBSField& field) { items_.push_back(field); }

    bool CanMoveUp(int index) const;
    bool CanMoveDown(int index) const;
    bool MoveUp(int index);
    bool MoveDown(int index);
    bool MoveTop(int index);
    bool MoveBottom(int index);
    bool Move(int from, int to);
    void SelectAll();
    void RemoveAll();
    void SetVisible(int index, bool visible);
    // The order is restored at once: a newly fixed entry ends the fixed block.
    void SetFixed(int index, bool fixed);
    int VisibleCount() const;

private:
    void Swap(int a, int b);
    void RestoreOrder();
    void Changed();

    TBrowseSetup& setup_;
    std::vector<TBSField> items_;
};

class TBrowseSetup {
public:
    static constexpr int32_t EventState = 500;

    TBrowseSetup();
    TDPublisher& Publisher() { return publisher_; }
    TBSFields& Fields() { return fields_; }
    const TBSFields& Fields() const { return fields_; }
    TTableWindow* Window() const { return window_; }

    void Load(TTableWindow* window);
    // Something changed and at least one column stays visible.
    bool CanApply() const;
    void Apply();

    void SetCaptionVisible(bool value);
    void SetLeftAlign(bool value);
    void SetHeaderVisible(bool value);
    void SetFitWidth(bool value);
    void SetModified();

    bool Modified = false;
    bool Applied = false;
    bool CaptionVisible = true;
    bool LeftAlign = false;
    bool HeaderVisible = true;
    bool FitWidth = false;

    // Puts the window's title and header options on its widgets.
    std::function<void(TTableWindow&)> OnApplyLook;

private:
    void SetOption(bool& option, bool value);

    TDPublisher publisher_;
    TTableWindow* window_ = nullptr;
    TBSFields fields_{*this};
};
