// Every command of the action table and the main window's table tools, calculator and help reach
// something of their own: none answers that it is not in this version.

#include "shell/main_window.h"
#include "table_fixture.h"
#include "tables/param_set.h"
#include "trading/transactions.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Closes every modal window as soon as it shows: the walk looks at what opens, not at its use.
class TModalCloser {
public:
    TModalCloser() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                Opened << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        timer_.start();
    }
    QStringList Opened;

private:
    QTimer timer_;
};

class TUrlSink : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl&) {}
};

bool NotAvailable(const QString& text) { return text.contains(QLatin1String("not available in this version")); }

}  // namespace

TEST_F(TTablesTest, NoCommandOfTheDialogsAnswersThatItIsNotAvailable) {
    TUrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "Open");
    struct TUnset {
        ~TUnset() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    } unset;
    TfrmMain window;
    window.show();
    window.BeginWork();
    ASSERT_TRUE(window.Working());
    window.Action("Secs")->trigger();
    messages.Answer = TMessageAnswer::No;  // nothing is sent on a question
    TModalCloser closer;

    TTransactions transactions;
    QStringList missing;
    for (int i = 1; i <= TTransactions::Count; ++i) {
        const QString name = QString::fromLatin1(TTransactions::Entry(i).Name);
        if (name.isEmpty()) continue;
        messages.Messages.clear();
        std::unique_ptr<TBaseParamSet> set = transactions.CreateParamSet(name);
        transactions.Execute(name, set.get());
        QCoreApplication::processEvents();
        for (const auto& m : messages.Messages)
            if (NotAvailable(m.Text)) missing << name + QStringLiteral(": ") + m.Text;
    }
    for (const char* name : {"TableFind", "SetupStyles", "EditColumns", "FilterColumn", "FilterClear", "FilterActive",
                             "ProfitCalculator", "ProfitCalculatorC", "HelpContents"}) {
        QAction* action = window.Action(name);
        ASSERT_NE(action, nullptr) << name;
        messages.Messages.clear();
        if (action->isEnabled()) action->trigger();
        QCoreApplication::processEvents();
        for (const auto& m : messages.Messages)
            if (NotAvailable(m.Text)) missing << QString::fromLatin1(name) + QStringLiteral(": ") + m.Text;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    // The walk reached the dialogs themselves.
    for (const char* dialog :
         {"TdlgSendMessage", "TdlgChangePwd", "TdlgWdOrders", "TdlgProfitCalculator", "TdlgPacket"})
        EXPECT_TRUE(closer.Opened.contains(QString::fromLatin1(dialog)))
            << dialog << " " << closer.Opened.join(' ').toStdString();
}

#include "action_walk_test.moc"
