#include "orlo/fleet/fleet_client.h"

#include "redis_client.h"

#include <hiredis/hiredis.h>

#include <algorithm>

namespace orlo {
namespace {

constexpr std::size_t kCommandsLength = 1000;  // a command stream's length, about
constexpr std::size_t kSentKept = 50;
constexpr auto kAnswerLimit = std::chrono::seconds(30);

}  // namespace

FleetClient::FleetClient() : redis_(std::make_unique<RedisClient>()) {}
FleetClient::~FleetClient() = default;

bool FleetClient::open(const FleetSettings& settings, std::string& problem, bool* refused,
                       std::chrono::milliseconds ioLimit) {
    settings_ = settings;
    ioLimit_ = ioLimit;
    bool wasRefused = false;
    const bool ok = redis_->open(settings, ioLimit, problem, wasRefused);
    if (refused) *refused = wasRefused;
    return ok;
}

bool FleetClient::connected() const { return redis_->connected(); }

std::optional<FleetPicture> FleetClient::picture(std::string& problem) {
    FleetPicture picture;
    picture.brokerNowMs = redis_->brokerTimeMs(problem);
    if (picture.brokerNowMs < 0) return std::nullopt;
    std::vector<std::string> keys;
    std::string cursor = "0";
    do {
        RedisReply reply =
            redis_->run({"SCAN", cursor, "MATCH", std::string(kMachineKeyPattern), "COUNT", "500"}, problem);
        if (!reply) return std::nullopt;
        if (IsError(reply.get())) {
            problem = "the broker refused to list the fleet: " + ErrorText(reply.get());
            return std::nullopt;
        }
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2 ||
            reply->element[1]->type != REDIS_REPLY_ARRAY) {
            problem = "the broker's SCAN answer has an unknown shape";
            return std::nullopt;
        }
        cursor = std::string(ReplyText(reply->element[0]));
        for (std::size_t i = 0; i < reply->element[1]->elements; ++i)
            keys.emplace_back(ReplyText(reply->element[1]->element[i]));
    } while (cursor != "0" && !cursor.empty());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::vector<std::string>> reads;
    for (const std::string& key : keys) reads.push_back({"HGETALL", key});
    if (reads.empty()) return picture;
    const auto replies = redis_->pipeline(reads, problem);
    if (replies.empty()) return std::nullopt;
    for (const RedisReply& reply : replies) {
        StreamFields fields;
        if (!ReplyFields(reply.get(), fields)) continue;  // gone meanwhile, or not readable
        if (auto machine = ParseMachine(fields)) picture.machines.push_back(std::move(*machine));
    }
    std::sort(picture.machines.begin(), picture.machines.end(),
              [](const MachineReport& a, const MachineReport& b) { return a.name < b.name; });
    return picture;
}

std::optional<std::string> FleetClient::send(const std::string& machine, const FleetCommand& command,
                                             std::string& problem) {
    if (!ValidMachineName(machine)) {
        problem = "no machine is called \"" + machine + "\"";
        return std::nullopt;
    }
    RedisReply exists = redis_->run({"EXISTS", MachineKey(machine)}, problem);
    if (!exists) return std::nullopt;
    if (IsError(exists.get()) || exists->type != REDIS_REPLY_INTEGER || exists->integer != 1) {
        problem = IsError(exists.get()) ? ErrorText(exists.get())
                                        : "machine \"" + machine + "\" is not in the fleet (no heartbeat)";
        return std::nullopt;
    }
    std::vector<std::string> xadd{
        "XADD", CommandsKey(machine), "MAXLEN", "~", std::to_string(kCommandsLength), "*"};
    for (auto& [key, value] : CommandFields(command)) {
        xadd.push_back(key);
        xadd.push_back(value);
    }
    RedisReply reply = redis_->run(xadd, problem);
    if (!reply) return std::nullopt;
    if (IsError(reply.get()) || reply->type != REDIS_REPLY_STRING) {
        problem = "the broker refused the command: " + ErrorText(reply.get());
        return std::nullopt;
    }
    return std::string(ReplyText(reply.get()));
}

std::optional<FleetAck> FleetClient::ack(const std::string& machine, const std::string& id,
                                         std::string& problem) {
    problem.clear();
    // Answers are written after their commands, by the same broker clock: from the command's
    // millisecond on (the answer stream numbers its entries of one millisecond on its own).
    RedisReply reply =
        redis_->run({"XRANGE", AcksKey(machine), id.substr(0, id.find('-')), "+", "COUNT", "1000"}, problem);
    if (!reply) return std::nullopt;
    if (IsError(reply.get())) {
        problem = "the broker refused to read the answers: " + ErrorText(reply.get());
        return std::nullopt;
    }
    for (const StreamEntry& entry : ReadEntries(reply.get())) {
        if (!entry.valid) continue;
        const auto ack = ParseAck(entry.fields);
        if (ack && ack->command == id) return ack;
    }
    return std::nullopt;
}

