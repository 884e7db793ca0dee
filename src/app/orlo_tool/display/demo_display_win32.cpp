#include "demo_display.h"

// On Windows the clients show on the session's desktop, which is always there.

namespace orlo::tool {

std::unique_ptr<DemoDisplay> OpenDemoDisplay(std::string&) { return std::make_unique<DemoDisplay>(); }

}  // namespace orlo::tool
