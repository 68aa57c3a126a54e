/*
 * Tests a multi-page window pager by using its widgets and checking the geometry, state, focus and
 * signals that result. The fixture shows an 800 x 600 pager with one page "A". Open adds a window
 * to a page through the page's window list and sets its bounds; placement then snaps and clamps
 * them, so tests compare the resulting geometry, not the bounds asked for. The pure layout
 * functions (PlaceNormal, FreePlace, CascadeBounds, TileBounds) are also checked without widgets.
 * Signals are observed with QSignalSpy, or with lambdas tied to a context object that disconnects
 * them when it is destroyed.
 */
#include "views/grid/grid_view.h"
#include "views/pager/mdi_pager.h"
#include "views/pager/mdi_statbar.h"
#include "views/pager/mdi_window.h"
#include "views/pager/mdi_window_button.h"
#include "views/pager/placement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A pager on screen at 800 x 600 with one page "A".
class PagerTest : public ::testing::Test {
protected:
    // Waits for the pager to become the active window, because later checks on focus and window
    // activation only hold for an active top-level.
    void SetUp() override {
        pager = std::make_unique<TRavoMdiPager>();
        pager->resize(800, 600);
        page = pager->AddPage();
        page->SetIdn(QStringLiteral("A"));
        pager->SetPageIndex(0);
        pager->show();
        pager->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(pager.get()));
    }
    // The pager is destroyed first, then DeferredDelete events are flushed, so objects scheduled
    // with deleteLater are gone before the next test.
    void TearDown() override {
        pager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // SetBounds goes through the page's placement, so the window's geometry can differ from
    // `bounds` when they are off the page or not on the snap step.
    TRavoMdiWndItem* Open(TRavoMdiPage* on, const QString& id, const QRect& bounds = QRect(40, 40, 320, 240)) {
        TRavoMdiWndItem* item = on->Windows().AddWindow(id, nullptr);
        item->Window()->SetBounds(bounds);
        return item;
    }
    TRavoMdiWndItem* Open(const QString& id, const QRect& bounds = QRect(40, 40, 320, 240)) {
        return Open(page, id, bounds);
    }

    // Presses the left button at a point of the window, moves by delta and releases.
    static void Drag(QWidget* w, QPoint from, QPoint delta) {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        const QPoint global = w->mapToGlobal(from) + delta;
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(global));
    }

    static QStringList Ids(const std::vector<TRavoMdiWndItem*>& items) {
        QStringList ids;
        for (auto* item : items) ids << item->Id();
        return ids;
    }

    std::unique_ptr<TRavoMdiPager> pager;
    TRavoMdiPage* page = nullptr;
};

}  // namespace

