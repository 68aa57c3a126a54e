#pragma once

// The main window's actions, made from the catalogue: browse actions open their tables on the
// current sheet (or show the window that already has them), execute actions hand their
// transaction on, groups run their default item, and the sheet and window commands act on the
// sheets.

#include <QAction>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QWidget;
class TSheets;
class TTableWindow;
class TTransactions;
struct TActionEntry;

class TMainActions : public QObject {
    Q_OBJECT
public:
    TMainActions(QWidget* owner, TSheets& sheets);

    const std::vector<QAction*>& List() const { return list_; }
    QAction* Find(const QString& name) const;
    // The captions again in the language now chosen (the tool tips follow them).
    void Retranslate();

    // Opens the browse action's table on the current sheet, filled from the current row; the
    // window that already shows that table with those values is activated instead. Null when
    // nothing could be opened (reported as "BrowseTableExecute error").
    TTableWindow* Browse(const TActionEntry& entry);

    // Transaction actions: the set filled from the current row, then the action's procedure.
    TTransactions* Transactions = nullptr;
    // Tests: takes the transaction actions instead.
    std::function<void(const QString& name, TTableWindow* current)> OnExecute;

private:
    void Execute(const TActionEntry& entry);
    void BindSheetCommands();
    // Find, the column filters and the window's properties.
    void BindTableTools();
    // The unsettled trade of the current row ended or amended by a negotiated deal.
    void UsTerminateExecute();
    void UsCorrectionExecute();
    void UsTradeDealExecute(const QString& name, bool terminate);
    QAction* Make(const TActionEntry& entry, QWidget* owner);
    // The catalogue's action of that name runs the handler; it counts as bound.
    template <class THandler>
    void Bind(const char* name, THandler handler) {
        if (QAction* a = Find(QString::fromLatin1(name))) {
            connect(a, &QAction::triggered, this, handler);
            a->setProperty("bound", true);
        }
    }
    TSheets& sheets_;
    std::vector<QAction*> list_;
};
