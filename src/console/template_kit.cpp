#include "orlo/console/template_kit.h"

#include "orlo/base/log.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture.h"
#include "orlo/vision/picture_cache.h"
#include "orlo/vision/picture_search.h"
#include "orlo/vision/placeholder.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace orlo {
namespace {

namespace fs = std::filesystem;

std::string Str(int v) { return std::to_string(v); }

bool EndsWithPng(std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// Why a picture name cannot be a file inside the data folder; empty when it can.
std::string RefusePath(std::string_view name) {
    if (name.empty()) return "没有选图片名";
    if (name.front() == '/' || name.front() == '\\') return "“" + std::string(name) + "”是绝对路径";
    if (name.size() >= 2 && name[1] == ':') return "“" + std::string(name) + "”带盘符";
    const std::string host = NormalizePictureName(name);
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('/', start), host.size());
        const std::string_view part = std::string_view(host).substr(start, end - start);
        if (part == "." || part == "..") return "“" + std::string(name) + "”会离开数据文件夹";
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
    if (path.empty() || !fs::exists(path, ec)) return e;  // Missing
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
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > frame.width || rect.y + rect.height > frame.height)
        return fail("框 (" + Str(rect.x) + "," + Str(rect.y) + ") " + Str(rect.width) + "×" + Str(rect.height) +
                    " 超出了画面 " + Str(frame.width) + "×" + Str(frame.height));

    // The data folder as it really is, and the file's place in it with every link resolved.
    std::error_code ec;
    const fs::path base = fs::canonical(fs::path(folder_), ec);
    if (ec || !fs::is_directory(base, ec)) return fail("数据文件夹“" + folder_ + "”不存在");
    const fs::path target = fs::weakly_canonical(base / fs::path(NormalizePictureName(name)), ec);
    if (ec) return fail("路径“" + (base / NormalizePictureName(name)).string() + "”读不出：" + ec.message());
    if (!Inside(target, base)) return fail("“" + std::string(name) + "”经符号链接通到数据文件夹之外");
    if (fs::exists(target, ec) && !fs::is_regular_file(target, ec))
        return fail("“" + target.string() + "”已经存在，但不是文件");
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("建不了文件夹“" + target.parent_path().string() + "”：" + ec.message());

    Image cut(rect.width, rect.height);
    for (int y = 0; y < rect.height; ++y)
        std::copy_n(frame.row(rect.y + y) + rect.x, rect.width, cut.row(y));

    // Written beside the final file and renamed over it: the old file stays whole until then.
    static std::atomic<unsigned> serial{0};
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                                  std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::string error;
    const bool written = EndsWithPng(name) ? SavePng(temp.string(), cut, error) : SaveBmp(temp.string(), cut, error);
    if (!written) {
        fs::remove(temp, ec);
        return fail("写不了“" + temp.string() + "”：" + error);
    }
    fs::rename(temp, target, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temp, ec);
        return fail("换不了“" + target.string() + "”：" + why);
    }
    // Every engine's slot of this file reads it again now, rather than serving the old picture.
    bool decoded = true;
    PictureCache::instance().reload(target.string(), &decoded);
    if (!decoded) return fail("“" + target.string() + "”写好了却读不回来");

    std::string message = "已保存“" + std::string(name) + "”（" + Str(rect.width) + "×" + Str(rect.height) +
                          "，取自画面 (" + Str(rect.x) + "," + Str(rect.y) + ")），下一次找图就用它";
    const Picture picture(cut);
    if (const auto transparent = picture.transparentColour())
        message += "。四个角同为 #" + Hex(*transparent) + "：找图时这种颜色的像素不比较";
    Log(LogLevel::Info, "template saved: " + target.string() + " (" + Str(rect.width) + "x" + Str(rect.height) + ")");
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
