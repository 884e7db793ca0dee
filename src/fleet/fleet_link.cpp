#include "orlo/fleet/fleet_link.h"

#include "orlo/base/log.h"
#include "redis_client.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace orlo {
namespace {

using Steady = std::chrono::steady_clock;
constexpr int kAccountColumn = 1;

std::int64_t SteadyMs(Steady::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

struct Change {
    int row = 0;  // 0: the table was rebuilt, publish it whole
    std::string status;
    Steady::time_point at;
};

}  // namespace

std::string FleetStatusText(const FleetStatus& status) {
    switch (status.state) {
        case FleetState::Connected:
            return "已连接";
        case FleetState::Connecting:
            return "连接中…";
        case FleetState::Disconnected:
            return "未连接：" + status.text;
        case FleetState::Refused:
            return "被拒绝：" + status.text;
    }
    return {};
}

struct FleetLink::Shared {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<Change> queue;
    std::size_t limit = 0;
    FleetStatus status;
    std::string lastLogged;
    std::vector<Steady::time_point> changedAt = std::vector<Steady::time_point>(kMaxRows, Steady::now());
    std::vector<std::string> lastStatus = std::vector<std::string>(kMaxRows);

    void push(Change change) {
        {
            std::lock_guard lock(mutex);
            if (change.row > 0) {
                // A status written again unchanged is no change.
                const auto index = static_cast<std::size_t>(change.row - 1);
                if (lastStatus[index] == change.status) return;
                lastStatus[index] = change.status;
                changedAt[index] = change.at;
            } else {
                std::fill(lastStatus.begin(), lastStatus.end(), std::string());
                std::fill(changedAt.begin(), changedAt.end(), change.at);
            }
            if (queue.size() >= limit) {
                queue.pop_front();
                ++status.dropped;
            }
            queue.push_back(std::move(change));
        }
        wake.notify_all();
    }
    // Logs the state when it differs from the last one logged (a broker that stays away is
    // one line, not one per retry).
    void set(FleetState state, std::string text) {
        std::string line;
        {
            std::lock_guard lock(mutex);
            status.state = state;
            status.text = std::move(text);
            if (state == FleetState::Connected) ++status.connections;
            line = FleetStatusText(status);
            if (line == lastLogged) return;
            lastLogged = line;
        }
        Log(state == FleetState::Connected ? LogLevel::Info : LogLevel::Warning, "机群: " + line);
    }
    template <typename F>
    void count(F f) {
        std::lock_guard lock(mutex);
        f(status);
    }
};

// One connection's work: everything it publishes and reads, until the connection fails.
class FleetLink::Session {
public:
    Session(FleetLink& link, RedisClient& redis)
        : link_(link),
          redis_(redis),
          machine_(link.settings_.machine),
          hashKey_(MachineKey(machine_)),
          changesKey_(ChangesKey(machine_)),
          commandsKey_(CommandsKey(machine_)),
          acksKey_(AcksKey(machine_)) {}

    // False when the broker went away (problem set) or refused this machine (refused set too).
    bool start() { return syncClock() && ensureGroup() && publishAll(); }

    bool step(std::stop_token& stop) {
        std::deque<Change> changes;
        {
            std::lock_guard lock(link_.shared_->mutex);
            changes.swap(link_.shared_->queue);
        }
        outcomeChanges(changes);
        if (!changes.empty() && !publish(changes)) return false;
        if (Steady::now() >= nextBeat_ && !heartbeat()) return false;
        if (stop.stop_requested()) return true;
        bool idle = false;
        {
            std::lock_guard lock(link_.shared_->mutex);
            idle = link_.shared_->queue.empty();
        }
        return readCommands(idle, stop);
    }

    std::string problem;
    bool refused = false;

private:
    bool failed(const RedisReply& reply) {
        if (!reply) return true;
        if (IsError(reply.get())) {
            problem = ErrorText(reply.get());
            refused = problem.rfind("NOPERM", 0) == 0 || problem.rfind("NOAUTH", 0) == 0;
            if (refused)
                problem = "the broker refused machine \"" + machine_ + "\" (check its ACL user): " + problem;
            return true;
        }
        return false;
    }
    bool failedAny(const std::vector<RedisReply>& replies) {
        if (replies.empty()) return true;
        for (const RedisReply& reply : replies)
            if (failed(reply)) return true;
        return false;
    }

