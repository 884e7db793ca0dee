#pragma once
// Windows programs run through Wine: telling a Windows program from a native one, and finding
// the Wine command. The login starts a Windows game client as `WINE PATH`, with the prefix in
// WINEPREFIX; the client's window then carries the process id of that command (Wine runs the
// program in the process it was started as).

#include <filesystem>
#include <string>
#include <string_view>

namespace orlo {

struct WineSettings {
    std::string command = "wine";  // a name looked up in PATH, or a path
    std::string prefix;            // WINEPREFIX for the clients; empty: ours (else ~/.wine)
};

// The defaults: "wine" from PATH, and $WINEPREFIX.
WineSettings DefaultWineSettings();

// Whether the file is a Windows program: a PE image ("MZ", and "PE\0\0" where its header says).
bool IsWindowsProgram(const std::filesystem::path& path);

// The program a command names: the command itself when it holds a '/', else the first
// executable file of that name in PATH; empty when there is none.
std::filesystem::path FindProgram(std::string_view command);

}  // namespace orlo
