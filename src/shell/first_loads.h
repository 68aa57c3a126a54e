#pragma once

// Work begins while the tables subscribed at the log-on may still be on their way into the cache:
// the status line says which are loading and how far, and says "Connected" only once all are in.

#include <QObject>
#include <QStringList>

class QTimer;
class TMainModel;

class TFirstLoadsWatch : public QObject {
    Q_OBJECT
public:
    TFirstLoadsWatch(TMainModel& model, QObject* parent);

    // The captions of the refresh list's tables whose first download the cache does not hold yet.
    static QStringList Pending();

private:
    void Check();

    TMainModel& model_;
    QTimer* timer_;
    int total_ = 0;
};

// Watches until the first loads are in or work ends; the watch belongs to the owner.
void WatchFirstLoads(TMainModel& model, QObject* owner);
