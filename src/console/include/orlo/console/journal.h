#pragma once
// What the console writes into the operator's log, and the status bar's counts. It follows
// the account table (each row's status change, from whichever thread writes it), the
// program's warnings and errors (core Log), the commands the operator starts, and the
// console's own messages. Passwords of the imported accounts are blanked out of every line.

#include "orlo/base/log.h"
#include "orlo/console/operator_log.h"
#include "orlo/core/row_outcomes.h"
#include "orlo/core/runtime.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QStatusBar;

namespace orlo {

// The status bar's counts: "运行中 1　完成 2　失败 0　停止 0　空闲 0　已勾选 3/3"
QString TallyText(const RowTally& tally);

class ConsoleJournal final : public QObject {
    Q_OBJECT
public:
    // `logFolder`: where the rotating log file goes (empty: no file).
    ConsoleJournal(Runtime& rt, const QString& logFolder, QObject* parent = nullptr);
    ~ConsoleJournal() override;

    OperatorLog& log() { return *log_; }

    // The operator pressed a command's button (GUI thread): a start line, and the command
    // counts as running until every thread of the runtime has ended.
    void commandPressed(const QString& caption);
    // A message the console showed the operator.
    void message(const QString& text);
    // The passwords of AccountLines, blanked out from now on.
    void refreshSecrets();

    // Shows the counts and the command's run time in `bar`. GUI thread.
    void attachStatusBar(QStatusBar* bar);
    RowTally tally() const;
    QString commandTimeText() const;

public slots:
    void updateStatusBar();

private:
    void onTableChange(const TableChange& change);  // any thread
    void pollCommands();

    Runtime& rt_;
    OperatorLog* log_;
    int listenerId_ = 0;
    LogSink previousSink_;
    std::mutex statusMutex_;
    std::vector<std::string> lastStatus_;  // per row, as last logged
    std::atomic<bool> secretsDirty_{true};

    struct OpenCommand {
        QString caption;
        QElapsedTimer since;
    };
    std::vector<OpenCommand> open_;
    QTimer poll_;
    QLabel* counts_ = nullptr;
    QLabel* commandTime_ = nullptr;
};

}  // namespace orlo
