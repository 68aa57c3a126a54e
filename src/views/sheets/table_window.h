#pragma once

// A table window: the lasting description of one window on a sheet (its table kind, parameters,
// place, state and columns) with its live table and, while the sheet is shown, its pager window.

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TBaseParamSet;
class TRavoMdiWndItem;
class TTrdTable;

class TTableWindow {
public:
    TTableWindow(QString id, QString code, std::unique_ptr<TTrdTable> table);
    ~TTableWindow();
    TTableWindow(const TTableWindow&) = delete;
    TTableWindow& operator=(const TTableWindow&) = delete;

    const QString& Id() const { return id_; }
    const QString& Code() const { return code_; }
    TTrdTable* Table() const { return table_.get(); }

    // The window's place: left, top, right, bottom as the layout keeps them; the normal-state
    // bounds while it is maximised or minimised. Empty until the window has been placed.
    QRect Bounds() const { return bounds_; }
    void SetBounds(const QRect& rect) { bounds_ = rect; }
    bool IsMaximized() const { return maximized_; }
    bool IsMinimized() const { return minimized_; }
    void SetMaximized(bool value);
    void SetMinimized(bool value);
    // The text the table sorts by.
    QString Order() const;

    TRavoMdiWndItem* WndItem = nullptr;
    bool LeftAlign = false;
    bool FitWidth = false;
    bool CaptionVisible = true;
    bool HeaderVisible = true;
    int CurrentRow = -1;
    int CurrentColumn = -1;

private:
    QString id_;
    QString code_;
    std::unique_ptr<TTrdTable> table_;
    QRect bounds_;
    bool maximized_ = false;
    bool minimized_ = false;
};

// The windows of one sheet and its active window.
class TTableWindows {
public:
    TTableWindows();
    ~TTableWindows();
    TTableWindows(const TTableWindows&) = delete;
    TTableWindows& operator=(const TTableWindows&) = delete;

    // Opens a window over a new table of the kind; null when the table cannot be made (reported
    // as "TableWindows.Add error"). An empty id gets a new one.
    TTableWindow* Add(const QString& id, const QString& code, const TBaseParamSet* params, const QRect& bounds,
                      bool leftAlign, bool selected);
    // The same with the table left inside an update, so columns can be applied before the first
    // read; the caller ends the update.
    TTableWindow* AddForUpdate(const QString& id, const QString& code, const TBaseParamSet* params, const QRect& bounds,
                               bool leftAlign, bool selected, bool headerVisible, bool captionVisible);
    // Ends the update AddForUpdate left open: the table reads its rows and the window is shown.
    void FinishUpdate(TTableWindow* window);
    // A new window of the same kind and parameters, selected, at the table's default place.
    TTableWindow* Copy(const TTableWindow& source);
    // Takes a window made elsewhere (moved from another sheet).
    TTableWindow* Adopt(std::unique_ptr<TTableWindow> window);
    // Hands a window over (moved to another sheet); null when it is not here.
    std::unique_ptr<TTableWindow> Release(TTableWindow* window);
    void Remove(TTableWindow* window);
    void Clear();

    TTableWindow* FindById(const QString& id) const;
    int Count() const { return static_cast<int>(items_.size()); }
    TTableWindow* At(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const TTableWindow* window) const;
    TTableWindow* Active() const { return active_; }
    void SetActive(TTableWindow* window) { active_ = window; }

    // Told of each window added, so the sheet can give it a pager window.
    std::function<void(TTableWindow&)> OnAdded;
    // Told before a window goes.
    std::function<void(TTableWindow&)> OnRemoving;

private:
    TTableWindow* Open(const QString& context, const QString& id, const QString& code, const TBaseParamSet* params,
                       const QRect& bounds, bool leftAlign, bool selected, bool keepUpdating);
    std::vector<std::unique_ptr<TTableWindow>> items_;
    TTableWindow* active_ = nullptr;
};

// A window's caption: its table's (with the row count where the table shows one), or, while the
// rows are still coming, its name saying that it is loading.
QString WindowCaption(const TTrdTable& table);

// Copies the values of one parameter set into another of the same kind, field by field.
void CopyParamValues(const TBaseParamSet& source, TBaseParamSet& target);
// Whether two parameter sets hold the same values in the fields they share.
bool SameParamValues(const TBaseParamSet& a, const TBaseParamSet& b);
