#include "orlo/standin/render.h"

#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_cache.h"

#include <algorithm>
#include <utility>

namespace orlo::standin {
namespace {

constexpr std::uint32_t kBoxBorder = 0x606060;
constexpr std::uint32_t kFocusBorder = 0x60a0a0;
constexpr int kMissingWidth = 24, kMissingHeight = 16;

void Fill(Image& img, Rect r, std::uint32_t colour) {
    const int x1 = std::max(r.x1, 0), y1 = std::max(r.y1, 0);
    const int x2 = std::min(r.x2, img.width - 1), y2 = std::min(r.y2, img.height - 1);
    for (int y = y1; y <= y2; ++y) std::fill(img.row(y) + x1, img.row(y) + x2 + 1, colour);
}

void Frame1(Image& img, Rect r, std::uint32_t colour) {
    Fill(img, {r.x1, r.y1, r.x2, r.y1}, colour);
    Fill(img, {r.x1, r.y2, r.x2, r.y2}, colour);
    Fill(img, {r.x1, r.y1, r.x1, r.y2}, colour);
    Fill(img, {r.x2, r.y1, r.x2, r.y2}, colour);
}

void Blit(Image& img, const Image& pic, int x0, int y0) {
    for (int y = 0; y < pic.height; ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= img.height) continue;
        for (int x = 0; x < pic.width; ++x) {
            const int tx = x0 + x;
            if (tx >= 0 && tx < img.width) img.at(tx, ty) = pic.at(x, y) & 0x00FFFFFFu;
        }
    }
}

// Like Blit, leaving the pixels of the picture's top-left colour alone (transparent).
void BlitKeyed(Image& img, const Image& pic, int x0, int y0) {
    if (pic.empty()) return;
    const std::uint32_t key = pic.at(0, 0) & 0x00FFFFFFu;
    for (int y = 0; y < pic.height; ++y) {
        const int ty = y0 + y;
        if (ty < 0 || ty >= img.height) continue;
        for (int x = 0; x < pic.width; ++x) {
            const int tx = x0 + x;
            const std::uint32_t c = pic.at(x, y) & 0x00FFFFFFu;
            if (tx >= 0 && tx < img.width && c != key) img.at(tx, ty) = c;
        }
    }
}

void DrawGlyph(Image& img, const Glyph& g, int x0, int y0, std::uint32_t colour) {
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int tx = x0 + x, ty = y0 + y;
            if (g.at(x, y) && tx >= 0 && ty >= 0 && tx < img.width && ty < img.height)
                img.at(tx, ty) = colour;
        }
}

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
            const std::string path = PicturePath(folder_.string(), name);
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
        const std::string path = (folder_ / "zk.txt").string();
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

void Render(const Frame& frame, Assets& assets, Image& out) {
    if (out.width != frame.width || out.height != frame.height || out.stride != frame.width)
        out = Image(frame.width, frame.height);
    for (const DrawOp& op : frame.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Fill:
            Fill(out, op.rect, op.colour);
            break;
        case DrawOp::Kind::Box:
            Fill(out, op.rect, op.colour);
            Frame1(out, op.rect, op.focused ? kFocusBorder : kBoxBorder);
            break;
        case DrawOp::Kind::Picture:
            if (const Image* pic = assets.picture(op.name))
                Blit(out, *pic, op.rect.x1, op.rect.y1);
            else
                Fill(
                    out,
                    {op.rect.x1, op.rect.y1, op.rect.x1 + kMissingWidth - 1, op.rect.y1 + kMissingHeight - 1},
                    kMissingPictureColour);
            break;
        case DrawOp::Kind::Sprite:
            if (const Image* pic = assets.picture(op.name)) BlitKeyed(out, *pic, op.rect.x1, op.rect.y1);
            break;
        case DrawOp::Kind::Text:
            if (const Glyph* g = assets.glyph(op.name)) DrawGlyph(out, *g, op.rect.x1, op.rect.y1, op.colour);
            break;
        case DrawOp::Kind::Label:
            break;  // drawn by the window program
        }
    }
}

}  // namespace orlo::standin
