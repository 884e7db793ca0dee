#pragma once
// One-line diagnostics for the operator and developers. Never pass a password here.

#include <functional>
#include <string_view>

namespace orlo {

enum class LogLevel { Info, Warning, Error };

void Log(LogLevel level, std::string_view message);

// Replaces where log lines go (stderr by default); returns the previous sink. For tests.
using LogSink = std::function<void(LogLevel, std::string_view)>;
LogSink SetLogSink(LogSink sink);

}  // namespace orlo
