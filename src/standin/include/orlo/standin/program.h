#pragma once
// What the stand-in's two window programs share (the Xlib one and the Win32 one): its
// settings from the environment, the lines of its log, and where a new game window opens.
//
// Environment:
//   ORLO_STANDIN_DATA      data folder (default: the program's own folder)
//   ORLO_STANDIN_LOG       file to append to: one line per submitted login (with the typed
//                          account and password: a test aid, never written anywhere else),
//                          per other submitted dialog (its scene and boxes, e.g. a quantity),
//                          per window shown and per scene change
//   ORLO_STANDIN_START     first scene (default "launcher"; "login", "charlist", "game", ...)
//   ORLO_STANDIN_POPUPS    comma-separated popups opened whenever the game scene shows ("叉号")
//   ORLO_STANDIN_GAME_POS  "X,Y": where the game window opens (default: cascaded below the
//                          game windows of other stand-ins, starting at 0,0)
//   ORLO_STANDIN_NEW_ACCOUNT  "1": the account has no character yet; the login leads to the
//                          character creation instead of the character list
//   ORLO_STANDIN_SEA       "X,Y[,V];...": the sea monsters of the "sea" scene (sprite corners
//                          and variants 0..2); each one on screen is logged when the sea shows
//   ORLO_STANDIN_PULSE     "MS": on the game scene without a popup, open the popup "叉号"
//                          every MS ms (the first after a random part of MS), and log when it
//                          was drawn and how long it stayed until a click closed it
//                          ("pulse ... latency_us="): the reaction time of whoever polls for it

#include "orlo/standin/client_state.h"
#include "orlo/standin/scenes.h"
#include "orlo/standin/sea.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlo::standin {

inline constexpr const char* kProgramName = "zhengtu.dat";
inline constexpr const char* kWindowClass = "ZhengTu";
inline constexpr const char* kGameTitle = "征途";
inline constexpr const char* kLauncherTitle = "征途登录器";
inline constexpr std::uint32_t kLabelColour = 0x202830;

struct ProgramSetup {
    std::string data;  // UTF-8; empty: the program's own folder
    std::string logPath;
    ClientOptions options;
    std::optional<std::pair<int, int>> gamePos;
    std::vector<SeaMonster> monsters;
    SceneBook book;
    int pulseMs = 0;
};

// Reads the variables above through `env` (empty text for an unset one); nullopt with
// `error` saying which variable is malformed.
std::optional<ProgramSetup> ReadProgramSetup(const std::function<std::string(const char*)>& env,
                                             std::string& error);

// Values in the log: one line each, so tabs and line ends are escaped.
std::string EscapeLogValue(std::string_view text);
// "KIND\tpid=PID\tK=V...\n"; a client writes each line in one write, so lines of several
// clients sharing the file do not interleave.
std::string LogLine(std::string_view kind, long pid,
                    const std::vector<std::pair<std::string, std::string>>& fields);

// The log lines an input's result calls for, in order: a submitted login (account and
// password) or other dialog, the records, a removed picture.
std::vector<Record> ResultRecords(const ClientState::Result& result);
// The lines for a scene just shown: its name, and on the sea each monster's part inside the
// window (inclusive corners).
std::vector<Record> SceneRecords(std::string_view scene, const std::vector<SeaMonster>& monsters);

// The texts a window program draws with its own font over the rendered frame: the labels and
// the boxes' texts, at their baseline, in ASCII (anything else shows as '?').
struct FontText {
    int x = 0, y = 0;
    std::string ascii;
};
std::vector<FontText> FontTexts(const Frame& frame);

// Microseconds and milliseconds of the steady clock (the log's times, double clicks).
std::int64_t SteadyMicroseconds();
inline std::int64_t SteadyMilliseconds() { return SteadyMicroseconds() / 1000; }

// The reaction-time popup of ORLO_STANDIN_PULSE, as both window programs keep it: when the
// pulse may open it, and the log records of its opening and of the click that closed it.
class PulsePopup {
public:
    // The game scene without a popup: the pulse may open its own.
    static bool MayOpen(const ClientState& state) {
        return state.scene().name == kGameScene && state.popups().empty();
    }
    // The popup has been drawn.
    Record shown();
    // After a press: the record of the closing when the press closed the pulse's popup.
    std::optional<Record> pressed(const ClientState& state);

private:
    std::int64_t shownUs_ = 0;  // 0: no pulse popup open
};

// Game windows of several stand-ins open 40 px right and 30 px below each other (eight
// steps, then from the top again), so a desktop shows each of them.
inline std::pair<int, int> CascadePosition(int otherGameWindows) {
    return {otherGameWindows % 8 * 40, otherGameWindows % 8 * 30};
}

}  // namespace orlo::standin
