#pragma once

// The user's sheets: named, iconed pages of table windows, the active one and the way back.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class TBaseParamSet;
class TRavoMdiPage;
class TTableWindow;
class TTableWindows;

// The most sheets a user may keep.
constexpr int MaxSheets = 12;

class TSheetItem {
public:
    explicit TSheetItem(const QString& id = QString());
    ~TSheetItem();
    TSheetItem(const TSheetItem&) = delete;
    TSheetItem& operator=(const TSheetItem&) = delete;

    const QString& Id() const { return id_; }
    const QString& Caption() const { return caption_; }
    int ImageIndex() const { return imageIndex_; }
    void SetId(const QString& id);
    // Only a non-empty caption is taken.
    void SetCaption(const QString& caption);
    // Values below -1 are ignored.
    void SetImageIndex(int index);
    TTableWindows& Windows() const { return *windows_; }

    // The user interface while the sheets are shown.
    TRavoMdiPage* Page = nullptr;
    QPointer<QAction> Button;  // goes with the toolbar
    // Told after the id, caption or image changed.
    std::function<void(TSheetItem&)> OnChanged;

private:
    QString id_;
    QString caption_;
    int imageIndex_ = -1;
    std::unique_ptr<TTableWindows> windows_;
};

// A sheet as the set-up dialog edits it.
struct TSheetDraft {
    QString Id;
    QString Caption;
    int ImageIndex = -1;
};

class TSheetList {
public:
    TSheetList();
    ~TSheetList();
    TSheetList(const TSheetList&) = delete;
    TSheetList& operator=(const TSheetList&) = delete;

    TSheetItem* Add(const QString& id, const QString& caption, bool select, int imageIndex);
    void Remove(TSheetItem* sheet);
    void Clear();
    // Moves a sheet to another place in the order.
    void Move(int from, int to);
    // Sheets missing from the drafts go, the others take the drafts' captions and images, new
    // ones are added, and the order becomes the drafts' order.
    void Merge(const std::vector<TSheetDraft>& drafts);

    int Count() const { return static_cast<int>(items_.size()); }
    TSheetItem* At(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    int IndexOf(const TSheetItem* sheet) const;
    TSheetItem* FindById(const QString& id) const;
    TSheetItem* FindByCaption(const QString& caption) const;

    TSheetItem* Active() const { return active_; }
    void SetActive(TSheetItem* sheet);
    // The sheet active before, off the history; false when there is none.
    bool Back();
    bool CanGoBack() const { return !history_.empty(); }
    void First();
    void Last();
    void Prev();
    void Next();
    // The first window of the kind whose parameters equal the given ones (any of the kind
    // without them).
    TTableWindow* FindWindow(const QString& code, const TBaseParamSet* params) const;
    // The sheet that holds a window.
    TSheetItem* SheetOf(const TTableWindow* window) const;

    // Told after the active sheet changed.
    std::function<void(TSheetItem*)> OnActiveChanged;
    // Told of each sheet added and before each sheet goes.
    std::function<void(TSheetItem&)> OnAdded, OnRemoving;

private:
    std::vector<std::unique_ptr<TSheetItem>> items_;
    TSheetItem* active_ = nullptr;
    std::vector<TSheetItem*> history_;
    bool goingBack_ = false;
};