TEST_F(PagerTest, OpenedWindowCarriesGridAndComesFirst) {
    QSignalSpy init(pager.get(), &TRavoMdiPager::WndInit);
    TRavoMdiWndItem* a = Open(QStringLiteral("a"));
    TRavoMdiWndItem* b = Open(QStringLiteral("b"));
    ASSERT_EQ(init.count(), 2);
    EXPECT_EQ(init.at(1).at(0).value<TRavoMdiWndItem*>(), b);
    // Activation order lists the most recently activated window first, and a newly opened window
    // is activated, so "b" leads.
    EXPECT_EQ(Ids(page->ActivationOrder()), QStringList({"b", "a"}));
    EXPECT_EQ(a->Window()->parentWidget(), page->Container());
    EXPECT_TRUE(a->Window()->isVisible());
    EXPECT_EQ(a->Window()->FocusControl(), a->Grid());
    EXPECT_EQ(a->Grid()->parentWidget(), a->Window());
    EXPECT_FALSE(a->StatusBarVisible());
    // The grid lies inside the client rect; the checks below see the status bar take space from
    // the grid's bottom.
    EXPECT_TRUE(a->Window()->ClientRect().contains(a->Grid()->geometry()));

    // A click in the grid makes its window the one active window and focuses the grid.
    QTest::mouseClick(a->Grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(page->Windows().Active(), a);
    EXPECT_TRUE(a->Window()->IsActive());
    EXPECT_FALSE(b->Window()->IsActive());
    EXPECT_EQ(QApplication::focusWidget(), a->Grid());
    EXPECT_EQ(Ids(page->ActivationOrder()), QStringList({"a", "b"}));

    // The status bar takes its place under the grid.
    a->SetStatusBarVisible(true);
    const QRect bar = a->StatusBar()->geometry();
    EXPECT_EQ(bar.bottom(), a->Window()->ClientRect().bottom());
    // The grid ends on the pixel just above the bar, so the two do not overlap.
    EXPECT_EQ(a->Grid()->geometry().bottom() + 1, bar.top());
}

// The default rules snap to steps of 8 and keep a minimum of 96 x 64. For example, 37, 45, 101,
// 101 rounds down to 32, 40, 96, 96, and 700, 500 with size 320 x 240 is pulled back to 800 - 320
// = 480 and 600 - 240 = 360. Bounds larger than the page shrink to the page.
TEST_F(PagerTest, PlacementKeepsWindowsInsideAndSnapped) {
    struct Case {
        QRect bounds, expected;
    };
    const Case cases[] = {
        {{-20, 40, 320, 240}, {0, 40, 320, 240}},      // left of the page
        {{37, 45, 101, 101}, {32, 40, 96, 96}},        // snapped down
        {{10, 10, 20, 20}, {8, 8, 96, 64}},            // the minimum size
        {{700, 500, 320, 240}, {480, 360, 320, 240}},  // pulled back from the far edges
        {{1500, 900, 1200, 1000}, {0, 0, 800, 600}},   // bounds of a larger screen
        {{-300, -300, 2000, 100}, {0, 0, 800, 96}},    // wider than the page
    };
    TRavoMdiWndItem* item = Open(QStringLiteral("a"));
    for (const Case& c : cases) {
        item->Window()->SetBounds(c.bounds);
        EXPECT_EQ(item->Window()->geometry(), c.expected) << c.bounds.x() << "," << c.bounds.y();
    }
    // A page smaller than the minimum keeps the minimum size at the corner.
    EXPECT_EQ(PlaceNormal({30, 30, 50, 50}, {60, 40}, TPlacementRules{}), QRect(0, 0, 96, 64));
    // Without snapping nothing is rounded and no minimum applies.
    EXPECT_EQ(PlaceNormal({-5, 3, 17, 9}, {800, 600}, TPlacementRules{1, 8, 12}), QRect(0, 3, 17, 9));
}

TEST_F(PagerTest, DraggingCaptionMovesAndFrameResizes) {
    TRavoMdiWndItem* item = Open(QStringLiteral("a"), QRect(40, 40, 320, 240));
    TRavoMdiWindow* w = item->Window();
    QSignalSpy moved(pager.get(), &TRavoMdiPager::WndPosChanged);
    // The grab point is 60 pixels left of the caption's centre, away from the caption buttons.
    const QPoint caption = w->CaptionRect().center() - QPoint(60, 0);

    // 40 - 60 would put the window at x -20, and placement pulls it back to 0.
    Drag(w, caption, QPoint(-60, 0));  // to x = -20
    EXPECT_EQ(w->geometry(), QRect(0, 40, 320, 240));
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().at(0).value<TRavoMdiWndItem*>(), item);
    // The third argument of WndPosChanged is the new geometry.
    EXPECT_EQ(moved.last().at(2).toRect(), w->geometry());

    // A drag far past the page leaves the window against the bottom right corner: 800 - 320, 600 -
    // 240.
    Drag(w, caption, QPoint(1000, 1000));  // beyond the bottom right
    EXPECT_EQ(w->geometry(), QRect(480, 360, 320, 240));

    // The right frame edge: width 320 - 219 = 101 snaps to 96.
    w->SetBounds(QRect(40, 40, 320, 240));
    // A press 2 pixels inside the right edge grabs the sizing frame rather than the client area.
    Drag(w, QPoint(w->width() - 2, 120), QPoint(-219, 0));
    EXPECT_EQ(w->geometry(), QRect(40, 40, 96, 240));
    // The bottom edge stops at the minimum height.
    Drag(w, QPoint(50, w->height() - 2), QPoint(0, -230));
    EXPECT_EQ(w->geometry(), QRect(40, 40, 96, 64));

    // Only the normal state has a sizing frame.
    w->Maximize();
    const QRect full = w->geometry();
    // On a maximised window the same edge press is not a frame grab, so the geometry does not
    // change.
    Drag(w, QPoint(w->width() - 1, 300), QPoint(-200, 0));
    EXPECT_EQ(w->geometry(), full);
}

