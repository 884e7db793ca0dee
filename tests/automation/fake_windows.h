#pragma once
// An in-memory window system for engine tests: windows are images by handle, handle 0
// is the desktop; every input is recorded as text ("move 10,20", "click left", ...).

#include "orlo/automation/surface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orlo::test {

struct FakeWindow {
    Image image;
    bool closed = false;  // capture and input fail
    int captures = 0;
    std::vector<std::string> inputs;
};

class FakeSurface : public Surface {
public:
    explicit FakeSurface(std::shared_ptr<FakeWindow> w) : w_(std::move(w)) {}
    bool capture(Image& frame) override {
        if (w_->closed) return false;
        ++w_->captures;
        frame.width = w_->image.width;
        frame.height = w_->image.height;
        frame.stride = w_->image.stride;
        frame.pixels.assign(w_->image.pixels.begin(), w_->image.pixels.end());
        return true;
    }
    bool moveTo(int x, int y) override { return log("move " + std::to_string(x) + "," + std::to_string(y)); }
    bool click(MouseButton b) override { return log(b == MouseButton::Left ? "click left" : "click right"); }
    bool doubleClick() override { return log("double click"); }
    bool wheelDown() override { return log("wheel down"); }
    bool keyDown(int vk) override { return log("key down " + std::to_string(vk)); }
    bool keyUp(int vk) override { return log("key up " + std::to_string(vk)); }
    bool typeText(std::string_view t) override { return log("type " + std::string(t)); }

private:
    bool log(std::string event) {
        if (w_->closed) return false;
        w_->inputs.push_back(std::move(event));
        return true;
    }
    std::shared_ptr<FakeWindow> w_;
};

class FakeWindows : public WindowSystem {
public:
    std::shared_ptr<FakeWindow> add(WindowHandle h, Image image, std::string title = {}) {
        auto w = std::make_shared<FakeWindow>();
        w->image = std::move(image);
        windows[h] = w;
        titles[h] = std::move(title);
        return w;
    }
    std::unique_ptr<Surface> bindWindow(WindowHandle h) override {
        auto it = windows.find(h);
        if (h == 0 || it == windows.end()) return nullptr;
        return std::make_unique<FakeSurface>(it->second);
    }
    std::unique_ptr<Surface> desktop() override {
        auto it = windows.find(0);
        return it == windows.end() ? nullptr : std::make_unique<FakeSurface>(it->second);
    }
    WindowHandle findWindow(std::string_view, std::string_view title) override {
        for (auto& [h, t] : titles)
            if (h != 0 && t == title) return h;
        return 0;
    }
    std::map<WindowHandle, std::shared_ptr<FakeWindow>> windows;
    std::map<WindowHandle, std::string> titles;
};

}  // namespace orlo::test
