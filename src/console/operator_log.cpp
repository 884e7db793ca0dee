#include "orlo/console/operator_log.h"

#include "orlo/base/file_read.h"
#include "orlo/base/file_write.h"
#include "orlo/base/log.h"

#include <QDir>
#include <QMetaObject>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace orlo {
namespace {

const char* KindWord(LogKind kind) {
    switch (kind) {
        case LogKind::Command: return "命令";
        case LogKind::Status: return "状态";
        case LogKind::Error: return "错误";
        case LogKind::Note: return "提示";
    }
    return "";
}

// "2025-01-02 12:03:04.120" (or the time alone), made without Qt's calendar: threads still
// write lines while the program exits (a lost display ends it from inside the event loop),
// after Qt's global objects are gone, and QDateTime::toString then gives an empty text.
QString Stamp(const QDateTime& time, bool withDate) {
    const qint64 ms = time.toMSecsSinceEpoch();
    const qint64 milli = ((ms % 1000) + 1000) % 1000;
    const std::time_t seconds = static_cast<std::time_t>((ms - milli) / 1000);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return QString::number(ms);  // no local time for it: the milliseconds since 1970
    char text[48];
    if (withDate)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(milli));
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(milli));
    return QString::fromLatin1(text);
}

}  // namespace

OperatorLog::OperatorLog(const QString& folder, QObject* parent)
    : QAbstractListModel(parent), folder_(folder), bridge_(std::make_shared<Bridge>()) {
    bridge_->target = this;
    throttle_.setSingleShot(true);
    connect(&throttle_, &QTimer::timeout, this, &OperatorLog::flush);
    sinceFlush_.start();
    if (folder_.isEmpty()) return;
    QDir().mkpath(folder_);
    filePath_ = QDir(folder_).filePath(QString::fromLatin1(kFileName));
    // A log that cannot be written leaves the dock working; the file just stays empty.
    std::string error;
    if (!openFile(&error)) Log(LogLevel::Warning, "the operator log is kept in the window only: " + error);
}

bool OperatorLog::openFile(std::string* error) {
    // Only a regular file, opened without waiting: a FIFO at the log's name cannot hold up
    // the start, and a link there is not followed.
    const int fd = OpenAppendRegular(Utf8Path(filePath_.toStdString()), error);
    return fd >= 0 && file_.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                                 QFileDevice::AutoCloseHandle);
}

OperatorLog::~OperatorLog() {
    std::lock_guard lock(bridge_->mutex);  // a line already on its way posts nothing more
    bridge_->target = nullptr;
}

QString OperatorLog::format(const LogEntry& entry, bool withDate) {
    QString line = Stamp(entry.time, withDate);
    line += QLatin1Char(' ');
    if (entry.row > 0) line += QStringLiteral("第%1行 ").arg(entry.row);
    line += QString::fromUtf8(KindWord(entry.kind));
    line += QStringLiteral("：");
    line += entry.text;
    return line;
}

void OperatorLog::setSecrets(std::vector<std::string> secrets) {
    std::vector<QString> kept;
    for (const std::string& secret : secrets) {
        const QString text = QString::fromStdString(secret);
        if (text.size() >= 4) kept.push_back(text);
    }
    // Longer first, so a password that holds a shorter one is blanked whole.
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::lock_guard lock(mutex_);
    secrets_ = std::move(kept);
}

QString OperatorLog::redact(QString text) const {
    for (const QString& secret : secrets_) text.replace(secret, QString::fromLatin1(kMaskedSecret));
    return text;
}

void OperatorLog::writeFileLine(const QString& line) {
    if (!file_.isOpen()) return;
    if (file_.size() >= rotateBytes_) {
        file_.close();
        QDir dir(folder_);
        const QString base = QString::fromLatin1(kFileName);
        dir.remove(base + QStringLiteral(".%1").arg(kKeptFiles - 1));
        for (int n = kKeptFiles - 2; n >= 1; --n)
            dir.rename(base + QStringLiteral(".%1").arg(n), base + QStringLiteral(".%1").arg(n + 1));
        dir.rename(base, base + QStringLiteral(".1"));
        if (!openFile(nullptr)) return;
    }
    file_.write((line + QLatin1Char('\n')).toUtf8());
    file_.flush();  // a crash loses no line
}

void OperatorLog::append(int row, LogKind kind, const QString& text) {
    LogEntry entry{QDateTime::currentDateTime(), row, kind, {}};
    {
        std::lock_guard lock(mutex_);
        entry.text = redact(text);
        writeFileLine(format(entry, true));
        incoming_.push_back(std::move(entry));
    }
    if (bridge_->pending.exchange(true)) return;
    std::lock_guard lock(bridge_->mutex);
    if (OperatorLog* log = bridge_->target)
        QMetaObject::invokeMethod(log, [log] { log->scheduleFlush(); }, Qt::QueuedConnection);
}

// Lines coming all the time are moved into the list at most once per interval: each move
// repaints the list, and a repaint lays out the text of every line in view.
void OperatorLog::scheduleFlush() {
    if (throttle_.isActive()) return;
    throttle_.start(static_cast<int>(std::max<qint64>(0, kFlushIntervalMs - sinceFlush_.elapsed())));
}

void OperatorLog::flush() {
    throttle_.stop();
    sinceFlush_.restart();
    bridge_->pending.store(false);  // lines from here on ask for another flush
    std::vector<LogEntry> lines;
    {
        std::lock_guard lock(mutex_);
        lines.swap(incoming_);
    }
    if (lines.empty()) return;
    const int overflow = static_cast<int>(entries_.size() + lines.size()) - kMaxLines;
    if (overflow > 0) {
        const int drop = std::min(overflow, static_cast<int>(entries_.size()));
        if (drop > 0) {
            beginRemoveRows({}, 0, drop - 1);
            entries_.erase(entries_.begin(), entries_.begin() + drop);
            endRemoveRows();
        }
        if (static_cast<int>(lines.size()) > kMaxLines) lines.erase(lines.begin(), lines.end() - kMaxLines);
    }
    const int first = static_cast<int>(entries_.size());
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    entries_.insert(entries_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    endInsertRows();
}

int OperatorLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant OperatorLog::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    const LogEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole: return format(entry, false);
        case Qt::ToolTipRole: return format(entry, true);
        case RowRole: return entry.row;
        case KindRole: return static_cast<int>(entry.kind);
        default: return {};
    }
}

bool OperatorLog::save(const QString& path, int row) const {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    for (const LogEntry& entry : entries_)
        if (row == 0 || entry.row == row) out.write((format(entry, true) + QLatin1Char('\n')).toUtf8());
    return out.commit();
}

}  // namespace orlo