TEST_F(PagerTest, CollapseAndMaximiseKeepNormalBounds) {
    TRavoMdiWndItem* item = Open(QStringLiteral("a"), QRect(40, 80, 320, 240));
    TRavoMdiWindow* w = item->Window();
    auto* minButton = w->Button(TMdiButtonKind::Minimize);
    auto* maxButton = w->Button(TMdiButtonKind::Maximize);

    // Collapsing keeps the left, top and width and leaves only the caption band plus 5 pixels.
    QTest::mouseClick(minButton, Qt::LeftButton);
    EXPECT_EQ(w->State(), TMdiWindowState::Minimized);
    EXPECT_EQ(w->geometry(), QRect(40, 80, 320, w->CaptionSize() + 5));
    // While collapsed, the minimise button shows itself as a restore button, and its second click
    // brings back the normal bounds.
    EXPECT_TRUE(minButton->Restore());
    EXPECT_EQ(w->NormalBounds(), QRect(40, 80, 320, 240));
    EXPECT_TRUE(w->IsActive());
    QTest::mouseClick(minButton, Qt::LeftButton);
    EXPECT_EQ(w->State(), TMdiWindowState::Normal);
    EXPECT_EQ(w->geometry(), QRect(40, 80, 320, 240));
    EXPECT_FALSE(minButton->Restore());

    // A double click on the caption maximises; the window follows the page.
    QTest::mouseDClick(w, Qt::LeftButton, {}, w->CaptionRect().center() - QPoint(80, 0));
    EXPECT_EQ(w->State(), TMdiWindowState::Maximized);
    EXPECT_EQ(w->geometry(), QRect(0, 0, 800, 600));
    EXPECT_TRUE(maxButton->Restore());
    // A maximised window tracks the page size, while its normal bounds stay as they were.
    pager->resize(900, 700);
    EXPECT_EQ(w->geometry(), QRect(0, 0, 900, 700));
    EXPECT_EQ(w->NormalBounds(), QRect(40, 80, 320, 240));
    QTest::mouseClick(maxButton, Qt::LeftButton);
    EXPECT_EQ(w->State(), TMdiWindowState::Normal);
    EXPECT_EQ(w->geometry(), QRect(40, 80, 320, 240));

    // Bounds set while maximised are the ones the window comes back to.
    w->Maximize();
    w->SetNormalBounds(QRect(16, 16, 200, 200));
    w->Maximize();
    EXPECT_EQ(w->geometry(), QRect(16, 16, 200, 200));

    // A disabled window ignores the buttons' operations.
    w->setEnabled(false);
    // A disabled window ignores both calls and keeps its normal state.
    w->Maximize();
    w->Minimize();
    EXPECT_EQ(w->State(), TMdiWindowState::Normal);
}

TEST_F(PagerTest, ClosingActiveWindowActivatesItsNeighbour) {
    struct Case {
        int closed;
        QString nextActive;
    };
    // Windows a, b and c are opened in that order. The expected neighbour is the window before the
    // closed one, or the one after when the first is closed: a gives b, c gives b, and b gives a.
    const Case cases[] = {{0, "b"}, {2, "b"}, {1, "a"}};
    for (const Case& c : cases) {
        TRavoMdiWndItem* items[] = {Open("a"), Open("b"), Open("c")};
        TRavoMdiWndItem* closing = items[c.closed];
        closing->Window()->Activate(true);
        QPointer<TRavoMdiWindow> window = closing->Window();
        QStringList events;
        // Destroying the context at the end of each iteration disconnects these lambdas, so one
        // iteration's events never reach the next iteration's list.
        QObject context;
        QObject::connect(pager.get(), &TRavoMdiPager::WndClosing, &context,
                         [&](TRavoMdiWndItem* item, TRavoMdiPage*) { events << "closing " + item->Id(); });
        QObject::connect(pager.get(), &TRavoMdiPager::WndFree, &context,
                         [&](TRavoMdiWndItem* item) { events << "free " + item->Id(); });
        QObject::connect(pager.get(), &TRavoMdiPager::WndClosed, &context,
                         [&](TRavoMdiPage* p) { events << "closed " + QString::number(p->Windows().Count()); });

        QTest::mouseClick(closing->Window()->Button(TMdiButtonKind::Close), Qt::LeftButton);
        QCoreApplication::processEvents();
        const QString id = QString(QChar('a' + c.closed));
        // The closing signal comes first, then the item is freed, then the page reports two
        // windows left.
        EXPECT_EQ(events, QStringList({"closing " + id, "free " + id, "closed 2"}));
        ASSERT_NE(page->Windows().Active(), nullptr);
        EXPECT_EQ(page->Windows().Active()->Id(), c.nextActive);
        EXPECT_TRUE(page->Windows().Active()->Window()->IsActive());
        EXPECT_EQ(QApplication::focusWidget(), page->Windows().Active()->Grid());
        // The window widget is deleted later; once the deletes are flushed, the QPointer being
        // null shows it was destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        // The remaining windows are cleared so each case starts from an empty page.
        page->Windows().Clear();
    }
    // By identifier; unknown pages and windows, and disabled windows, are left alone.
    TRavoMdiWndItem* a = Open("a");
    // Pages are named by their identifier: "A" with an unknown window and an unknown page "Z" both
    // return false.
    EXPECT_FALSE(pager->CloseWindowById("A", "zz"));
    EXPECT_FALSE(pager->CloseWindowById("Z", "a"));
    a->Window()->setEnabled(false);
    // A disabled window is not closed by identifier, so the count stays at 1.
    pager->CloseWindowById("A", "a");
    EXPECT_EQ(page->Windows().Count(), 1);
    a->Window()->setEnabled(true);
    EXPECT_TRUE(pager->CloseWindowById("A", "a"));
    EXPECT_EQ(page->Windows().Count(), 0);
    EXPECT_EQ(page->Windows().Active(), nullptr);
}

