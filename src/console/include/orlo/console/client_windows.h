#pragma once
// What the console may ask of a row's game window: who it is and to come to the front. The
// program fills it from its window system; without one (no display) both stay unset.

#include "orlo/automation/automation_object.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orlo {

struct ClientWindowInfo {
    bool exists = false;
    std::string title;
    std::uint32_t pid = 0;
};

struct ClientWindowAccess {
    std::function<ClientWindowInfo(WindowHandle)> describe;
    std::function<bool(WindowHandle)> raise;
};

}  // namespace orlo
