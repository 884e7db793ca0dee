#pragma once
// The fleet tests' links: a heartbeat every 200 ms, retries from 50 ms to 400 ms, so that a
// test sees a change, a lost broker and a reconnect in well under a second.

#include "orlo/fleet/fleet_link.h"

#include <chrono>

namespace orlo::test {

inline FleetLinkOptions QuickLink() {
    using namespace std::chrono_literals;
    FleetLinkOptions o;
    o.heartbeat = 200ms;
    o.expiry = 3000ms;
    o.firstRetry = 50ms;
    o.lastRetry = 400ms;
    o.commandWait = 50ms;
    return o;
}

}  // namespace orlo::test
