#pragma once
// This machine in the fleet: a thread of its own publishes the machine's state to the broker
// and runs the commands the fleet sends it. Nothing else waits for the broker: the table's
// listener only queues a change (a bounded queue that drops its oldest entry when full, and
// counts what it dropped), so a worker or the GUI thread writing a status never waits on the
// network. While the broker is away the machine works on as before; the link reconnects with
// growing pauses and then publishes the whole state again.
//
// On the broker (see docs/fleet.md): the machine's hash MachineKey (name, heartbeat, the
// running command and since when, the status bar's counts, and one field "r:<row>" per row),
// kept alive by the heartbeat's expiry; the stream ChangesKey of status changes, trimmed; the
// command stream CommandsKey, read through the consumer group kCommandGroup; and AcksKey, the
// answers.

#include "orlo/core/runtime.h"
#include "orlo/fleet/fleet_messages.h"
#include "orlo/fleet/fleet_settings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace orlo {

struct FleetLinkOptions {
    std::chrono::milliseconds heartbeat{2000};
    std::chrono::milliseconds expiry{15000};  // a machine silent this long drops out of the fleet
    std::size_t queueLimit = 4096;            // status changes waiting to be published
    std::size_t changesLength = 10000;        // the change stream's length, about
    std::size_t acksLength = 1000;
    std::chrono::milliseconds ioLimit{2000};  // on every read and write of the broker
    std::chrono::milliseconds commandWait{200};
    std::chrono::milliseconds firstRetry{250};
    std::chrono::milliseconds lastRetry{5000};
};

enum class FleetState { Connecting, Connected, Disconnected, Refused };

struct FleetStatus {
    FleetState state = FleetState::Connecting;
    std::string text;  // why it is not connected (never the password)
    std::int64_t dropped = 0;
    std::int64_t published = 0;  // status changes published
    std::int64_t connections = 0;
    std::int64_t commandsDone = 0, commandsRefused = 0, messagesDropped = 0;
};
// "已连接", "未连接：…", ...: for the console.
std::string FleetStatusText(const FleetStatus& status);

// Presses the console's button a command names and says how that went. Runs on the link's
// thread; it may hand the press to another thread and wait for it, briefly, and gives up (with
// the press not made) once `stop` is requested: the link is ending.
using FleetCommandRunner = std::function<FleetOutcome(const FleetCommand&, const std::stop_token& stop)>;

class FleetLink {
public:
    // Starts the link's thread. Settings with an invalid machine name or URL start nothing and
    // report Refused with the reason.
    FleetLink(Runtime& rt, FleetSettings settings, FleetCommandRunner runner, FleetLinkOptions options = {});
    ~FleetLink();  // ends the thread (at its next wait, within the I/O limit)
    FleetLink(const FleetLink&) = delete;
    FleetLink& operator=(const FleetLink&) = delete;

    FleetStatus status() const;
    const std::string& machine() const { return settings_.machine; }

private:
    struct Shared;  // what the table's listener and the link's thread share
    class Session;  // one connection's work
    void run(std::stop_token stop);

    Runtime& rt_;
    const FleetSettings settings_;
    const FleetCommandRunner runner_;
    const FleetLinkOptions options_;
    std::shared_ptr<Shared> shared_;
    int listener_ = 0;
    std::jthread thread_;  // last: ends before the state it uses
};

}  // namespace orlo
