#pragma once
// The whole fleet as the broker holds it, for the console's fleet view and `orlo-tool fleet`:
// every live machine's state, and commands sent to one machine with their answers. Every call
// waits on the network (within the I/O limit): call it from a thread of its own, never from the
// GUI thread (FleetWatch does so for the console).

#include "orlo/fleet/fleet_messages.h"
#include "orlo/fleet/fleet_settings.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace orlo {

class RedisClient;

struct FleetPicture {
    std::int64_t brokerNowMs = 0;
    std::vector<MachineReport> machines;  // by name
};

class FleetClient {
public:
    FleetClient();
    ~FleetClient();

    // False with the reason (never the password); `refused` when the broker would not let the
    // user in.
    bool open(const FleetSettings& settings, std::string& problem, bool* refused = nullptr,
              std::chrono::milliseconds ioLimit = std::chrono::milliseconds(2000));
    bool connected() const;

    std::optional<FleetPicture> picture(std::string& problem);
    // Adds the command to the machine's stream; its entry id, or nullopt with the reason.
    std::optional<std::string> send(const std::string& machine, const FleetCommand& command,
                                    std::string& problem);
    // The machine's answer to command `id`, once it has given one (nullopt: none yet, or a
    // failure, when `problem` is set).
    std::optional<FleetAck> ack(const std::string& machine, const std::string& id, std::string& problem);
    // Polls for the answer until `limit` has passed.
    std::optional<FleetAck> awaitAck(const std::string& machine, const std::string& id,
                                     std::chrono::milliseconds limit, std::string& problem);

private:
    std::unique_ptr<RedisClient> redis_;
    FleetSettings settings_;
    std::chrono::milliseconds ioLimit_{2000};
};

// A command sent from the view and what came of it.
struct SentCommand {
    std::string machine;
    FleetCommand command;  // its id once sent
    std::string state;  // "发送中", "已完成", "被拒绝：…", "发送失败：…", "没有回应"
    bool answered = false;
};

// The fleet view's thread: reads the fleet every `interval`, sends the commands it is given
// and collects their answers. The view takes snapshots; it never waits for the broker.
class FleetWatch {
public:
    FleetWatch(FleetSettings settings, std::chrono::milliseconds interval = std::chrono::milliseconds(1000));
    ~FleetWatch();

    struct Snapshot {
        bool connected = false;
        std::string problem;
        FleetPicture picture;
        std::vector<SentCommand> sent;  // the latest last
        std::int64_t rounds = 0;        // pictures read so far
    };
    Snapshot snapshot() const;
    // Queues a command for `machine`, or for every live machine when `machine` is empty.
    void send(const std::string& machine, FleetCommand command);

private:
    void run(std::stop_token stop);

    const FleetSettings settings_;
    const std::chrono::milliseconds interval_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    Snapshot snapshot_;
    std::vector<std::pair<std::string, FleetCommand>> outbox_;
    std::jthread thread_;
};

}  // namespace orlo