TEST_F(PagerTest, MovingWindowToAnotherPage) {
    TRavoMdiPage* second = pager->AddPage();
    second->SetIdn("B");
    TRavoMdiWndItem* x = Open(second, "x");
    TRavoMdiWndItem* a = Open("a");
    TRavoMdiWndItem* b = Open("b");
    b->Window()->Activate(true);
    // Activating a last puts it first, giving the order a, b on page A.
    a->Window()->Activate(true);  // order a, b
    QStringList events;
    QObject context;
    QObject::connect(pager.get(), &TRavoMdiPager::WndMoving, &context,
                     [&](TRavoMdiPage* s, TRavoMdiWndItem* i, TRavoMdiPage* t) {
                         events << "moving " + s->Idn() + i->Id() + t->Idn();
                     });
    QObject::connect(pager.get(), &TRavoMdiPager::WndActivate, &context,
                     [&](TRavoMdiWndItem* i, TRavoMdiPage* p) { events << "activate " + p->Idn() + i->Id(); });
    QObject::connect(
        pager.get(), &TRavoMdiPager::WndMoved, &context, [&](TRavoMdiPage* s, TRavoMdiWndItem* i, TRavoMdiPage* t) {
            events << "moved " + s->Idn() + i->Id() + t->Idn() + " " + QString::number(t->Windows().IndexOf(i));
        });

    EXPECT_TRUE(pager->MoveWindowToPage("A", "a", "B"));
    // Events run in this order: moving; then b is activated on the source page; then moved, with a
    // at index 1 in B's window list, after x.
    EXPECT_EQ(events, QStringList({"moving AaB", "activate Ab", "moved AaB 1"}));
    EXPECT_EQ(Ids(page->ActivationOrder()), QStringList({"b"}));
    // On page B the moved window leads the activation order, yet it is not made active there.
    EXPECT_EQ(Ids(second->ActivationOrder()), QStringList({"a", "x"}));
    EXPECT_EQ(page->Windows().Active(), b);
    EXPECT_EQ(a->Window()->parentWidget(), second->Container());
    EXPECT_FALSE(a->Window()->IsActive());
    EXPECT_EQ(a->Window()->GroupIndex(), 1);
    // On its new page it takes part in that page's activation.
    x->Window()->Activate(false);
    a->Window()->Activate(false);
    EXPECT_FALSE(x->Window()->IsActive());
    EXPECT_EQ(second->Windows().Active(), a);

    EXPECT_FALSE(pager->MoveWindowToPage("A", "zz", "B"));
    EXPECT_FALSE(pager->MoveWindowToPage("A", "b", "Z"));
    EXPECT_FALSE(pager->MoveWindowToPage("Z", "b", "B"));
}

TEST_F(PagerTest, SwitchingAndDeletingPages) {
    TRavoMdiPage* second = pager->AddPage();
    TRavoMdiPage* third = pager->AddPage();
    TRavoMdiWndItem* x = Open(second, "x");
    x->Window()->Activate(false);
    QSignalSpy changed(pager.get(), &TRavoMdiPager::PageChanged);
    QSignalSpy activated(pager.get(), &TRavoMdiPager::WndActivate);

    // Showing page 1 hides page A's container, fills the pager with the new one, and activates
    // that page's window once, which takes the focus.
    pager->SetPageIndex(1);
    EXPECT_EQ(pager->PageIndex(), 1);
    EXPECT_FALSE(page->Container()->isVisible());
    EXPECT_TRUE(second->Container()->isVisible());
    EXPECT_EQ(second->Container()->geometry(), pager->rect());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<TRavoMdiWndItem*>(), x);
    EXPECT_EQ(QApplication::focusWidget(), x->Grid());

    // Indexes out of range are ignored and send no PageChanged.
    pager->SetPageIndex(7);  // ignored
    pager->SetPageIndex(-2);
    EXPECT_EQ(pager->PageIndex(), 1);
    EXPECT_EQ(changed.count(), 1);

    // Deleting the active page activates the page before it; deleting the first page activates the
    // next one.
    pager->Pages().Delete(1);  // the active page: the one before it follows
    EXPECT_EQ(pager->ActivePage(), page);
    EXPECT_EQ(pager->Pages().Count(), 2);
    pager->Pages().Delete(0);  // the first: the next one follows
    EXPECT_EQ(pager->ActivePage(), third);
    pager->Pages().Delete(0);  // the only one: none
    EXPECT_EQ(pager->ActivePage(), nullptr);
    EXPECT_EQ(pager->PageIndex(), -1);
    // The page was freed with the pages, so the fixture's pointer is cleared.
    page = nullptr;
}

