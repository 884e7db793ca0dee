#pragma once
// The display `orlo-tool demo` shows its clients on, for as long as the object lives.

#include <memory>
#include <string>

namespace orlo::tool {

class DemoDisplay {
public:
    virtual ~DemoDisplay() = default;
    // What the operator is told about it ("" when nothing needs saying).
    virtual std::string note() const { return {}; }
};

// X11: $DISPLAY, or, without one, a private Xvfb that becomes $DISPLAY and ends with the
// object (the launch stage expects a 1920×1080 desktop). Windows: the session's desktop.
// Null, with `error` saying why, when there is none.
std::unique_ptr<DemoDisplay> OpenDemoDisplay(std::string& error);

}  // namespace orlo::tool
