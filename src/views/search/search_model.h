#pragma once

// The search of a window's rows by the text of one column, with Back and Next over the hits.
// The rows are compared in short slices on the main thread between its other events, so a window
// of a hundred thousand rows is searched without holding the screen.

#include "core/publisher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTimer;
class TTableWindow;

class TBaseSearchModel : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t EventState = 500;
    struct THit {
        QString Text;
        int Row = 0;  // counted from 1
    };

    TBaseSearchModel();
    ~TBaseSearchModel() override;

    TDPublisher& Publisher() { return publisher_; }
    const std::vector<THit>& Hits() const { return hits_; }
    int HitIndex() const { return hitIndex_; }
    bool Searching() const { return searching_; }
    // Starts a search; the hits are in when Searching() turns false (told by EventState).
    void Search(const QString& text, bool startsWith);
    void Next();
    void Back();
    // Back and Next make sense: two hits or more, one of them current.
    bool CanStep() const { return hits_.size() >= 2 && hitIndex_ >= 0; }
    virtual QString ColumnCaption() const = 0;

protected:
    // The rows to search; -1 when there is nothing to search (the hits stay empty).
    virtual int Prepare() = 0;
    // The rows counted by the last Prepare.
    int Rows() const { return rows_; }
    // Rows first..last (1-based) that match, in row order.
    virtual void SearchRows(int first, int last, std::vector<THit>& hits) = 0;
    // The rows changed under the search: it starts again.
    virtual bool RowsChanged() const { return false; }
    virtual void ShowHit(int row) = 0;

    QString text_;
    bool startsWith_ = true;

private:
    void RunSlice();
    void Finish();
    void ShowCurrent();

    TDPublisher publisher_;
    QTimer* slicer_;
    std::vector<THit> hits_;
    int hitIndex_ = -1;
    int rows_ = 0;
    int nextRow_ = 0;
    bool searching_ = false;
};

// Searches the selected table window by its selected column.
class TContextSearchModel : public TBaseSearchModel {
    Q_OBJECT
public:
    explicit TContextSearchModel(std::function<TTableWindow*()> selected);
    QString ColumnCaption() const override;

protected:
    int Prepare() override;
    void SearchRows(int first, int last, std::vector<THit>& hits) override;
    bool RowsChanged() const override;
    void ShowHit(int row) override;

private:
    std::function<TTableWindow*()> selected_;
    TTableWindow* window_ = nullptr;
    int field_ = -1;
};
