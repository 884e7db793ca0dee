#pragma once
// The login command "一键登录": makes one game client run per account row, clicks every fresh
// client through to its account/password screen, records one window per client, binds every
// row's automation instance to its window and starts one LoginWorker per bound row, which
// types the row's account and password and enters the game.
//
// The whole command runs on a command thread; the launch stage honours the console's "停止"
// (with no game windows recorded yet, the stop command writes "停止" into every row).
//
// Where the login stops short or refuses:
// - A row that this command did not bind to a window (more rows than clients, rows after
//   the first one without a window, or a binding that failed) gets no worker: an unbound
//   instance would type the account and password into whatever window has the focus.
//   Such a row reads "未绑定", or keeps "失败" when its binding failed.
// - A game path that cannot be started ends the command with "游戏启动失败" on the row
//   instead of waiting for a launcher that never comes.
// - With 选择框7 checked every worker runs the character-creation hook (CreateCharacter, which
//   the programs wire in); a login without a hook logs in as usual.
// - Without a display (none, or it went away) the command does not start; the operator
//   is told. A display lost during the launch ends it: the row reads "显示已断开" (the
//   display watch ends every other command and tells the operator once).
// - A rejected account file, or one that cannot be read, ends the command before anything
//   is launched; the operator is told why and the table keeps its rows.
// - A login starts afresh: after the import every row's run-state is its new status, so a
//   "停止" left over from an earlier command does not end this one.
// - A stop during the launch ends the command at once (no further client is launched).
// - A client that has not reached its account/password screen within kLaunchTimeLimitMs is
//   ended (Orlo launched it) and launched once more (one slow client start is no reason to
//   give its row up); when that one fails too, the row is given up: it reads "打开窗口超时",
//   the operator is told, and the launch goes on with the next row. Rows left without a
//   client at the end read "打开窗口超时" instead of "未绑定".
// - A login carries on from wherever the row's client stands: its account/password screen,
//   its login confirmation, its character list or the game.
// - A row whose login gets no step further (account box, password box, confirmation, game)
//   for kLoginStepLimitMs, or is not in the game kLoginTimeLimitMs after it began, reads
//   "登录超时：" and where it stopped and why ("停在密码框（点了密码框，一直没有出现小键盘）"), and
//   its worker ends: a login always ends, and says so within a minute of its last step.
// - The command counts as running until its last login worker has ended: "一键登录" cannot
//   be started again meanwhile ("停止" or "停止登录" ends it).

#include "orlo/core/row.h"
#include "orlo/core/runtime.h"
#include "orlo/login/client_system.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

// Status texts of the login.
inline constexpr std::string_view kOpeningWindowText = "正在打开窗口";
inline constexpr std::string_view kLoginScreenText = "账密界面";
inline constexpr std::string_view kLaunchFailedText = "游戏启动失败";
inline constexpr std::string_view kBoundText = "成功";
inline constexpr std::string_view kBindFailedText = "失败";
inline constexpr std::string_view kLoggingInText = "账号登录中";
inline constexpr std::string_view kAccountBoxText = "账号框";
inline constexpr std::string_view kPasswordBoxText = "密码框";
inline constexpr std::string_view kLoginDoneText = "账号登录完毕";
inline constexpr std::string_view kInGameText = "游戏已登录";
inline constexpr std::string_view kNoDisplayMessage = "没有可用的 X 显示：无法启动和操作游戏窗口";
inline constexpr std::string_view kLaunchTimedOutText = "打开窗口超时";
inline constexpr std::string_view kLoginTimedOutText = "登录超时";

inline constexpr CommandInfo kLoginCommand{"一键登录", true, true};

// How long a fresh client may take to reach its account/password screen, and a row's login
// to reach the game, on the runtime's clock.
inline constexpr std::int64_t kLaunchTimeLimitMs = 60000;
// Launches of one row's client before the row is given up.
inline constexpr int kLaunchAttempts = 2;
inline constexpr std::int64_t kLoginTimeLimitMs = 300000;
// How long a row's login may get no step further before it gives up.
inline constexpr std::int64_t kLoginStepLimitMs = 50000;

using CreateCharacterHook = std::function<void(const Row&)>;
using OperatorMessage = std::function<void(std::string_view)>;

struct LoginServices {
    ClientSystem* clients = nullptr;  // required
    // Replaces the table and AccountLines; false when the file was rejected or could not be
    // read (after telling the operator), leaving both as they were. Unset:
    // ImportAccountsFromOptions.
    std::function<bool(Runtime&)> importAccounts;
    // Runs on every row's worker instead of the login when 选择框7 is checked (unset: the
    // plain login runs).
    CreateCharacterHook createCharacter;
    // Messages for the operator. Unset: the runtime's (Runtime::tell).
    OperatorMessage tell;
};

