#pragma once
// The operator's log: time-stamped lines for command starts and ends, each row's status
// change and each error with its reason. Lines come from any thread; the list the log dock
// shows follows on the GUI thread, and every line also goes at once to a log file that
// rotates by size. Known passwords are blanked out of every line before it is kept.

#include <QAbstractListModel>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orlo {

enum class LogKind { Command, Status, Error, Note };

struct LogEntry {
    QDateTime time;
    int row = 0;  // 1-based; 0: the line belongs to no row
    LogKind kind = LogKind::Note;
    QString text;
};

class OperatorLog final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr qint64 kRotateBytes = 2 * 1024 * 1024;  // a file past this starts a new one
    static constexpr int kKeptFiles = 4;                      // orlo.log and orlo.log.1 to .3
    static constexpr int kMaxLines = 50000;
    // Shortest time between two moves of new lines into the list (each one repaints it).
    static constexpr int kFlushIntervalMs = 100;                   // the dock keeps the latest lines
    static constexpr const char* kFileName = "orlo.log";
    static constexpr const char* kMaskedSecret = "******";

    enum Roles { RowRole = Qt::UserRole + 1, KindRole };

    // `folder`: where the log file goes (created if missing); empty: no file.
    explicit OperatorLog(const QString& folder, QObject* parent = nullptr);
    ~OperatorLog() override;

    // Any thread. The line is time-stamped now.
    void append(int row, LogKind kind, const QString& text);
    // Any thread. Texts blanked out of every later line (passwords); short ones (under 4
    // characters) are left, as they would blank out ordinary words and numbers.
    void setSecrets(std::vector<std::string> secrets);
    // A file past `bytes` starts a new one (kRotateBytes unless set).
    void setRotateBytes(qint64 bytes) {
        std::lock_guard lock(mutex_);
        rotateBytes_ = bytes;
    }

    // "12:03:04.120 第3行 …" for the dock; the file line carries the date too.
    static QString format(const LogEntry& entry, bool withDate);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const std::vector<LogEntry>& entries() const { return entries_; }
    QString filePath() const { return filePath_; }

    // Writes the lines of `row` (0: all) to `path`, UTF-8, one a line; false when it cannot.
    bool save(const QString& path, int row) const;

public slots:
    // Moves the lines gathered from other threads into the list. GUI thread.
    void flush();

private:
    void scheduleFlush();  // GUI thread

    struct Bridge {
        std::mutex mutex;
        OperatorLog* target = nullptr;
        std::atomic<bool> pending{false};
    };
    QString redact(QString text) const;  // with mutex_ held
    void writeFileLine(const QString& line);  // with mutex_ held
    bool openFile(std::string* error);        // the file at filePath_, for appending

    mutable std::mutex mutex_;
    std::vector<LogEntry> incoming_;
    std::vector<QString> secrets_;
    QString folder_;
    QString filePath_;
    QFile file_;
    qint64 rotateBytes_ = kRotateBytes;
    std::shared_ptr<Bridge> bridge_;
    std::vector<LogEntry> entries_;  // GUI thread
    QTimer throttle_;                // GUI thread
    QElapsedTimer sinceFlush_;       // GUI thread
};

}  // namespace orlo