    bool syncClock() {
        const std::int64_t broker = redis_.brokerTimeMs(problem);
        if (broker < 0) {
            if (problem.empty()) problem = "the broker's TIME gave no time";
            return false;
        }
        offsetMs_ = broker - SteadyMs(Steady::now());
        return true;
    }
    std::int64_t brokerMs(Steady::time_point at) const { return SteadyMs(at) + offsetMs_; }

    bool ensureGroup() {
        RedisReply reply = redis_.run(
            {"XGROUP", "CREATE", commandsKey_, std::string(kCommandGroup), "$", "MKSTREAM"}, problem);
        if (!reply) return false;
        if (IsError(reply.get()) && ErrorText(reply.get()).rfind("BUSYGROUP", 0) == 0) return true;
        return !failed(reply);
    }

    // The rows' outcomes change without a status change (a thread's end, a stop command): each
    // row whose outcome differs from the one last published goes again, as a change.
    void outcomeChanges(std::deque<Change>& changes) {
        if (link_.rt_.rowOutcomes.changes() == outcomesSeen_) return;
        const std::vector<Outcome> before = published_;
        noteOutcomes();
        const auto now = Steady::now();
        const int rows = link_.rt_.table.rowCount();
        for (int row = 1; row <= rows; ++row) {
            const auto index = static_cast<std::size_t>(row - 1);
            if (published_[index] == before[index]) continue;
            {
                std::lock_guard lock(link_.shared_->mutex);
                link_.shared_->changedAt[index] = now;
            }
            changes.push_back({row, link_.rt_.table.status(row), now});
        }
    }
    void noteOutcomes() {
        outcomesSeen_ = link_.rt_.rowOutcomes.changes();
        for (int row = 1; row <= kMaxRows; ++row)
            published_[static_cast<std::size_t>(row - 1)] = link_.rt_.rowOutcomes.get(row).outcome;
    }

    RowReport report(int row, std::string status) const {
        RowReport r;
        r.row = row;
        r.account = link_.rt_.table.cell(row, kAccountColumn);
        r.outcome = std::string(OutcomeText(link_.rt_.rowOutcomes.get(row).outcome));
        r.status = std::move(status);
        std::lock_guard lock(link_.shared_->mutex);
        r.changedMs = brokerMs(link_.shared_->changedAt[static_cast<std::size_t>(row - 1)]);
        return r;
    }

    std::vector<std::string> machineFields(std::int64_t nowMs) {
        const RowTally t = CountRows(link_.rt_.table, link_.rt_.rowOutcomes);
        const std::string command = link_.rt_.runningCommand();
        if (command != command_) {
            command_ = command;
            commandSinceMs_ = nowMs;
        }
        std::int64_t dropped = 0;
        link_.shared_->count([&](FleetStatus& s) { dropped = s.dropped; });
        return {"HSET",         hashKey_,
                "name",         machine_,
                "heartbeat",    std::to_string(nowMs),
                "command",      command_,
                "commandSince", std::to_string(command_.empty() ? 0 : commandSinceMs_),
                "running",      std::to_string(t.running),
                "done",         std::to_string(t.done),
                "stopped",      std::to_string(t.stopped),
                "failed",       std::to_string(t.failed),
                "rows",         std::to_string(link_.rt_.table.rowCount()),
                "dropped",      std::to_string(dropped)};
    }

    bool publishAll() {
        const std::int64_t now = brokerMs(Steady::now());
        std::vector<std::string> hset = machineFields(now);
        const int rows = link_.rt_.table.rowCount();
        noteOutcomes();
        for (int row = 1; row <= rows; ++row) {
            hset.push_back("r:" + std::to_string(row));
            hset.push_back(EncodeRow(report(row, link_.rt_.table.status(row))));
        }
        const auto replies =
            redis_.pipeline({{"MULTI"},
                             {"DEL", hashKey_},
                             hset,
                             {"PEXPIRE", hashKey_, std::to_string(link_.options_.expiry.count())},
                             {"EXEC"}},
                            problem);
        if (failedAny(replies)) return false;
        // EXEC answers each queued command: a refused one (NOPERM) shows there.
        const redisReply* exec = replies.back().get();
        if (!exec || exec->type != REDIS_REPLY_ARRAY) {
            problem = "the broker did not run the state's update";
            return false;
        }
        for (std::size_t i = 0; i < exec->elements; ++i)
            if (IsError(exec->element[i])) {
                problem = std::string(exec->element[i]->str, exec->element[i]->len);
                refused = problem.rfind("NOPERM", 0) == 0;
                if (refused)
                    problem =
                        "the broker refused machine \"" + machine_ + "\" (check its ACL user): " + problem;
                return false;
            }
        nextBeat_ = Steady::now() + link_.options_.heartbeat;
        return true;
    }

