#pragma once

// The pages of the window pager: each has a container the windows float on, its window list and
// the order in which its windows were last activated.

#include "views/pager/mdi_wnd_item.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TRavoMdiPager;

// A page's container: fills the pager, shown only while its page is active.
class TRavoMdiPageControl : public QWidget {
    Q_OBJECT
public:
    explicit TRavoMdiPageControl(QWidget* parent);
};

enum class TArrangeMode { Tile = 0, Cascade = 1 };

class TRavoMdiPage {
public:
    explicit TRavoMdiPage(TRavoMdiPager& pager);
    ~TRavoMdiPage();
    TRavoMdiPage(const TRavoMdiPage&) = delete;
    TRavoMdiPage& operator=(const TRavoMdiPage&) = delete;

    TRavoMdiPager& Pager() const { return *pager_; }
    const QString& Idn() const { return idn_; }
    void SetIdn(const QString& idn) { idn_ = idn; }
    // As 0x00BBGGRR; none takes the pager's colour.
    std::optional<uint32_t> Color() const { return color_; }
    void SetColor(std::optional<uint32_t> color);
    TRavoMdiPageControl* Container() const { return container_; }
    TRavoMdiWndList& Windows() { return windows_; }
    const TRavoMdiWndList& Windows() const { return windows_; }
    // Window items, the most recently activated first.
    const std::vector<TRavoMdiWndItem*>& ActivationOrder() const { return activation_; }
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    int Index() const;
    QString DisplayName() const;

    void ArrangeWindows(TArrangeMode mode);
    // Where a new window of the size opens: the page's corner, or a free place cascading from the
    // window activated last (the new window itself left out), never on top of another.
    QPoint FreePlace(const QSize& size, const TRavoMdiWndItem* except = nullptr) const;

private:
    friend class TRavoMdiWndItem;
    friend class TRavoMdiWndList;
    friend class TRavoMdiPager;
    void PutFirst(TRavoMdiWndItem* item);
    void Forget(TRavoMdiWndItem* item);
    void ApplyColor();

    TRavoMdiPager* pager_;
    QString idn_;
    std::optional<uint32_t> color_;
    TRavoMdiPageControl* container_;
    std::vector<TRavoMdiWndItem*> activation_;
    TRavoMdiWndList windows_;
    void* data_ = nullptr;
};

class TRavoMdiPages {
public:
    explicit TRavoMdiPages(TRavoMdiPager& pager) : pager_(&pager) {}
    ~TRavoMdiPages();

    int Count() const { return int(pages_.size()); }
    TRavoMdiPage* Item(int index) const;
    int IndexOf(const TRavoMdiPage* page) const;
    TRavoMdiPage* FindByIdn(const QString& idn) const;
    TRavoMdiPage* FindByData(const void* data) const;
    TRavoMdiPage* Add();
    // Frees the page with its windows; when it was active, the page before it (or the second
    // page for the first) becomes active.
    void Delete(int index);
    void Clear();

private:
    TRavoMdiPager* pager_;
    std::vector<std::unique_ptr<TRavoMdiPage>> pages_;
};