TEST_F(PagerTest, TileAndCascade) {
    struct Case {
        TArrangeMode mode;
        int count;
        std::vector<QRect> expected;  // most recently activated first
    };
    // Tile fills 800 x 600 in columns and rows on the 8 step: three windows get 800 / 3 = 266,
    // rounded down to 264; four get 2 x 2 of 400 x 296. With five, the third column holds one
    // window two rows tall (592). Cascade steps 16 from the corner, with sizes of 800 - 48 by 600
    // - 48, so the most recent window sits lowest and rightmost, at 32, 32.
    const std::vector<Case> cases = {
        {TArrangeMode::Tile, 3, {{0, 0, 264, 600}, {264, 0, 264, 600}, {528, 0, 264, 600}}},
        {TArrangeMode::Tile, 4, {{0, 0, 400, 296}, {400, 0, 400, 296}, {0, 296, 400, 296}, {400, 296, 400, 296}}},
        {TArrangeMode::Tile,
         5,
         {{0, 0, 264, 296}, {264, 0, 264, 296}, {528, 0, 264, 592}, {0, 296, 264, 296}, {264, 296, 264, 296}}},
        {TArrangeMode::Cascade, 3, {{32, 32, 752, 552}, {16, 16, 752, 552}, {0, 0, 752, 552}}},
    };
    for (const Case& c : cases) {
        // Each window is maximised first, so the check below shows that arranging returns them all
        // to normal state.
        for (int i = 0; i < c.count; ++i) Open(QString::number(i))->Window()->Maximize();
        page->ArrangeWindows(c.mode);
        const auto& order = page->ActivationOrder();
        ASSERT_EQ(int(order.size()), c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(order[size_t(i)]->Window()->State(), TMdiWindowState::Normal);
            EXPECT_EQ(order[size_t(i)]->Window()->geometry(), c.expected[size_t(i)]) << c.count << " #" << i;
        }
        EXPECT_EQ(page->Windows().Active(), order.front());
        EXPECT_EQ(QApplication::focusWidget(), order.front()->Grid());
        if (c.mode == TArrangeMode::Cascade) {
            // The most recent is on top: it is the window under the middle of the stack.
            EXPECT_EQ(page->Container()->childAt(400, 300)->window(), order.front()->Window()->window());
            EXPECT_TRUE(order.front()->Window()->isAncestorOf(page->Container()->childAt(400, 300)));
        }
        page->Windows().Clear();
    }
}

TEST_F(PagerTest, ManyWindowsStayInsideWithTheMinimumSize) {
    // Sixty windows are far more than 800 x 600 can hold at 96 x 64 without overlap, so arranging
    // must still keep each one at the minimum size and inside the page.
    for (int i = 0; i < 60; ++i) Open(QString::number(i));
    for (TArrangeMode mode : {TArrangeMode::Cascade, TArrangeMode::Tile}) {
        page->ArrangeWindows(mode);
        for (auto* item : page->ActivationOrder()) {
            const QRect r = item->Window()->geometry();
            EXPECT_GE(r.width(), 96);
            EXPECT_GE(r.height(), 64);
            EXPECT_TRUE(QRect(0, 0, 800, 600).contains(r)) << item->Id().toStdString() << " " << r.x() << "," << r.y();
        }
    }
    // The pure layouts agree on a page that has room for only a few minimum windows.
    for (const auto& rects : {CascadeBounds(60, {200, 150}, {}), TileBounds(60, {200, 150}, {})})
        for (const QRect& r : rects) {
            EXPECT_GE(r.width(), 96);
            EXPECT_TRUE(QRect(0, 0, 200, 150).contains(r));
        }
}