    bool heartbeat() {
        if (!syncClock()) return false;
        const auto replies =
            redis_.pipeline({machineFields(brokerMs(Steady::now())),
                             {"PEXPIRE", hashKey_, std::to_string(link_.options_.expiry.count())}},
                            problem);
        if (failedAny(replies)) return false;
        nextBeat_ = Steady::now() + link_.options_.heartbeat;
        // New fields: the hash had expired (the link was held up longer than the expiry), so
        // every row goes again.
        if (replies.front()->type == REDIS_REPLY_INTEGER && replies.front()->integer > 0) return publishAll();
        return true;
    }

    bool publish(const std::deque<Change>& changes) {
        if (std::any_of(changes.begin(), changes.end(), [](const Change& c) { return c.row == 0; }))
            return publishAll();
        std::vector<std::vector<std::string>> commands;
        const std::string length = std::to_string(link_.options_.changesLength);
        for (const Change& change : changes) {
            const RowReport r = report(change.row, change.status);
            commands.push_back({"XADD", changesKey_, "MAXLEN", "~", length, "*", "row", std::to_string(r.row),
                                "account", r.account, "status", r.status, "outcome", r.outcome, "changed",
                                std::to_string(r.changedMs)});
        }
        // The hash holds each row's latest state: one write per row.
        std::vector<int> rows;
        for (const Change& change : changes) rows.push_back(change.row);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::vector<std::string> hset{"HSET", hashKey_};
        for (const int row : rows) {
            hset.push_back("r:" + std::to_string(row));
            hset.push_back(EncodeRow(report(row, link_.rt_.table.status(row))));
        }
        commands.push_back(std::move(hset));
        if (failedAny(redis_.pipeline(commands, problem))) return false;
        link_.shared_->count(
            [&](FleetStatus& s) { s.published += static_cast<std::int64_t>(changes.size()); });
        return true;
    }

    bool readCommands(bool mayBlock, const std::stop_token& stop) {
        std::vector<std::string> read{"XREADGROUP", "GROUP", std::string(kCommandGroup),
                                      machine_,     "COUNT", "16"};
        if (mayBlock && !pendingPass_) {
            read.push_back("BLOCK");
            read.push_back(std::to_string(link_.options_.commandWait.count()));
        }
        read.insert(read.end(), {"STREAMS", commandsKey_, pendingPass_ ? "0" : ">"});
        RedisReply reply = redis_.run(read, problem);
        if (!reply) return false;
        if (IsError(reply.get())) {
            // The broker lost its data (a restart without persistence): the group goes again.
            if (ErrorText(reply.get()).rfind("NOGROUP", 0) == 0) return ensureGroup();
            return !failed(reply);
        }
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements == 0) {
            pendingPass_ = false;
            return true;
        }
        const redisReply* stream = reply->element[0];
        if (!stream || stream->type != REDIS_REPLY_ARRAY || stream->elements != 2) return true;
        const std::vector<StreamEntry> entries = ReadEntries(stream->element[1]);
        if (entries.empty()) pendingPass_ = false;
        for (const StreamEntry& entry : entries)
            if (!handle(entry, stop)) return false;
        return true;
    }

