#include "orlo/console/journal.h"

#include <QLabel>
#include <QStatusBar>

#include <cstdio>
#include <set>
#include <string>

namespace orlo {
namespace {

// The password of an AccountLines entry: the text between the first and the second "=".
std::string PasswordOf(const std::string& line) {
    const auto first = line.find('=');
    if (first == std::string::npos) return {};
    const auto second = line.find('=', first + 1);
    return line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

}  // namespace

QString TallyText(const RowTally& t) {
    return QStringLiteral("运行中 %1　完成 %2　失败 %3　停止 %4　空闲 %5　已勾选 %6/%7")
        .arg(t.running)
        .arg(t.done)
        .arg(t.failed)
        .arg(t.stopped)
        .arg(t.idle)
        .arg(t.checked)
        .arg(t.rows);
}

ConsoleJournal::ConsoleJournal(Runtime& rt, const QString& logFolder, QObject* parent)
    : QObject(parent), rt_(rt), log_(new OperatorLog(logFolder, this)) {
    lastStatus_.resize(kMaxRows + 1);
    listenerId_ = rt_.table.subscribe([this](const TableChange& change) { onTableChange(change); });
    // Warnings and errors of every layer reach the log too, and still go where they went.
    previousSink_ = SetLogSink([this](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info)
            log_->append(0, LogKind::Error, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        if (previousSink_) {
            previousSink_(level, text);
            return;
        }
        const char* name = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
        std::fprintf(stderr, "orlo %s: %.*s\n", name, static_cast<int>(text.size()), text.data());
    });
    poll_.setInterval(200);
    connect(&poll_, &QTimer::timeout, this, &ConsoleJournal::pollCommands);
    log_->append(0, LogKind::Note, QStringLiteral("控制台启动"));
}

ConsoleJournal::~ConsoleJournal() {
    SetLogSink(previousSink_);  // under the sink's lock: no line comes in after this
    rt_.table.unsubscribe(listenerId_);
}

void ConsoleJournal::refreshSecrets() {
    secretsDirty_.store(false);
    std::vector<std::string> passwords;
    for (const std::string& line : rt_.accountLines.snapshot()) passwords.push_back(PasswordOf(line));
    log_->setSecrets(std::move(passwords));
}

void ConsoleJournal::onTableChange(const TableChange& change) {
    switch (change.kind) {
        case TableChange::Kind::Cleared: {
            std::lock_guard lock(statusMutex_);
            for (auto& status : lastStatus_) status.clear();
            secretsDirty_.store(true);
            return;
        }
        case TableChange::Kind::Appended:
            secretsDirty_.store(true);  // an import: AccountLines was just replaced
            return;
        case TableChange::Kind::Check:
            return;
        case TableChange::Kind::Cell:
            break;
    }
    // Only the status column is logged: the other cells hold accounts and passwords.
    if (change.column != AccountTable::kStatusColumn || change.row < 1 || change.row > kMaxRows) return;
    {
        std::lock_guard lock(statusMutex_);
        std::string& last = lastStatus_[static_cast<std::size_t>(change.row)];
        if (last == change.text) return;  // a repeated write is no change
        last = change.text;
    }
    if (secretsDirty_.load()) refreshSecrets();
    log_->append(change.row, LogKind::Status, QString::fromStdString(change.text));
}

void ConsoleJournal::commandPressed(const QString& caption) {
    if (secretsDirty_.load()) refreshSecrets();
    log_->append(0, LogKind::Command, QStringLiteral("「%1」开始").arg(caption));
    open_.push_back({caption, {}});
    open_.back().since.start();
    if (!poll_.isActive()) poll_.start();
    updateStatusBar();
}

void ConsoleJournal::message(const QString& text) { log_->append(0, LogKind::Note, text); }

void ConsoleJournal::pollCommands() {
    // A command's work is over when no thread of the runtime works for it any more: its own
    // thread and every worker it started have ended (a stop ends them all). Commands without
    // threads of their own (a refused press, the stop, the selection) end at the next look.
    std::set<std::string> working;
    for (const WorkerRef& thread : rt_.threads().live()) working.insert(thread->command());
    std::erase_if(open_, [&](const OpenCommand& command) {
        if (working.count(command.caption.toStdString())) return false;
        log_->append(0, LogKind::Command,
                     QStringLiteral("「%1」结束，用时 %2 秒")
                         .arg(command.caption)
                         .arg(static_cast<double>(command.since.elapsed()) / 1000.0, 0, 'f', 1));
        return true;
    });
    if (open_.empty()) poll_.stop();
    updateStatusBar();
}

RowTally ConsoleJournal::tally() const { return CountRows(rt_.table, rt_.rowOutcomes); }

QString ConsoleJournal::commandTimeText() const {
    if (open_.empty()) return QStringLiteral("没有命令在运行");
    const qint64 seconds = open_.back().since.elapsed() / 1000;
    return QStringLiteral("「%1」已运行 %2:%3")
        .arg(open_.back().caption)
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ConsoleJournal::attachStatusBar(QStatusBar* bar) {
    counts_ = new QLabel(bar);
    counts_->setObjectName(QStringLiteral("行统计"));
    commandTime_ = new QLabel(bar);
    commandTime_->setObjectName(QStringLiteral("命令用时"));
    bar->addWidget(counts_, 1);
    bar->addPermanentWidget(commandTime_);
    updateStatusBar();
}

void ConsoleJournal::updateStatusBar() {
    if (!counts_) return;
    const RowTally t = tally();
    counts_->setText(TallyText(t));
    commandTime_->setText(commandTimeText());
}

}  // namespace orlo