TEST_F(PagerTest, CaptionButtonPositions) {
    struct Case {
        TMdiCaptionPosition position;
        bool canMaximize;
        QPoint close, maximize, minimize;  // from the caption's top right, or its top left
    };
    const Case cases[] = {
        {TMdiCaptionPosition::Top, true, {15, 2}, {31, 2}, {47, 2}},
        {TMdiCaptionPosition::Top, false, {15, 2}, {}, {31, 2}},  // a book window
        {TMdiCaptionPosition::Left, true, {2, 2}, {2, 18}, {2, 34}},
        {TMdiCaptionPosition::Left, false, {2, 2}, {}, {2, 18}},
    };
    TRavoMdiWindow* w = Open("a")->Window();
    // A 12-pixel font gives a 19-pixel caption and 13-pixel buttons, and the offsets in the cases
    // are built on those values.
    QFont nine = w->font();
    nine.setPixelSize(12);  // 9 points at 96 DPI
    w->setFont(nine);
    ASSERT_EQ(w->CaptionSize(), 19);
    ASSERT_EQ(w->ButtonSize(), 13);
    for (const Case& c : cases) {
        w->SetCaptionPosition(c.position);
        w->SetCanMaximize(c.canMaximize);
        const QRect cap = w->CaptionRect();
        auto at = [&](TMdiButtonKind kind) {
            const QRect g = w->Button(kind)->geometry();
            EXPECT_EQ(g.size(), QSize(13, 13));
            // For a top caption the offset is measured from the caption's right edge to the
            // button's left edge: close at 15 is a 13-pixel button 2 pixels from the edge, and
            // each further button adds 16. For a left caption it is measured from the caption's
            // top left corner.
            return c.position == TMdiCaptionPosition::Top ? QPoint(cap.right() + 1 - g.left(), g.top() - cap.top())
                                                          : g.topLeft() - cap.topLeft();
        };
        EXPECT_EQ(at(TMdiButtonKind::Close), c.close);
        EXPECT_EQ(at(TMdiButtonKind::Minimize), c.minimize);
        EXPECT_EQ(w->Button(TMdiButtonKind::Maximize)->isVisible(), c.canMaximize);
        if (c.canMaximize) {
            EXPECT_EQ(at(TMdiButtonKind::Maximize), c.maximize);
        }
    }
    // A book window cannot be maximised by double click either.
    w->SetCaptionPosition(TMdiCaptionPosition::Top);
    QTest::mouseDClick(w, Qt::LeftButton, {}, w->CaptionRect().center() - QPoint(60, 0));
    EXPECT_EQ(w->State(), TMdiWindowState::Normal);
}

TEST_F(PagerTest, CaptionGrowsWithALargerFont) {
    // 9 points at 144 DPI are 18 pixels: the band and buttons grow so the text is not clipped.
    TRavoMdiWindow* w = Open("a")->Window();
    QFont large = w->font();
    large.setPixelSize(18);
    w->setFont(large);
    // The caption band grows to the font height plus 4, and the buttons grow past 13 so the close
    // button still fits inside the caption.
    EXPECT_GE(w->CaptionSize(), w->fontMetrics().height() + 4);
    EXPECT_GT(w->ButtonSize(), 13);
    const QRect close = w->Button(TMdiButtonKind::Close)->geometry();
    EXPECT_TRUE(w->CaptionRect().contains(close));
    w->Minimize();
    EXPECT_EQ(w->height(), w->CaptionSize() + 5);
    // Back to the small font, the collapsed band shrinks with it.
    large.setPixelSize(12);
    w->setFont(large);
    // Back at 12 pixels, the collapsed window is 19 + 5 = 24 high, so the collapsed height follows
    // the current caption size.
    EXPECT_EQ(w->height(), 24);
}

TEST_F(PagerTest, FlashShowsThreeTimesThenClears) {
    TRavoMdiWndItem* a = Open("a");
    Open("b");
    TRavoMdiWindow* w = a->Window();
    // Flash also activates the window. Ticks are driven by hand here rather than by a timer.
    w->Flash();
    EXPECT_TRUE(w->IsFlashing());
    EXPECT_TRUE(w->IsActive());
    std::vector<bool> flags;
    // The loop stops at 20 ticks so the test ends even if flashing never stops.
    while (w->IsFlashing() && flags.size() < 20) {
        w->FlashTick();
        flags.push_back(w->FlashOn());
    }
    // The flag turns on and off three times, and one more off tick ends the flashing.
    EXPECT_EQ(flags, std::vector<bool>({true, false, true, false, true, false, false}));
    EXPECT_FALSE(w->FlashOn());
}

TEST_F(PagerTest, KeysMoveBetweenAndCloseWindows) {
    Open("a");
    Open("b");
    TRavoMdiWndItem* c = Open("c");
    c->Window()->Activate(true);
    // From the last window c, Ctrl+Tab wraps to the first, a, and Ctrl+Shift+Backtab goes back to
    // c.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(page->Windows().Active()->Id(), "a");  // wraps to the first
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page->Windows().Active()->Id(), "c");
    // Ctrl+F4 closes the active window c; the close finishes once events are processed, and the
    // window before it, b, becomes active.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Windows().Count(), 2);
    EXPECT_EQ(page->Windows().Active()->Id(), "b");
}

TEST_F(PagerTest, WindowsOfAHiddenPagerComeInsideWhenShown) {
    pager->hide();
    TRavoMdiWindow* w = Open("a", QRect(1500, 900, 1200, 1000))->Window();
    // While the pager is hidden the page has no size yet, so the bounds are only snapped: 1500,
    // 900 rounds to 1496, 896.
    EXPECT_EQ(w->geometry(), QRect(1496, 896, 1200, 1000));  // snapped only: the page has no size yet
    pager->show();
    EXPECT_EQ(w->geometry(), QRect(0, 0, 800, 600));
}

