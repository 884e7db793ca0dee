#pragma once
// A window system with nothing but one still picture as its desktop: searches run on the
// picture, input goes nowhere (every input call fails). For orlo-tool, which runs the
// engine's searches on screenshots.

#include "orlo/automation/surface.h"

#include <memory>
#include <utility>

namespace orlo {

class StillImageSurface : public Surface {
public:
    explicit StillImageSurface(std::shared_ptr<const Image> image) : image_(std::move(image)) {}
    bool capture(Image& frame) override {
        if (!image_) return false;
        frame.width = image_->width;
        frame.height = image_->height;
        frame.stride = image_->stride;
        frame.pixels.assign(image_->pixels.begin(), image_->pixels.end());
        return true;
    }
    bool moveTo(int, int) override { return false; }
    bool click(MouseButton) override { return false; }
    bool doubleClick() override { return false; }
    bool wheelDown() override { return false; }
    bool keyDown(int) override { return false; }
    bool keyUp(int) override { return false; }
    bool typeText(std::string_view) override { return false; }

private:
    std::shared_ptr<const Image> image_;
};

class StillImageWindows : public WindowSystem {
public:
    explicit StillImageWindows(Image image) : image_(std::make_shared<const Image>(std::move(image))) {}
    std::unique_ptr<Surface> bindWindow(WindowHandle) override { return nullptr; }
    std::unique_ptr<Surface> desktop() override { return std::make_unique<StillImageSurface>(image_); }
    WindowHandle findWindow(std::string_view, std::string_view) override { return 0; }

private:
    std::shared_ptr<const Image> image_;
};

}  // namespace orlo
