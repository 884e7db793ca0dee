#include "demo_display.h"

#include "orlo/base/system.h"
#include "orlo/platform/xvfb_server.h"

#include <cstdlib>

namespace orlo::tool {
namespace {

class X11DemoDisplay final : public DemoDisplay {
public:
    explicit X11DemoDisplay(std::unique_ptr<XvfbServer> xvfb) : xvfb_(std::move(xvfb)) {}
    std::string note() const override {
        return xvfb_ ? "no display: running on a private Xvfb at " + xvfb_->display() : std::string();
    }

private:
    std::unique_ptr<XvfbServer> xvfb_;  // null: the display of $DISPLAY
};

}  // namespace

std::unique_ptr<DemoDisplay> OpenDemoDisplay(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return std::make_unique<X11DemoDisplay>(nullptr);
    auto xvfb = XvfbServer::Start(XvfbServer::Options{}, &error);
    if (!xvfb) {
        error = "no display and no private Xvfb: " + error;
        return nullptr;
    }
    SetEnvironmentValue("DISPLAY", xvfb->display());
    return std::make_unique<X11DemoDisplay>(std::move(xvfb));
}

}  // namespace orlo::tool