TEST_F(PagerTest, WindowsKeepTheirPlaceThroughPagesTooSmallForThem) {
    // At the start the pager shows at its first small size before the main window lays it out;
    // a smaller screen shrinks the page for a while. Neither may cost a window its place.
    pager->hide();
    pager->resize(150, 150);
    TRavoMdiWindow* a = Open("a", QRect(400, 304, 480, 296))->Window();
    TRavoMdiWindow* b = Open("b", QRect(16, 24, 320, 200))->Window();
    TRavoMdiWindow* c = Open("c", QRect(600, 400, 320, 240))->Window();
    c->Minimize();
    pager->show();
    // 150 rounds down to 144 on the 8 step, so a fits the small page for now; its normal bounds
    // remember the place asked for.
    EXPECT_EQ(a->geometry().size(), QSize(144, 144)) << "inside the small page for now";
    pager->resize(1000, 720);
    // Growing the page again gives each window its asked-for bounds back, and the collapsed c
    // keeps its place and width.
    EXPECT_EQ(a->geometry(), QRect(400, 304, 480, 296));
    EXPECT_EQ(b->geometry(), QRect(16, 24, 320, 200));
    EXPECT_EQ(c->geometry().topLeft(), QPoint(600, 400));
    EXPECT_EQ(c->geometry().width(), 320);

    pager->resize(640, 480);  // a smaller screen: moved onto it, never off it
    // On a 640 x 480 page, a is moved, not shrunk: 640 - 480 = 160 and 480 - 296 = 184.
    EXPECT_EQ(a->geometry(), QRect(160, 184, 480, 296));
    EXPECT_TRUE(QRect(0, 0, 640, 480).contains(c->geometry()));
    EXPECT_EQ(a->NormalBounds(), QRect(400, 304, 480, 296)) << "the place asked for is kept";
    pager->resize(1000, 720);
    EXPECT_EQ(a->geometry(), QRect(400, 304, 480, 296));
    // Minimize toggles, so this call expands c back to its full normal bounds.
    c->Minimize();
    EXPECT_EQ(c->geometry(), QRect(600, 400, 320, 240));

    // What the user does on the small page is what the window keeps.
    pager->resize(640, 480);
    const QPoint caption = a->CaptionRect().center() - QPoint(60, 0);
    // Dragging on the small page (160 - 40 = 120) sets new normal bounds, so growing the page
    // keeps 120, 184 rather than the older 400, 304.
    Drag(a, caption, QPoint(-40, 0));
    EXPECT_EQ(a->geometry(), QRect(120, 184, 480, 296));
    pager->resize(1000, 720);
    EXPECT_EQ(a->geometry(), QRect(120, 184, 480, 296));
}

TEST_F(PagerTest, ACollapsedWindowMovedIsRestoredWhereItWasLeft) {
    TRavoMdiWindow* w = Open("a", QRect(40, 80, 320, 240))->Window();
    w->Minimize();
    // Moving a collapsed window moves its normal bounds as well: 40 + 200 and 80 + 160 both give
    // 240.
    Drag(w, w->CaptionRect().center() - QPoint(60, 0), QPoint(200, 160));
    EXPECT_EQ(w->geometry().topLeft(), QPoint(240, 240));
    EXPECT_EQ(w->NormalBounds(), QRect(240, 240, 320, 240));
    w->Minimize();
    EXPECT_EQ(w->geometry(), QRect(240, 240, 320, 240));
}

TEST_F(PagerTest, AWindowIsNeverNarrowerThanItsContentNeeds) {
    TRavoMdiWndItem* item = Open("book", QRect(0, 0, 288, 440));
    TRavoMdiWindow* w = item->Window();
    item->Grid()->setMinimumWidth(401);  // the columns of both sides
    // Setting the grid's minimum width posts a layout request, and delivering it now lets the
    // window react before the check.
    QCoreApplication::sendPostedEvents(w, QEvent::LayoutRequest);
    EXPECT_EQ(w->geometry().width(), 416) << "401 and the frames, snapped up";
    EXPECT_GE(item->Grid()->width(), 401);
    w->SetBounds(QRect(0, 0, 100, 100));
    // Neither SetBounds, nor a frame drag, nor tiling can make the window narrower than its
    // content needs.
    EXPECT_EQ(w->geometry().width(), 416);
    Drag(w, QPoint(w->width() - 2, 120), QPoint(-300, 0));
    EXPECT_EQ(w->geometry().width(), 416);
    for (int i = 0; i < 8; ++i) Open(QString::number(i));
    page->ArrangeWindows(TArrangeMode::Tile);
    EXPECT_EQ(w->geometry().width(), 416) << "tiling many windows keeps the book whole";
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(w->geometry()));
    // A caption at the left takes from the client area: the window grows by it.
    w->SetCaptionPosition(TMdiCaptionPosition::Left);
    w->SetBounds(QRect(0, 0, 100, 100));
    // A caption on the left sits beside the client area, so the window's minimum width adds the
    // caption size as well.
    EXPECT_GE(w->geometry().width(), 401 + 8 + w->CaptionSize());
}

