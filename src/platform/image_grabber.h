#pragma once
// Reads the pixels of a drawable into an Image: through a shared-memory segment (MIT-SHM) when
// the server can attach one, else with a plain GetImage request. One grabber serves one
// connection; its segment grows to the largest picture read on it.

#include "orlo/image/image.h"
#include "x11_internal.h"

#include <X11/extensions/XShm.h>

namespace orlo::x11 {

class ImageGrabber {
public:
    ImageGrabber(X11Connection& connection, bool allowSharedMemory);
    ~ImageGrabber();  // detaches the segment; the connection must still be open
    ImageGrabber(const ImageGrabber&) = delete;
    ImageGrabber& operator=(const ImageGrabber&) = delete;

    // Copies w×h pixels of `drawable` (of `visual` and `depth`), from (x, y) on, into `frame`.
    // Call with the connection's lock held.
    bool grab(Drawable drawable, int x, int y, Visual* visual, int depth, int width, int height,
              Image& frame);

    // Whether the shared segment is in use (false once attaching it failed).
    bool usesSharedMemory() const { return useShm_; }

private:
    bool prepareShm(Visual* visual, int depth, int width, int height);
    void dropShm();

    X11Connection& connection_;
    bool useShm_ = false;
    XShmSegmentInfo shm_{};
    bool attached_ = false;
    std::size_t capacity_ = 0;
    XImage* shmImage_ = nullptr;  // header over the segment, for the last size asked
};

// Converts a ZPixmap XImage to 0x00RRGGBB pixels (rows copied as they are for the usual
// 24/32-bit layout, pixel by pixel otherwise).
void CopyPixels(const XImage& image, const Visual& visual, Image& frame);

}  // namespace orlo::x11