std::optional<FleetAck> FleetClient::awaitAck(const std::string& machine, const std::string& id,
                                              std::chrono::milliseconds limit, std::string& problem) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        auto answer = ack(machine, id, problem);
        if (answer || !problem.empty()) return answer;
        if (std::chrono::steady_clock::now() >= deadline) {
            problem = "machine \"" + machine + "\" gave no answer";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // another machine's answer
    }
}

FleetWatch::FleetWatch(FleetSettings settings, std::chrono::milliseconds interval)
    : settings_(std::move(settings)), interval_(interval) {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

FleetWatch::~FleetWatch() {
    thread_.request_stop();
    wake_.notify_all();
}

FleetWatch::Snapshot FleetWatch::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

void FleetWatch::send(const std::string& machine, FleetCommand command) {
    {
        std::lock_guard lock(mutex_);
        outbox_.emplace_back(machine, std::move(command));
    }
    wake_.notify_all();
}

void FleetWatch::run(std::stop_token stop) {
    FleetClient client;
    std::int64_t sentTotal = 0;  // commands ever sent: the list keeps the latest
    std::vector<std::pair<std::int64_t, std::chrono::steady_clock::time_point>> waiting;
    while (!stop.stop_requested()) {
        std::string problem;
        bool ok = client.connected() || client.open(settings_, problem);
        std::optional<FleetPicture> picture;
        if (ok) picture = client.picture(problem);
        ok = picture.has_value();
        std::vector<std::pair<std::string, FleetCommand>> outbox;
        {
            std::lock_guard lock(mutex_);
            outbox.swap(outbox_);
            snapshot_.connected = ok;
            snapshot_.problem = ok ? std::string() : problem;
            if (picture) {
                snapshot_.picture = *picture;
                ++snapshot_.rounds;
            }
        }
        // Commands: one per machine named (every live one for "all").
        for (auto& [machine, command] : outbox) {
            std::vector<std::string> targets;
            if (!machine.empty())
                targets.push_back(machine);
            else if (picture)
                for (const MachineReport& m : picture->machines) targets.push_back(m.name);
            for (const std::string& target : targets) {
                SentCommand sent{target, command, "发送中", false};
                std::string why;
                const auto id = ok ? client.send(target, command, why) : std::nullopt;
                if (id) {
                    sent.command.id = *id;
                    waiting.emplace_back(sentTotal, std::chrono::steady_clock::now());
                } else {
                    sent.state = "发送失败：" + (ok ? why : problem);
                    sent.answered = true;
                }
                std::lock_guard lock(mutex_);
                snapshot_.sent.push_back(std::move(sent));
                ++sentTotal;
                if (snapshot_.sent.size() > kSentKept) snapshot_.sent.erase(snapshot_.sent.begin());
            }
        }
        // Answers to what was sent.
        if (ok) {
            std::erase_if(waiting, [&](const auto& w) {
                std::string machine, id;
                {
                    std::lock_guard lock(mutex_);
                    const std::int64_t first = sentTotal - static_cast<std::int64_t>(snapshot_.sent.size());
                    if (w.first < first) return true;  // no longer listed
                    const SentCommand& s = snapshot_.sent[static_cast<std::size_t>(w.first - first)];
                    machine = s.machine;
                    id = s.command.id;
                }
                std::string why;
                const auto answer = client.ack(machine, id, why);
                const bool late = std::chrono::steady_clock::now() - w.second > kAnswerLimit;
                if (!answer && !late) return false;
                std::lock_guard lock(mutex_);
                const std::int64_t first = sentTotal - static_cast<std::int64_t>(snapshot_.sent.size());
                if (w.first < first) return true;
                SentCommand& s = snapshot_.sent[static_cast<std::size_t>(w.first - first)];
                s.answered = true;
                s.state = !answer                ? std::string("没有回应")
                          : answer->outcome.done ? std::string("已完成")
                                                 : "被拒绝：" + answer->outcome.reason;
                return true;
            });
        }
        std::unique_lock lock(mutex_);
        const auto pause = waiting.empty() ? interval_ : std::min(interval_, std::chrono::milliseconds(200));
        wake_.wait_for(lock, stop, pause, [this] { return !outbox_.empty(); });
    }
}

}  // namespace orlo