TEST(PagerPlacement, NewWindowsGoWhereTheyCoverNothingElseCascade) {
    // The wanted size is 320 x 240 on an 800 x 600 page, and `others` lists windows with the most
    // recently activated first.
    const TPlacementRules rules;  // steps of 8: the cascade steps 16
    const QSize page(800, 600);
    const QSize size(320, 240);
    const QRect whole(0, 0, 800, 600);  // a window over the page: nothing is uncovered
    struct Case {
        const char* what;
        std::vector<QRect> others;  // most recently activated first
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"an empty page", {}, {0, 0}},
        {"beside the window there is", {{0, 0, 320, 240}}, {320, 0}},
        {"below, when the row is full", {{320, 0, 320, 240}, {0, 0, 320, 240}}, {0, 240}},
        {"past an odd edge, snapped to the step", {{0, 0, 301, 100}}, {304, 0}},
        {"a gap too narrow is passed over", {{0, 0, 320, 240}, {400, 0, 320, 240}}, {0, 240}},
        {"covered: one step from the last window", {{40, 80, 320, 240}, whole}, {56, 96}},
        {"covered: corners taken are passed over",
         {{0, 0, 320, 240}, {16, 16, 320, 240}, {32, 32, 320, 240}, whole},
         {48, 48}},
        {"covered: the stair leaves the page, a new one at the top", {{480, 352, 320, 240}, whole}, {16, 0}},
        {"covered: the new stair passes the corners it meets",
         {{480, 352, 320, 240}, {16, 0, 320, 240}, {32, 16, 320, 240}, whole},
         {48, 32}},
        {"a window of the page's size: nothing is free, one step on", {whole}, {16, 16}},
    };
    for (const Case& c : cases) {
        // For the case with only the page-sized window, the new window is page-sized too, so no
        // free spot exists.
        const QSize wanted = c.others.size() == 1 && c.others[0] == whole ? page : size;
        EXPECT_EQ(FreePlace(wanted, c.others, page, rules), c.expected) << c.what;
    }
    // Opened one after another, thirty windows never share a corner and stay inside the page.
    std::vector<QRect> opened;
    for (int i = 0; i < 30; ++i) {
        // Each place found is passed through PlaceNormal and added at the front, as the most
        // recently activated, before the next window is placed.
        const QRect placed = PlaceNormal(QRect(FreePlace(size, opened, page, rules), size), page, rules);
        for (const QRect& r : opened) EXPECT_NE(r.topLeft(), placed.topLeft()) << "window " << i;
        EXPECT_TRUE(QRect(QPoint(), page).contains(placed)) << "window " << i;
        opened.insert(opened.begin(), placed);
    }
}

TEST(PagerStatbar, TextsAroundTheInfoBox) {
    TRavoMdiStatbar bar(nullptr);
    bar.resize(200, bar.height());
    bar.SetBuyText("12 500");
    bar.SetInfoText("3");
    bar.SetSellText("7 100");
    EXPECT_EQ(bar.BuyText(), "12 500");
    EXPECT_EQ(bar.InfoText(), "3");
    EXPECT_EQ(bar.SellText(), "7 100");
    // The info box is 44 wide and centred: (200 - 44) / 2 = 78. The buy text runs from 2 to 4
    // pixels before it, and the sell text runs from 4 pixels after it to 3 pixels from the right
    // edge.
    EXPECT_EQ(bar.InfoRect(), QRect(78, 2, 44, bar.height() - 2));
    EXPECT_EQ(bar.BuyRect().left(), 2);
    EXPECT_EQ(bar.BuyRect().right() + 1, 78 - 4);
    EXPECT_EQ(bar.SellRect().left(), 78 + 44 + 4);
    EXPECT_EQ(bar.SellRect().right() + 1, 200 - 3);
    EXPECT_GE(bar.height(), 15);

    // Drawn: each text leaves ink in its own part.
    bar.show();
    QImage image(bar.size(), QImage::Format_RGB32);
    bar.render(&image);
    // A part counts as inked when it holds any pixel darker than gray 100; the info rect is
    // narrowed by one pixel on each side before it is checked.
    auto inked = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < 100) return true;
        return false;
    };
    EXPECT_TRUE(inked(bar.BuyRect()));
    EXPECT_TRUE(inked(bar.InfoRect().adjusted(1, 0, -1, 0)));
    EXPECT_TRUE(inked(bar.SellRect()));
}
