#include "orlo/fleet/fleet_settings.h"

#include "orlo/core/settings.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>

namespace orlo {
namespace {

bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string& problem) {
    constexpr std::string_view kPlain = "redis://", kTls = "rediss://";
    if (url.rfind(kTls, 0) == 0) {
        problem =
            "rediss:// needs TLS, which this build's Redis client (hiredis 0.14, Debian 12) does not have: "
            "use redis:// over a tunnel or a private network";
        return std::nullopt;
    }
    if (url.rfind(kPlain, 0) != 0) {
        problem = "the fleet URL starts with redis://";
        return std::nullopt;
    }
    std::string_view rest = url.substr(kPlain.size());
    BrokerAddress address;
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        const std::string_view db = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        if (!db.empty()) {
            const auto number = Number(db);
            if (!number || *number < 0 || *number > 15) {
                problem = "the database after the host is a number from 0 to 15";
                return std::nullopt;
            }
            address.database = *number;
        }
    }
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = rest.substr(0, at);
        if (user.find(':') != std::string_view::npos) {
            problem = "the fleet URL carries a password: give the password in its own field, not in the URL";
            return std::nullopt;
        }
        address.user = std::string(user);
        rest = rest.substr(at + 1);
    }
    if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        const auto port = Number(rest.substr(colon + 1));
        if (!port || *port < 1 || *port > 65535) {
            problem = "the port after the host is a number from 1 to 65535";
            return std::nullopt;
        }
        address.port = *port;
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) {
        problem = "the fleet URL names no host";
        return std::nullopt;
    }
    address.host = std::string(rest);
    return address;
}

bool ValidMachineName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name)
        if (!NameChar(c)) return false;
    return true;
}

std::string DefaultMachineName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == 0) return "orlo";
    std::string name(host);
    if (name.size() > 64) name.resize(64);
    for (char& c : name)
        if (!NameChar(c)) c = '-';
    return name;
}

std::string MachineKey(std::string_view machine) { return "orlo:machine:" + std::string(machine); }
std::string ChangesKey(std::string_view machine) { return "orlo:changes:" + std::string(machine); }
std::string CommandsKey(std::string_view machine) { return "orlo:cmd:" + std::string(machine); }
std::string AcksKey(std::string_view machine) { return "orlo:ack:" + std::string(machine); }

}  // namespace orlo

namespace orlo {

FleetSettings LoadFleetSettings(const std::string& directory) {
    const auto dir = PathFromUtf8(directory);
    FleetSettings settings{LoadSettingText(dir, kFleetUrlFile), LoadSettingText(dir, kFleetUserFile),
                           LoadSettingText(dir, kFleetPasswordFile), LoadSettingText(dir, kFleetMachineFile)};
    if (settings.machine.empty()) settings.machine = DefaultMachineName();
    return settings;
}

bool SaveFleetSettings(const std::string& directory, const FleetSettings& settings) {
    const auto dir = PathFromUtf8(directory);
    bool ok = SaveSettingText(dir, kFleetUrlFile, settings.url);
    ok = SaveSettingText(dir, kFleetUserFile, settings.user) && ok;
    ok = SaveSettingText(dir, kFleetMachineFile, settings.machine) && ok;
    ok = SaveSettingText(dir, kFleetPasswordFile, settings.password) && ok;
    std::error_code ignored;
    std::filesystem::permissions(dir / PathFromUtf8(kFleetPasswordFile),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
    return ok;
}

}  // namespace orlo
