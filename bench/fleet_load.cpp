// What a fleet costs its broker: `machines` simulated Orlos of `rows` rows each, every row's
// status changing `rate` times a second, each machine publishing through its own FleetLink (the
// program's publisher), and one console's dock reading the whole fleet every second. Measured
// on the broker (INFO): CPU, memory, commands and bytes a second; and the publishers' own CPU.
//
//   orlo_fleet_load [--machines 10] [--rows 200] [--rate 0.5] [--seconds 30] [--url redis://...]
//                   [--hold 1]
//
// --hold 1 keeps a thread alive on each machine, so that rows whose status names no end count
// as running (and can stall) as on a machine at work.
// Without --url it starts a redis-server of its own on a free loopback port and ends it.

#include "orlo/core/clock.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/core/thread_context.h"
#include "orlo/fleet/fleet_client.h"
#include "orlo/fleet/fleet_link.h"
#include "orlo_test/redis_server.h"

#include <hiredis/hiredis.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::map<std::string, std::string> Info(redisContext* c) {
    std::map<std::string, std::string> info;
    auto* reply = static_cast<redisReply*>(redisCommand(c, "INFO"));
    if (!reply || reply->type != REDIS_REPLY_STRING) return info;
    std::string text(reply->str, reply->len);
    freeReplyObject(reply);
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        if (const auto colon = line.find(':'); colon != std::string::npos && line[0] != '#')
            info[line.substr(0, colon)] = line.substr(colon + 1);
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return info;
}

double Number(const std::map<std::string, std::string>& info, const char* key) {
    const auto it = info.find(key);
    return it == info.end() ? 0.0 : std::atof(it->second.c_str());
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Machine {
    orlo::SystemClock clock;
    orlo::MapOptions options;
    orlo::Runtime rt{clock, options};
    std::unique_ptr<orlo::FleetLink> link;
};

}  // namespace

int main(int argc, char** argv) {
    int machines = 10, rows = 200, seconds = 30, hold = 0;
    double rate = 0.5;
    std::string url;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--machines")
            machines = std::atoi(argv[i + 1]);
        else if (arg == "--rows")
            rows = std::atoi(argv[i + 1]);
        else if (arg == "--rate")
            rate = std::atof(argv[i + 1]);
        else if (arg == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        else if (arg == "--url")
            url = argv[i + 1];
        else if (arg == "--hold")
            hold = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--machines N] [--rows N] [--rate CHANGES_PER_ROW_PER_S] [--seconds N] "
                         "[--url URL]\n",
                         argv[0]);
            return 2;
        }
    }
    std::unique_ptr<orlo::test::RedisServer> own;
    if (url.empty()) {
        own = std::make_unique<orlo::test::RedisServer>();
        url = own->url();
    }
    std::string problem;
    const auto address = orlo::ParseBrokerUrl(url, problem);
    if (!address) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    redisContext* admin = redisConnect(address->host.c_str(), address->port);
    if (!admin || admin->err) {
        std::fprintf(stderr, "cannot reach %s\n", url.c_str());
        return 1;
    }
    const auto idle = Info(admin);

    std::vector<std::unique_ptr<Machine>> fleet;
    for (int m = 0; m < machines; ++m) {
        auto machine = std::make_unique<Machine>();
        for (int r = 1; r <= rows; ++r) {
            machine->rt.table.appendRow();
            machine->rt.table.setCell(r, 1, "account" + std::to_string(r));
            machine->rt.table.setStatus(r, "未绑定");
        }
        machine->link = std::make_unique<orlo::FleetLink>(
            machine->rt, orlo::FleetSettings{url, "", "", "sim-" + std::to_string(m)},
            orlo::FleetCommandRunner{});
        if (hold)
            machine->rt.startWorker([](orlo::Runtime&, int) { orlo::PreciseDelay(24LL * 3600 * 1000); }, 1);
        fleet.push_back(std::move(machine));
    }
    orlo::FleetWatch dock({url, "", "", "dock"}, 1s);
    std::this_thread::sleep_for(3s);  // every machine connected and published whole

    const auto before = Info(admin);
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // The statuses: each tick of 10 ms writes its share of the changes, round the rows.
    const double perTick = rate * machines * rows / 100.0;
    double owed = 0;
    long long written = 0;
    int next = 0;
    const std::vector<std::string> texts{"账号登录中", "进入游戏", "打怪中",
                                         "去往地图",   "领取奖励", "已登录"};
    auto tick = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        owed += perTick;
        for (; owed >= 1; owed -= 1, ++written, ++next) {
            Machine& m = *fleet[static_cast<std::size_t>(next % machines)];
            const int row = next / machines % rows + 1;
            m.rt.table.setStatus(row, texts[static_cast<std::size_t>(written % 6)] + std::to_string(written));
        }
        tick += 10ms;
        std::this_thread::sleep_until(tick);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto after = Info(admin);
    const double cpuAfter = ProcessCpuSeconds();

    long long published = 0, dropped = 0;
    for (const auto& m : fleet) {
        const orlo::FleetStatus s = m->link->status();
        published += s.published;
        dropped += s.dropped;
    }
    const auto picture = dock.snapshot();
    const double brokerCpu = (Number(after, "used_cpu_sys") + Number(after, "used_cpu_user")) -
                             (Number(before, "used_cpu_sys") + Number(before, "used_cpu_user"));
    const double commands =
        Number(after, "total_commands_processed") - Number(before, "total_commands_processed");
    const double in = Number(after, "total_net_input_bytes") - Number(before, "total_net_input_bytes");
    const double out = Number(after, "total_net_output_bytes") - Number(before, "total_net_output_bytes");
    std::printf("fleet: %d machines x %d rows, %.2f changes per row per second, %.0f s\n", machines, rows,
                rate, elapsed);
    std::printf("status changes written %lld (%.0f/s), published %lld, dropped %lld\n", written,
                written / elapsed, published, dropped);
    std::printf("dock: %zu machines seen, %lld reads\n", picture.picture.machines.size(),
                static_cast<long long>(picture.rounds));
    std::printf("broker CPU: %.1f %% of one core\n", 100.0 * brokerCpu / elapsed);
    std::printf("broker commands: %.0f/s\n", commands / elapsed);
    std::printf("broker network: in %.1f KiB/s, out %.1f KiB/s\n", in / elapsed / 1024, out / elapsed / 1024);
    std::printf("broker memory: %.1f MiB used (%.1f MiB before the fleet), RSS %.1f MiB\n",
                Number(after, "used_memory") / 1048576, Number(idle, "used_memory") / 1048576,
                Number(after, "used_memory_rss") / 1048576);
    std::printf("publishers (this process, all %d links and the writers): %.1f %% of one core\n", machines,
                100.0 * (cpuAfter - cpuBefore) / elapsed);
    fleet.clear();
    redisFree(admin);
    return 0;
}
