#pragma once

// The table signals: each watches one cache table and counts its rows (total) and the rows the
// user has not seen yet (new). Counting runs on the cache reader's thread (signal_count.h); a
// signal on the main thread only holds the last numbers handed back.

#include <QDate>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TSignalCount;
struct TSignalCountResult;
struct TSignalStatement;

// Who the signals count for: the logged-on user unless a test sets one.
struct TSignalUser {
    QString Login;        // trimmed, upper case
    QDate TradeDate;      // the log-on's trade date
    bool Member = false;  // a role that is no viewer: deals, reports and unsettled trades apply
};
// The values of the logged-on user (empty when nobody is).
TSignalUser LoggedOnSignalUser();

class TBaseSignal {
public:
    virtual ~TBaseSignal();
    TBaseSignal(const TBaseSignal&) = delete;
    TBaseSignal& operator=(const TBaseSignal&) = delete;

    // Read in the interface's language each time, so a language switch shows at once.
    virtual QString Caption() const = 0;
    virtual QString SignalName() const = 0;
    virtual QString TableName() const = 0;
    virtual QString TableParams() const { return {}; }
    virtual int ImageIndex() const = 0;
    virtual int SignalKind() const = 0;
    bool Visible() const { return true; }

    // The cache table's version the numbers below were counted for (0 before the first count).
    int64_t LastVersion = 0;
    bool Counted = false;
    int TotalCount = 0;
    int NewCount = 0;
    int UrgentCount = 0;  // new rows marked urgent (messages only)

protected:
    TBaseSignal() = default;
};

// A signal over a cache table whose rows are told apart by KeyField.
class TDBBaseSignal : public TBaseSignal {
public:
    ~TDBBaseSignal() override;

    virtual QString KeyField() const = 0;
    // A condition over the table's row T with named parameters, and their values; empty: every row.
    virtual QString Filter() const { return {}; }
    virtual std::vector<std::pair<QString, QVariant>> FilterValues() const { return {}; }
    // Whether new rows are also counted by their URGENCY.
    virtual bool CountsUrgent() const { return false; }

    // The statement that counts the signal whole, with every value bound (for checks and
    // comparisons; the counting reads the same rows incrementally).
    QString SelectSQL(const QString& alias) const;
    // What the counting reads.
    TSignalStatement Statement() const;

    // The reader-side state: the seen keys and the counted rows. Made by the manager.
    std::shared_ptr<TSignalCount> State;

protected:
    TDBBaseSignal() = default;
};

class TBCMessagesSignal : public TDBBaseSignal {
public:
    explicit TBCMessagesSignal(QString login) : login_(std::move(login)) {}
    QString Caption() const override;
    QString SignalName() const override { return QStringLiteral("BCMessages"); }
    QString TableName() const override { return QStringLiteral("BCMESSAGES"); }
    int ImageIndex() const override { return 156; }
    int SignalKind() const override { return 1; }
    QString KeyField() const override { return QStringLiteral("VER"); }
    QString Filter() const override;
    std::vector<std::pair<QString, QVariant>> FilterValues() const override;
    bool CountsUrgent() const override { return true; }

private:
    QString login_;
};

class TReceivedNegdealsSignal : public TDBBaseSignal {
public:
    QString Caption() const override;
    QString SignalName() const override { return QStringLiteral("ReceivedNegdeals"); }
    QString TableName() const override { return QStringLiteral("NEGDEALS"); }
    QString TableParams() const override { return QStringLiteral("RECEIVED"); }
    int ImageIndex() const override { return 144; }
    int SignalKind() const override { return 3; }
    QString KeyField() const override { return QStringLiteral("DEALNO"); }
};

class TReceivedReportsSignal : public TDBBaseSignal {
public:
    QString Caption() const override;
    QString SignalName() const override { return QStringLiteral("ReceivedReports"); }
    QString TableName() const override { return QStringLiteral("REPORTS"); }
    QString TableParams() const override { return QStringLiteral("RECEIVED"); }
    int ImageIndex() const override { return 155; }
    int SignalKind() const override { return 2; }
    QString KeyField() const override { return QStringLiteral("REPORTNO"); }
};

class TUnsettledTradesSignal : public TDBBaseSignal {
public:
    explicit TUnsettledTradesSignal(QDate tradeDate) : tradeDate_(tradeDate) {}
    QString Caption() const override;
    QString SignalName() const override { return QStringLiteral("USTrades"); }
    QString TableName() const override { return QStringLiteral("USTRADES"); }
    int ImageIndex() const override { return 153; }
    int SignalKind() const override { return 4; }
    QString KeyField() const override { return QStringLiteral("TRADENO"); }
    QString Filter() const override;
    std::vector<std::pair<QString, QVariant>> FilterValues() const override;

private:
    QDate tradeDate_;
};

// The signals in the order they were made (messages first).
using TSignalList = std::vector<std::unique_ptr<TDBBaseSignal>>;

// What the status shows: the text, whether the image is shown now, and the kind of the first
// signal with news (0 when there is none).
struct TSignalData {
    bool Blink = false;
    int Kind = 0;
    QString Text;
};
