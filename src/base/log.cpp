#include "orlo/base/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace orlo {
namespace {

std::mutex gMutex;
LogSink gSink;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log(LogLevel level, std::string_view message) {
    std::lock_guard lock(gMutex);
    if (gSink) {
        gSink(level, message);
        return;
    }
    std::fprintf(stderr, "orlo %s: %.*s\n", LevelName(level), static_cast<int>(message.size()),
                 message.data());
}

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(gMutex);
    std::swap(gSink, sink);
    return sink;
}

}  // namespace orlo
