#include "orlo/console/template_kit.h"

#include "orlo/base/file_read.h"
#include "orlo/base/file_write.h"
#include "orlo/base/log.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture.h"
#include "orlo/vision/picture_cache.h"
#include "orlo/vision/picture_search.h"
#include "orlo/vision/placeholder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace orlo {
namespace {

namespace fs = std::filesystem;

std::string Str(int v) { return std::to_string(v); }

// The longest name of one file or folder the file systems in use allow, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

bool EndsWithPng(std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// Why the bytes of a name are no text a file name may hold, empty when they are: a NUL would
// cut the name short where the system reads it, a line end would split the log line that
// names it, and no other control character belongs in a file name either. The name is not
// repeated, since it is what cannot be shown.
std::string RefuseBytes(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::string at = "图片名第" + Str(static_cast<int>(i) + 1) + "个字节";
        if (c < 0x20 || c == 0x7F) return at + "是控制字符";
        // UTF-8: the sequence's length from its lead byte, then its continuation bytes.
        const std::size_t length = c < 0x80             ? 1
                                   : (c & 0xE0) == 0xC0 ? 2
                                   : (c & 0xF0) == 0xE0 ? 3
                                   : (c & 0xF8) == 0xF0 ? 4
                                                        : 0;
        if (length == 0 || i + length > name.size()) return at + "不是 UTF-8 文字";
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xC0) != 0x80) return at + "不是 UTF-8 文字";
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return at + "不是 UTF-8 文字";
        if (code >= 0x80 && code <= 0x9F) return at + "是控制字符";
        i += length;
    }
    return {};
}

// Why a picture name cannot be a file inside the data folder; empty when it can.
std::string RefusePath(std::string_view name) {
    if (name.empty()) return "没有选图片名";
    if (std::string why = RefuseBytes(name); !why.empty()) return why;
    if (name.front() == '/' || name.front() == '\\') return "“" + std::string(name) + "”是绝对路径";
    if (name.size() >= 2 && name[1] == ':') return "“" + std::string(name) + "”带盘符";
    const std::string host = NormalizePictureName(name);
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('/', start), host.size());
        const std::string_view part = std::string_view(host).substr(start, end - start);
        if (part == "." || part == "..") return "“" + std::string(name) + "”会离开数据文件夹";
        if (part.size() > kMaxNameBytes)
            return "“" + std::string(name) + "”有一段长过 " + Str(static_cast<int>(kMaxNameBytes)) +
                   " 个字节，做不了文件名";
        start = end + 1;
    }
    if (host.empty() || host.back() == '/') return "“" + std::string(name) + "”没有文件名";
    return {};
}

// True when `path` lies inside `base` (both absolute and free of symbolic links).
bool Inside(const fs::path& path, const fs::path& base) {
    const fs::path rel = path.lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::string Hex(std::uint32_t colour) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06X", colour & 0xFFFFFFu);
    return buf;
}

}  // namespace

std::string_view TemplateStateText(TemplateState state) {
    switch (state) {
        case TemplateState::Real:
            return "真图";
        case TemplateState::Placeholder:
            return "占位图";
        case TemplateState::Missing:
            return "缺失";
        case TemplateState::Unreadable:
            return "读不出";
    }
    return "?";
}

TemplateKit::TemplateKit(std::string folder, std::span<const std::string> names) : folder_(std::move(folder)) {
    std::set<std::string> seen;
    for (const std::string& name : names)
        if (!name.empty() && seen.insert(NormalizePictureName(name)).second) names_.push_back(name);
}

TemplateEntry TemplateKit::entry(std::string_view name) const {
    TemplateEntry e;
    e.name = std::string(name);
    const std::string path = PicturePath(folder_, name);
    std::error_code ec;
    if (path.empty() || !fs::exists(Utf8Path(path), ec)) return e;  // Missing
    Image image;
    std::string error;
    if (!LoadImageFile(path, image, error)) {
        e.state = TemplateState::Unreadable;
        return e;
    }
    e.width = image.width;
    e.height = image.height;
    e.state = IsPlaceholderPicture(image, name) ? TemplateState::Placeholder : TemplateState::Real;
    return e;
}

std::vector<TemplateEntry> TemplateKit::list() const {
    std::vector<TemplateEntry> out;
    out.reserve(names_.size());
    for (const std::string& name : names_) out.push_back(entry(name));
    return out;
}

std::string TemplateKit::refuseName(std::string_view name) const {
    if (std::string why = RefusePath(name); !why.empty()) return why;
    const std::string host = NormalizePictureName(name);
    const bool listed = std::any_of(names_.begin(), names_.end(),
                                    [&](const std::string& n) { return NormalizePictureName(n) == host; });
    if (!listed) return "“" + std::string(name) + "”不是任务用到的图片名";
    return {};
}

