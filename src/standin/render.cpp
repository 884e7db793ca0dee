#include "orlo/standin/render.h"

#include "orlo/base/file_read.h"

#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_cache.h"

#include <algorithm>
#include <utility>

namespace orlo::standin {
namespace {

constexpr std::uint32_t kBoxBorder = 0x606060;
constexpr std::uint32_t kFocusBorder = 0x60a0a0;
constexpr int kMissingWidth = 24, kMissingHeight = 16;

// Every drawing function draws only inside `clip` (already within the image).
Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

void Fill(Image& img, Rect r, std::uint32_t colour, const Rect& clip) {
    const Rect c = Intersect(r, clip);
    if (c.x2 < c.x1) return;
    for (int y = c.y1; y <= c.y2; ++y) std::fill(img.row(y) + c.x1, img.row(y) + c.x2 + 1, colour);
}

void Frame1(Image& img, Rect r, std::uint32_t colour, const Rect& clip) {
    Fill(img, {r.x1, r.y1, r.x2, r.y1}, colour, clip);
    Fill(img, {r.x1, r.y2, r.x2, r.y2}, colour, clip);
    Fill(img, {r.x1, r.y1, r.x1, r.y2}, colour, clip);
    Fill(img, {r.x2, r.y1, r.x2, r.y2}, colour, clip);
}

// The picture's pixels inside `clip`; with `keyed`, the pixels of the picture's top-left colour
// are left alone (transparent).
void Blit(Image& img, const Image& pic, int x0, int y0, const Rect& clip, bool keyed) {
    if (pic.empty()) return;
    const std::uint32_t key = pic.at(0, 0) & 0x00FFFFFFu;
    const Rect c = Intersect({x0, y0, x0 + pic.width - 1, y0 + pic.height - 1}, clip);
    for (int ty = c.y1; ty <= c.y2; ++ty) {
        const std::uint32_t* src = pic.row(ty - y0);
        std::uint32_t* dst = img.row(ty);
        for (int tx = c.x1; tx <= c.x2; ++tx) {
            const std::uint32_t colour = src[tx - x0] & 0x00FFFFFFu;
            if (!keyed || colour != key) dst[tx] = colour;
        }
    }
}

void DrawGlyph(Image& img, const Glyph& g, int x0, int y0, std::uint32_t colour, const Rect& clip) {
    const Rect c = Intersect({x0, y0, x0 + g.width - 1, y0 + g.height - 1}, clip);
    for (int ty = c.y1; ty <= c.y2; ++ty)
        for (int tx = c.x1; tx <= c.x2; ++tx)
            if (g.at(tx - x0, ty - y0)) img.at(tx, ty) = colour;
}

// The built-in server font the window program draws labels with is 6 × 13; this bound is wider.
constexpr int kLabelCharWidth = 8, kLabelAscent = 13, kLabelDescent = 4;

}  // namespace

Assets::Assets(std::filesystem::path folder) : folder_(std::move(folder)) {}

Assets::Assets(std::map<std::string, Image, std::less<>> pictures,
               std::shared_ptr<const Dictionary> dictionary)
    : fromFiles_(false), dictionary_(std::move(dictionary)), dictionaryTried_(true) {
    for (auto& [name, image] : pictures) pictures_.emplace(name, std::move(image));
}

void Assets::report(const std::string& key, std::string text) {
    if (reported_.emplace(key, true).second) problems_.push_back(std::move(text));
}

const Image* Assets::picture(std::string_view name) {
    auto it = pictures_.find(name);
    if (it == pictures_.end()) {
        std::optional<Image> loaded;
        if (fromFiles_) {
            Image image;
            std::string error;
            const std::string path = PicturePath(Utf8Text(folder_), name);
            if (LoadImageFile(path, image, error))
                loaded = std::move(image);
            else
                report("picture:" + std::string(name), "picture " + path + ": " + error);
        } else {
            report("picture:" + std::string(name), "no picture " + std::string(name));
        }
        it = pictures_.emplace(std::string(name), std::move(loaded)).first;
    }
    return it->second ? &*it->second : nullptr;
}

const Glyph* Assets::glyph(std::string_view word) {
    if (!dictionaryTried_) {
        dictionaryTried_ = true;
        std::string error;
        const std::string path = Utf8Text(folder_ / "zk.txt");
        dictionary_ = LoadDictionaryFile(path, error);
        if (!dictionary_) report("zk.txt", "dictionary " + path + ": " + error);
    }
    if (dictionary_) {
        const auto& found = dictionary_->lookup(word);
        if (!found.empty()) return found.front();
        report("word:" + std::string(word), "no entry for \"" + std::string(word) + "\" in zk.txt");
    }
    return nullptr;
}

std::vector<std::string> Assets::takeProblems() { return std::exchange(problems_, {}); }

Rect DrawnArea(const DrawOp& op, Assets& assets) {
    const int x = op.rect.x1, y = op.rect.y1;
    switch (op.kind) {
    case DrawOp::Kind::Fill:
    case DrawOp::Kind::Box:
        return op.rect;
    case DrawOp::Kind::Picture:
        if (const Image* pic = assets.picture(op.name)) return {x, y, x + pic->width - 1, y + pic->height - 1};
        return {x, y, x + kMissingWidth - 1, y + kMissingHeight - 1};
    case DrawOp::Kind::Sprite:
        if (const Image* pic = assets.picture(op.name)) return {x, y, x + pic->width - 1, y + pic->height - 1};
        return {};
    case DrawOp::Kind::Text:
        if (const Glyph* g = assets.glyph(op.name)) return {x, y, x + g->width - 1, y + g->height - 1};
        return {};
    case DrawOp::Kind::Label:
        // Drawn by the window program with a font; one column per byte is more than it takes.
        return {x, y - kLabelAscent, x + static_cast<int>(op.name.size()) * kLabelCharWidth, y + kLabelDescent};
    }
    return {};
}

Rect ChangedArea(const Frame& before, const Frame& after, Assets& assets) {
    const Rect whole{0, 0, after.width - 1, after.height - 1};
    if (before.width != after.width || before.height != after.height || before.window != after.window)
        return whole;
    // The ops both frames share at the start and at the end draw the same pixels, except
    // where ops in between drew over or under them: only those in-between ops' areas change.
    const auto& a = before.ops;
    const auto& b = after.ops;
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    Rect area{after.width, after.height, -1, -1};
    auto add = [&](const DrawOp& op) {
        const Rect r = Intersect(DrawnArea(op, assets), whole);
        if (r.x2 < r.x1 || r.y2 < r.y1) return;
        area = {std::min(area.x1, r.x1), std::min(area.y1, r.y1), std::max(area.x2, r.x2), std::max(area.y2, r.y2)};
    };
    for (std::size_t i = prefix; i < a.size() - suffix; ++i) add(a[i]);
    for (std::size_t i = prefix; i < b.size() - suffix; ++i) add(b[i]);
    return area.x2 < area.x1 ? Rect{} : area;
}

void Render(const Frame& frame, Assets& assets, Image& out) {
    if (out.width != frame.width || out.height != frame.height || out.stride != frame.width)
        out = Image(frame.width, frame.height);
    Render(frame, assets, out, {0, 0, frame.width - 1, frame.height - 1});
}

void Render(const Frame& frame, Assets& assets, Image& out, const Rect& area) {
    if (out.width != frame.width || out.height != frame.height || out.stride != frame.width)
        return Render(frame, assets, out);  // nothing earlier to keep
    const Rect clip = Intersect(area, {0, 0, out.width - 1, out.height - 1});
    if (clip.x2 < clip.x1 || clip.y2 < clip.y1) return;
    for (const DrawOp& op : frame.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Fill:
            Fill(out, op.rect, op.colour, clip);
            break;
        case DrawOp::Kind::Box:
            Fill(out, op.rect, op.colour, clip);
            Frame1(out, op.rect, op.focused ? kFocusBorder : kBoxBorder, clip);
            break;
        case DrawOp::Kind::Picture:
            if (const Image* pic = assets.picture(op.name))
                Blit(out, *pic, op.rect.x1, op.rect.y1, clip, false);
            else
                Fill(out, DrawnArea(op, assets), kMissingPictureColour, clip);
            break;
        case DrawOp::Kind::Sprite:
            if (const Image* pic = assets.picture(op.name)) Blit(out, *pic, op.rect.x1, op.rect.y1, clip, true);
            break;
        case DrawOp::Kind::Text:
            if (const Glyph* g = assets.glyph(op.name)) DrawGlyph(out, *g, op.rect.x1, op.rect.y1, op.colour, clip);
            break;
        case DrawOp::Kind::Label:
            break;  // drawn by the window program
        }
    }
}

}  // namespace orlo::standin