    // Each command is acknowledged to the group before it runs, and runs only once the broker
    // has taken the acknowledgement: a command read again after a reconnect (still pending)
    // has not run yet.
    bool handle(const StreamEntry& entry, const std::stop_token& stop) {
        RedisReply acked = redis_.run({"XACK", commandsKey_, std::string(kCommandGroup), entry.id}, problem);
        if (!acked || failed(acked)) return false;
        if (acked->type == REDIS_REPLY_INTEGER && acked->integer == 0) return true;  // taken already
        const CommandCheck check = entry.valid ? CheckCommand(entry.id, entry.fields) : CommandCheck{};
        if (check.verdict == CommandCheck::Verdict::Malformed) {
            Log(LogLevel::Warning, "机群: dropped message " + entry.id + " from " + commandsKey_ + ": " +
                                       (entry.valid ? check.problem : std::string("no fields")));
            link_.shared_->count([](FleetStatus& s) { ++s.messagesDropped; });
            return true;
        }
        FleetAck ack{entry.id, check.command.sender, {}};
        if (check.verdict == CommandCheck::Verdict::Refused) {
            ack.outcome.reason = check.problem;
        } else {
            const FleetCommand& c = check.command;
            Log(LogLevel::Info, "机群: command " + c.id + " from " + c.sender + ": " +
                                    std::string(ActionName(c.action)) + (c.mode.empty() ? "" : " " + c.mode) +
                                    " rows " + RowsText(c.rows));
            try {
                ack.outcome = link_.runner_ ? link_.runner_(c, stop)
                                            : FleetOutcome{false, "this machine takes no commands"};
            } catch (const std::exception& e) {
                ack.outcome = {false, std::string("failed: ") + e.what()};
            }
        }
        if (!ack.outcome.done)
            Log(LogLevel::Warning,
                "机群: refused command " + entry.id + " from " + ack.sender + ": " + ack.outcome.reason);
        link_.shared_->count(
            [&](FleetStatus& s) { ++(ack.outcome.done ? s.commandsDone : s.commandsRefused); });
        std::vector<std::string> xadd{
            "XADD", acksKey_, "MAXLEN", "~", std::to_string(link_.options_.acksLength), "*"};
        for (auto& [key, value] : AckFields(ack)) {
            xadd.push_back(key);
            xadd.push_back(value);
        }
        RedisReply written = redis_.run(xadd, problem);
        return written && !failed(written);
    }

    FleetLink& link_;
    RedisClient& redis_;
    const std::string& machine_;
    const std::string hashKey_, changesKey_, commandsKey_, acksKey_;
    std::int64_t offsetMs_ = 0;
    Steady::time_point nextBeat_{};
    std::string command_;
    std::int64_t commandSinceMs_ = 0;
    std::uint64_t outcomesSeen_ = 0;
    std::vector<Outcome> published_ = std::vector<Outcome>(kMaxRows, Outcome::Idle);
    bool pendingPass_ = true;  // first the commands this machine was given but had not acknowledged
};

FleetLink::FleetLink(Runtime& rt, FleetSettings settings, FleetCommandRunner runner, FleetLinkOptions options)
    : rt_(rt),
      settings_(std::move(settings)),
      runner_(std::move(runner)),
      options_(options),
      shared_(std::make_shared<Shared>()) {
    shared_->limit = std::max<std::size_t>(1, options_.queueLimit);
    std::string problem;
    if (!ValidMachineName(settings_.machine)) {
        shared_->set(FleetState::Refused, "the machine name \"" + settings_.machine +
                                              "\" is not 1 to 64 of A-Z, a-z, 0-9, - and _");
        return;
    }
    if (!ParseBrokerUrl(settings_.url, problem)) {
        shared_->set(FleetState::Refused, problem);
        return;
    }
    listener_ = rt_.table.subscribe([shared = shared_](const TableChange& change) {
        if (change.kind == TableChange::Kind::Check) return;
        if (change.kind == TableChange::Kind::Cell && change.column != AccountTable::kStatusColumn) return;
        const bool whole = change.kind != TableChange::Kind::Cell || change.row < 1 || change.row > kMaxRows;
        shared->push({whole ? 0 : change.row, change.text, Steady::now()});
    });
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

FleetLink::~FleetLink() {
    if (listener_) rt_.table.unsubscribe(listener_);
    thread_.request_stop();
    shared_->wake.notify_all();
}

FleetStatus FleetLink::status() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->status;
}

void FleetLink::run(std::stop_token stop) {
    auto pause = options_.firstRetry;
    while (!stop.stop_requested()) {
        RedisClient redis;
        std::string problem;
        bool refused = false;
        if (redis.open(settings_, options_.ioLimit, problem, refused)) {
            Session session(*this, redis);
            if (session.start()) {
                shared_->set(FleetState::Connected, {});
                pause = options_.firstRetry;
                while (!stop.stop_requested() && session.step(stop)) {}
            }
            if (stop.stop_requested()) return;
            problem = session.problem.empty() ? "lost the broker" : session.problem;
            refused = session.refused;
        }
        shared_->set(refused ? FleetState::Refused : FleetState::Disconnected, problem);
        std::unique_lock lock(shared_->mutex);
        shared_->wake.wait_for(lock, stop, pause, [] { return false; });
        pause = std::min(pause * 2, options_.lastRetry);
    }
}

}  // namespace orlo