// The command, on the calling thread (a command thread of the runtime).
void LoginCommand(Runtime& rt, const LoginServices& services);
// Runs LoginCommand on a command thread of its own; null (the operator is told why) while a
// login or another command's start runs.
WorkerRef StartLoginCommand(Runtime& rt, LoginServices services);

// Reads the account file named in 编辑框1 (masked when 选择框2 is checked) into the table
// and AccountLines; a rejected file changes nothing, is told to the operator and gives false.
bool ImportAccountsFromOptions(Runtime& rt, const OperatorMessage& tell);

// Launch stage: import, start marker, one new client per missing row, taskbar activation,
// and one GameWindows entry per running client in process order. The number of clients given
// up on (not at their account/password screen in time), or nothing when the command ends here
// (rejected account file, a stop, the client cannot start).
std::optional<int> LaunchStage(Runtime& rt, const LoginServices& services);

enum class LaunchOutcome { AtLoginScreen, Stopped, NotStarted, TimedOut, DisplayLost, Ended };
// Starts one client and clicks it through to its account/password screen with
// DesktopAutomation, until the row's run-state reads "停止", the display is gone, the client
// has ended (关所有游戏 ended it) or kLaunchTimeLimitMs have passed (the client is then ended).
// `launched`, when given (the launch stage), receives the id of the client started, and so
// does GameProcessIds: 关所有游戏 finds it there before the row has a window.
LaunchOutcome LaunchClient(Runtime& rt, ClientSystem& clients, const std::filesystem::path& gamePath, int row,
                           std::vector<std::uint32_t>* launched = nullptr);
// The status of a row whose client is launched once more: "正在打开窗口" and why.
std::string LaunchRetryStatus();
// Clicks each client's taskbar button once.
void ActivateClients(Runtime& rt);

// Binding stage: which rows were bound to their windows, or nothing when a row's run-state
// reads "停止" and the command ends.
std::optional<std::vector<bool>> BindingStage(Runtime& rt);
// Empties StoppableThreads and starts one LoginWorker per bound row, 50 ms apart.
void StartLoginWorkers(Runtime& rt, const std::vector<bool>& bound, const LoginServices& services);

// The worker entry: creates a character (选择框7) or logs in unless the game already shows.
void LoginWorker(const Row& row, const CreateCharacterHook& createCharacter);
// From the login screen into the game with the row's account line "account=password". True
// once in the game; false on a stop request, or after LoginTimedOutStatus when it gave up
// (kLoginStepLimitMs without a step further, or kLoginTimeLimitMs in all). It carries on
// from the login confirmation or the character list when the client stands there.
bool LoginAccount(const Row& row, std::string_view line);
// The status of a login that gave up: "登录超时：" and where it stopped and why.
std::string LoginTimedOutStatus(std::string_view reason);
// Leaves the character list behind: Esc six times, then Esc while "角色选择" shows.
void EscSweep(const Row& row);
// Clears the screen once the game shows: confirmations, the Esc sweep, popups, confirmations.
void ClearIntoGame(const Row& row);

// The account/password screen, for the logins that walk it their own way (the one-click
// creation): where its boxes and buttons take their clicks and what it shows.
namespace login_screen {
inline constexpr int kAccountBoxX = 861, kAccountBoxY = 278;
inline constexpr int kPasswordBoxX = 882, kPasswordBoxY = 304;
inline constexpr int kAfterPasswordX = 772, kAfterPasswordY = 375;
inline constexpr int kLoginConfirmX = 514, kLoginConfirmY = 399;
inline constexpr int kFirstCharacterX = 262, kFirstCharacterY = 363;
inline constexpr Region kSoftKeyboardRegion{74, 204, 941, 690};
inline constexpr std::string_view kSoftKeyboard = "小键盘回车.bmp";
inline constexpr Region kLoginConfirmRegion{394, 301, 624, 462};
inline constexpr std::string_view kLoginConfirm = "登录确定.bmp";
inline constexpr Region kGameBarRegion{410, 697, 862, 796};
inline constexpr std::string_view kGameEntered = "进入游戏.bmp|包裹栏.bmp";
}  // namespace login_screen

// Clears the focused account box (25 times Backspace and Delete) and types the account.
void TypeAccount(const Row& row, std::string_view account);
// Clears the focused password box (20 times Backspace) and types the password.
void TypePassword(const Row& row, std::string_view password);

struct Credentials {
    std::string account;
    std::string password;
};
// The first two "="-separated fields of an account line ("a=b=c" gives a and b).
Credentials SplitAccountLine(std::string_view line);

}  // namespace orlo
