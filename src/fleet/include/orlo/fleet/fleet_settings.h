#pragma once
// Where the fleet's broker is and who this machine is in it. The fleet is off while the URL is
// empty: nothing connects and nothing is published.

#include <optional>
#include <string>
#include <string_view>

namespace orlo {

struct FleetSettings {
    std::string url;       // "redis://host:port" (a user may stand before the host: "redis://user@host")
    std::string user;      // the machine's own ACL user; empty: the one in the URL, else "default"
    std::string password;  // kept like the account passwords: never logged, never published
    std::string machine;   // this machine's name in the fleet
    bool enabled() const { return !url.empty(); }
};

struct BrokerAddress {
    std::string host;
    int port = 6379;
    int database = 0;
    std::string user;  // from the URL, if it names one
};

// The broker named by `url`. Refused, with a text the operator can act on in `problem`: an
// empty host or a bad port; a password inside the URL (command lines and settings views show
// it: the password has a field of its own); "rediss://", since the client library Debian ships
// (hiredis 0.14) has no TLS.
std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string& problem);

// A machine name is 1 to 64 of A–Z, a–z, 0–9, "-" and "_": it is part of the machine's key names
// and of its ACL key patterns, and nothing else.
bool ValidMachineName(std::string_view name);
// The host name with every other character replaced by "-" (at most 64), or "orlo".
std::string DefaultMachineName();

// The keys of machine `machine` on the broker.
std::string MachineKey(std::string_view machine);   // hash: the machine's state, with an expiry
std::string ChangesKey(std::string_view machine);   // stream: its rows' status changes
std::string CommandsKey(std::string_view machine);  // stream: commands for it
std::string AcksKey(std::string_view machine);      // stream: its answers to them
inline constexpr std::string_view kMachineKeyPattern = "orlo:machine:*";
inline constexpr std::string_view kCommandGroup = "orlo";  // the consumer group of every command stream

}  // namespace orlo

namespace orlo {

// The fleet's settings files in the start-up directory, each the raw text of one field, like the
// other settings files. The password's file is kept like the account file that holds the account
// passwords: readable by its owner alone.
inline constexpr std::string_view kFleetUrlFile = "机群地址.ini";
inline constexpr std::string_view kFleetUserFile = "机群用户.ini";
inline constexpr std::string_view kFleetPasswordFile = "机群密码.ini";
inline constexpr std::string_view kFleetMachineFile = "机群机器.ini";

// The saved settings; the machine name defaults to DefaultMachineName().
FleetSettings LoadFleetSettings(const std::string& directory);
// False when a file could not be written.
bool SaveFleetSettings(const std::string& directory, const FleetSettings& settings);

}  // namespace orlo
