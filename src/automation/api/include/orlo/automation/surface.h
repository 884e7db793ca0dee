#pragma once
// The seam between the automation engine and the window system. An engine instance reads
// pixels from, and sends input to, one Surface: a bound game window (client coordinates,
// synthetic input that leaves the operator's pointer alone) or, unbound, the whole screen
// (the real pointer and keyboard). The X11 implementation lives in platform/; tests use
// in-memory surfaces.

#include "orlo/automation/automation_object.h"
#include "orlo/image/image.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

namespace orlo {

enum class MouseButton { Left, Right };

// A rectangle of a window's pixels: its top-left pixel (x, y) and its size.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
    // Whether every pixel of `r` lies inside this rectangle (an empty `r` always does).
    bool contains(const PixelRect& r) const {
        return r.empty() ||
               (r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height);
    }
};

// What a region capture read: the window's size at the time, and the rectangle of it that
// the frame holds (the region asked for, clipped to the window; may be empty). The frame's
// pixel (0, 0) is the window's pixel (rect.x, rect.y).
struct RegionCapture {
    int windowWidth = 0, windowHeight = 0;
    PixelRect rect;
};

class Surface {
public:
    virtual ~Surface() = default;

    // Copies the current pixels into `frame` (reusing its storage); false when the window
    // is gone or cannot be read.
    virtual bool capture(Image& frame) = 0;

    // Copies only the pixels of `region` (window coordinates; any part outside the window is
    // left out) into `frame`, sized to what is read, and says what was read in `out`. The
    // generation bookkeeping is that of capture(). By default the whole window is read.
    virtual bool captureRegion(Image& frame, PixelRect region, RegionCapture& out) {
        (void)region;
        if (!capture(frame)) return false;
        out = {frame.width, frame.height, {0, 0, frame.width, frame.height}};
        return true;
    }

    // Change tracking, where the window system can tell when a window's pixels change (X11:
    // the Damage extension). A tracking surface numbers the states of its window: the
    // generation grows whenever the pixels may have changed, so pixels read at one generation
    // are still the window's pixels while generation() returns it. 0 means "not tracked":
    // every read must capture anew.
    virtual std::uint64_t generation() { return 0; }
    // The generation the pixels of the last successful capture belong to; 0 when unknown
    // (not tracked, or the window changed while it was read).
    virtual std::uint64_t capturedGeneration() const { return 0; }
    // Waits until generation() differs from `seen`, `deadline` passes or `stop` is requested,
    // whichever comes first, and returns generation(). Returns at once when not tracked.
    virtual std::uint64_t waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline,
                                        std::stop_token stop) {
        (void)seen, (void)deadline, (void)stop;
        return generation();
    }

    // Changed areas, where the window system can say which pixels changed (X11: the Damage
    // extension's region). Each look at the window's changes is numbered: a successful capture
    // is one (captureStamp(): the last one's number; 0 when areas are not tracked).
    virtual std::uint64_t captureStamp() const { return 0; }
    // The changes since the look numbered `stamp`: the rectangles of the window that may have
    // been drawn since go into `areas`; false when that is not known (areas not tracked, a
    // look too long ago, the window resized, mapped or unmapped since), so anything may have
    // changed. It is a look of its own: `out` gets its number, to ask from next time, and the
    // generation that everything outside the areas still holds for (0 when the window changed
    // during the look).
    struct ChangeLook {
        std::uint64_t stamp = 0;
        std::uint64_t generation = 0;
    };
    virtual bool changedSince(std::uint64_t stamp, std::vector<PixelRect>& areas, ChangeLook& out) {
        (void)stamp, (void)areas, (void)out;
        return false;
    }

    virtual bool moveTo(int x, int y) = 0;
    virtual bool click(MouseButton button) = 0;  // press and release at the pointer
    virtual bool doubleClick() = 0;              // left button, twice
    virtual bool wheelDown() = 0;
    virtual bool keyDown(int virtualKey) = 0;  // Windows virtual-key codes (13 Enter, 65 A, 112 F1, ...)
    virtual bool keyUp(int virtualKey) = 0;
    virtual bool keyPress(int virtualKey) { return keyDown(virtualKey) && keyUp(virtualKey); }
    virtual bool typeText(std::string_view utf8) = 0;  // any Unicode text, Chinese included
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // A surface bound to `window`, or null when the window does not exist.
    virtual std::unique_ptr<Surface> bindWindow(WindowHandle window) = 0;
    // The whole screen, driven with the real pointer and keyboard.
    virtual std::unique_ptr<Surface> desktop() = 0;
    // Top-level window by class and title (either may be empty = any); 0 when none.
    virtual WindowHandle findWindow(std::string_view className, std::string_view title) = 0;
};

}  // namespace orlo