TemplateOutcome TemplateKit::save(std::string_view name, const Image& frame, TemplateRect rect) const {
    auto fail = [&](const std::string& why) {
        Log(LogLevel::Warning, "模板没有保存：" + why);
        return TemplateOutcome{false, "没有保存：" + why};
    };
    if (std::string why = refuseName(name); !why.empty()) return fail(why);
    if (frame.empty()) return fail("还没有画面");
    if (rect.width < 1 || rect.height < 1) return fail("先在画面上拖出一个框");
    // In 64 bits: a corner far out plus a width must not wrap round into the frame.
    const std::int64_t right = std::int64_t{rect.x} + rect.width, bottom = std::int64_t{rect.y} + rect.height;
    if (rect.x < 0 || rect.y < 0 || right > frame.width || bottom > frame.height)
        return fail("框 (" + Str(rect.x) + "," + Str(rect.y) + ") " + Str(rect.width) + "×" + Str(rect.height) +
                    " 超出了画面 " + Str(frame.width) + "×" + Str(frame.height));

    // The data folder as it really is, and the file's place in it with every link resolved.
    std::error_code ec;
    const fs::path base = fs::canonical(Utf8Path(folder_), ec);
    if (ec || !fs::is_directory(base, ec)) return fail("数据文件夹“" + folder_ + "”不存在");
    const fs::path target = fs::weakly_canonical(base / Utf8Path(NormalizePictureName(name)), ec);
    if (ec)
        return fail("路径“" + Utf8Text(base / Utf8Path(NormalizePictureName(name))) + "”读不出：" +
                    ec.message());
    if (!Inside(target, base)) return fail("“" + std::string(name) + "”经符号链接通到数据文件夹之外");
    if (fs::exists(target, ec) && !fs::is_regular_file(target, ec))
        return fail("“" + Utf8Text(target) + "”已经存在，但不是文件");
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("建不了文件夹“" + Utf8Text(target.parent_path()) + "”：" + ec.message());

    Image cut(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y)
        std::copy_n(frame.row(rect.y + y) + rect.x, rect.width, cut.row(y));

    // Written beside the final file (a temporary name of its own, short whatever the final one)
    // and renamed over it: the old file stays whole until then.
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (EndsWithPng(name) ? !EncodePng(cut, bytes, error) : (bytes = EncodeBmp(cut)).empty())
        return fail("“" + std::string(name) + "”编不成图片：" + error);
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!WriteFileReplacing(target, content, FileAccess::Readable, &error))
        return fail("写不了“" + Utf8Text(target) + "”：" + error);
    // Every engine's slot of this file reads it again now, rather than serving the old picture.
    bool decoded = true;
    PictureCache::instance().reload(Utf8Text(target), &decoded);
    if (!decoded) return fail("“" + Utf8Text(target) + "”写好了却读不回来");

    std::string message = "已保存“" + std::string(name) + "”（" + Str(rect.width) + "×" + Str(rect.height) +
                          "，取自画面 (" + Str(rect.x) + "," + Str(rect.y) + ")），下一次找图就用它";
    const Picture picture(cut);
    if (const auto transparent = picture.transparentColour())
        message += "。四个角同为 #" + Hex(*transparent) + "：找图时这种颜色的像素不比较";
    Log(LogLevel::Info,
        "template saved: " + Utf8Text(target) + " (" + Str(rect.width) + "x" + Str(rect.height) + ")");
    return {true, message};
}

TemplateTry TemplateKit::tryOn(std::string_view name, const Image& frame, double sim, int limit) const {
    TemplateTry out;
    if (std::string why = refuseName(name); !why.empty()) {
        out.message = why;
        return out;
    }
    if (frame.empty()) {
        out.message = "还没有画面";
        return out;
    }
    Image image;
    std::string error;
    if (!LoadImageFile(PicturePath(folder_, name), image, error)) {
        out.message = "“" + std::string(name) + "”读不出：" + error;
        return out;
    }
    out.ok = true;
    out.width = image.width;
    out.height = image.height;
    const Picture picture(std::move(image));
    const Picture* const list[] = {&picture};
    PictureSearch search;
    const ColorTolerance exact{};
    // Positions in scan order: the rest of the row of the last match, then the rows below it.
    int row = 0, col = 0;
    while (static_cast<int>(out.matches.size()) < limit) {
        std::optional<SearchHit> hit;
        if (col > 0)
            hit = search.find(frame, {col, row, frame.width - 1, row + out.height - 1}, list, exact, sim, 0);
        if (!hit) hit = search.find(frame, {0, col > 0 ? row + 1 : row, frame.width - 1, frame.height - 1}, list,
                                    exact, sim, 0);
        if (!hit) break;
        out.matches.push_back({hit->x, hit->y});
        row = hit->y;
        col = hit->x + 1;
    }
    char simText[16];
    std::snprintf(simText, sizeof simText, "%.2f", sim);
    if (out.matches.empty()) {
        out.message = "相似度 " + std::string(simText) + " 没找到“" + std::string(name) + "”";
    } else {
        out.message = "相似度 " + std::string(simText) + " 找到 " + Str(static_cast<int>(out.matches.size())) +
                      (static_cast<int>(out.matches.size()) >= limit ? " 处以上" : " 处") + "：";
        for (std::size_t i = 0; i < out.matches.size() && i < 5; ++i)
            out.message += (i ? "、(" : "(") + Str(out.matches[i].x) + "," + Str(out.matches[i].y) + ")";
        if (out.matches.size() > 5) out.message += "…";
        if (out.matches.size() > 1) out.message += "。不止一处：框再选大些或提高相似度";
    }
    return out;
}

}  // namespace orlo
