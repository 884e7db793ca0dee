// The template kit without its window: the state of each listed picture, which names may be
// saved and where, saving a rectangle of a frame (and the picture cache serving it at once),
// the failures the operator is told about, and trying a picture on a frame.

#include "orlo/console/template_kit.h"

#include "orlo/base/log.h"

#include "orlo/standin/placeholders.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_cache.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace orlo {
namespace {

namespace fs = std::filesystem;

bool SameImage(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

Image Load(const fs::path& file) {
    Image image;
    std::string error;
    EXPECT_TRUE(LoadImageFile(file.string(), image, error)) << file << ": " << error;
    return image;
}

// Files other than the given ones under `dir` (a temp file left behind shows here).
std::vector<std::string> Leftovers(const fs::path& dir, std::vector<std::string> expected) {
    std::vector<std::string> extra;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), dir).string();
        if (std::find(expected.begin(), expected.end(), rel) == expected.end()) extra.push_back(rel);
    }
    return extra;
}

class TemplateKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SaveBmp((dir / "确定.bmp").string(), standin::PlaceholderPicture("确定.bmp"), error));
        fs::create_directories(dir / "新区功能");
        ASSERT_TRUE(SaveBmp((dir / "新区功能/荐字.bmp").string(), test::NoiseImage(12, 9, 5), error));
        test::WriteBytes(dir / "坏.bmp", "BM not a bitmap");
    }

    test::TempDir dir;
    const std::vector<std::string> names = {"确定.bmp", "新区功能\\荐字.bmp", "缺.bmp", "坏.bmp",
                                            "新区功能/荐字.bmp", "海域\\海面.png"};
    const Image frame = test::NoiseImage(160, 100, 11);
};

TEST_F(TemplateKitTest, ListsEachPictureAsRealPlaceholderMissingOrUnreadable) {
    const TemplateKit kit(dir.str(), names);
    const auto list = kit.list();
    struct Expect {
        const char* name;
        TemplateState state;
        int width;
    };
    const Expect expected[] = {
        {"确定.bmp", TemplateState::Placeholder, standin::kPlaceholderWidth},
        {"新区功能\\荐字.bmp", TemplateState::Real, 12},
        {"缺.bmp", TemplateState::Missing, 0},
        {"坏.bmp", TemplateState::Unreadable, 0},
        {"海域\\海面.png", TemplateState::Missing, 0},  // the second spelling of 荐字 is dropped
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].state, expected[i].state) << list[i].name;
        EXPECT_EQ(list[i].width, expected[i].width) << list[i].name;
    }
    // Another name's placeholder is a capture as far as this name goes.
    std::string error;
    ASSERT_TRUE(SaveBmp((dir / "缺.bmp").string(), standin::PlaceholderPicture("确定.bmp"), error));
    EXPECT_EQ(kit.entry("缺.bmp").state, TemplateState::Real);
}

// A name must be one of the list, and a name of the list must still stay inside the folder.
TEST_F(TemplateKitTest, RefusesNamesOutsideTheListOrTheFolder) {
    const std::vector<std::string> bad = {"/tmp/x.bmp", "\\x.bmp", "C:\\x.bmp",  "..\\x.bmp", "a\\..\\..\\x.bmp",
                                          "a\\.\\x.bmp", "子\\",    "a//../x.bmp"};
    std::vector<std::string> listed = names;
    listed.insert(listed.end(), bad.begin(), bad.end());
    const TemplateKit kit(dir.str(), listed);
    for (const std::string& name : bad) {
        EXPECT_FALSE(kit.refuseName(name).empty()) << name;
        const TemplateOutcome out = kit.save(name, frame, {0, 0, 4, 4});
        EXPECT_FALSE(out.ok) << name;
        EXPECT_NE(out.message.find("没有保存"), std::string::npos) << out.message;
    }
    EXPECT_NE(kit.refuseName("别的.bmp").find("不是任务用到的图片名"), std::string::npos);
    EXPECT_FALSE(kit.save("别的.bmp", frame, {0, 0, 4, 4}).ok);
    EXPECT_FALSE(kit.save("", frame, {0, 0, 4, 4}).ok);
    EXPECT_TRUE(kit.refuseName("新区功能/荐字.bmp").empty()) << "either spelling of a listed name";
    EXPECT_FALSE(fs::exists(fs::path(dir.str()).parent_path() / "x.bmp"));
    EXPECT_EQ(Leftovers(dir.path(), {"确定.bmp", "新区功能/荐字.bmp", "坏.bmp"}), std::vector<std::string>{});
}

// The save replaces the placeholder on disk, and the picture cache (which had the placeholder
// loaded, as a running engine would) serves the new picture at once.
TEST_F(TemplateKitTest, SaveReplacesThePlaceholderAndTheCacheServesTheNewPicture) {
    PictureCache::instance().setRetryInterval(std::chrono::hours(1));
    const TemplateKit kit(dir.str(), names);
    const PictureSlot* slot = PictureCache::instance().slot(PicturePath(dir.str(), "确定.bmp"));
    ASSERT_NE(slot->get(), nullptr);
    EXPECT_TRUE(SameImage(slot->get()->image(), standin::PlaceholderPicture("确定.bmp")));
    const PictureSlot* missing = PictureCache::instance().slot(PicturePath(dir.str(), "海域\\海面.png"));
    EXPECT_EQ(missing->get(), nullptr);

    const TemplateRect rect{30, 20, 17, 11};
    const TemplateOutcome out = kit.save("确定.bmp", frame, rect);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_NE(out.message.find("已保存"), std::string::npos) << out.message;
    const Image cut = test::Crop(frame, rect.x, rect.y, rect.width, rect.height);
    EXPECT_TRUE(SameImage(Load(dir / "确定.bmp"), cut));
    EXPECT_EQ(kit.entry("确定.bmp").state, TemplateState::Real);
    ASSERT_NE(slot->get(), nullptr);
    EXPECT_TRUE(SameImage(slot->get()->image(), cut));

    // A missing picture in a missing sub-folder; ".png" names are written as PNG.
    ASSERT_TRUE(kit.save("海域\\海面.png", frame, {0, 0, 160, 100}).ok);
    EXPECT_EQ(test::ReadBytes(dir / "海域/海面.png").substr(1, 3), "PNG");
    EXPECT_EQ(test::ReadBytes(dir / "确定.bmp").substr(0, 2), "BM");
    ASSERT_NE(missing->get(), nullptr) << "picked up at once, not after the retry interval";
    EXPECT_TRUE(SameImage(missing->get()->image(), frame));
    PictureCache::instance().setRetryInterval(std::chrono::seconds(1));

    EXPECT_EQ(Leftovers(dir.path(), {"确定.bmp", "新区功能/荐字.bmp", "坏.bmp", "海域/海面.png"}),
              std::vector<std::string>{})
        << "no temporary file is left";
}

TEST_F(TemplateKitTest, SaveSaysWhyItFailedAndKeepsTheOldFile) {
    const TemplateKit kit(dir.str(), names);
    const std::string before = test::ReadBytes(dir / "新区功能/荐字.bmp");
    struct Case {
        const char* what;
        TemplateRect rect;
        bool emptyFrame;
        const char* says;
    };
    const Case cases[] = {
        {"no rectangle", {10, 10, 0, 5}, false, "拖出一个框"},
        {"left of the frame", {-1, 0, 5, 5}, false, "超出了画面"},
        {"past the bottom", {0, 96, 5, 5}, false, "超出了画面"},
        {"past the right", {156, 0, 5, 5}, false, "超出了画面"},
        {"no frame yet", {0, 0, 5, 5}, true, "还没有画面"},
    };
    for (const Case& c : cases) {
        const TemplateOutcome out = kit.save("新区功能\\荐字.bmp", c.emptyFrame ? Image{} : frame, c.rect);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_NE(out.message.find(c.says), std::string::npos) << c.what << ": " << out.message;
    }
    EXPECT_EQ(test::ReadBytes(dir / "新区功能/荐字.bmp"), before);

    // A folder where the file would go: the rename cannot replace it.
    fs::create_directories(dir / "缺.bmp");
    TemplateOutcome out = kit.save("缺.bmp", frame, {0, 0, 5, 5});
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("不是文件"), std::string::npos) << out.message;

    // A file where a sub-folder of the name would go.
    test::WriteBytes(dir / "海域", "not a folder");
    out = kit.save("海域\\海面.png", frame, {0, 0, 5, 5});
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(test::ReadBytes(dir / "海域"), "not a folder");

    // A sub-folder that cannot be written: the old file stays as it was, no temp file is left.
    if (::geteuid() != 0) {  // root writes anyway
        ::chmod((dir / "新区功能").c_str(), 0555);
        out = kit.save("新区功能\\荐字.bmp", frame, {0, 0, 5, 5});
        ::chmod((dir / "新区功能").c_str(), 0755);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.message.find("写不了"), std::string::npos) << out.message;
        EXPECT_EQ(test::ReadBytes(dir / "新区功能/荐字.bmp"), before);
        EXPECT_EQ(Leftovers(dir / "新区功能", {"荐字.bmp"}), std::vector<std::string>{});
    }

    // The data folder gone.
    const TemplateKit gone((dir / "没有这个文件夹").string(), names);
    out = gone.save("确定.bmp", frame, {0, 0, 5, 5});
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("不存在"), std::string::npos) << out.message;
}

// Rectangles whose sums pass the largest int, given through the library (the dialog's frame
// never asks for them): each is refused as outside the frame, nothing is allocated for it.
TEST_F(TemplateKitTest, SaveRefusesRectanglesFarOutsideTheFrame) {
    const TemplateKit kit(dir.str(), names);
    const std::string before = test::ReadBytes(dir / "新区功能/荐字.bmp");
    constexpr int kMax = std::numeric_limits<int>::max();
    const TemplateRect rects[] = {
        {0x7ffffff0, 0, 32, 1},   {60, 40, kMax, kMax}, {1, 1, kMax, 2},     {0, 0x7fffffff, 1, 1},
        {kMax, kMax, kMax, kMax}, {0, 0, 161, 1},       {0, 0, 1, kMax - 5}, {kMax - 1, 0, 2, 2},
    };
    for (const TemplateRect& rect : rects) {
        const std::string what = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                 std::to_string(rect.width) + "x" + std::to_string(rect.height);
        TemplateOutcome out;
        EXPECT_NO_THROW(out = kit.save("新区功能\\荐字.bmp", frame, rect)) << what;
        EXPECT_FALSE(out.ok) << what;
        EXPECT_NE(out.message.find("超出了画面"), std::string::npos) << what << ": " << out.message;
    }
    EXPECT_EQ(test::ReadBytes(dir / "新区功能/荐字.bmp"), before);
}

// Names with bytes no file name should hold, or a part longer than a file name may be: refused
// with a reason on one line, and nothing written under a name cut short. A name near the limit
// is saved: its temporary file's name is short whatever the final one.
TEST_F(TemplateKitTest, SaveValidatesEveryByteAndTheLengthOfTheName) {
    using namespace std::string_literals;
    struct Case {
        std::string name;
        const char* says;
    };
    const Case refused[] = {
        {"x\0.png"s, "控制字符"},
        {"第一行\n第二行.bmp", "控制字符"},
        {"a\rb.bmp", "控制字符"},
        {"tab\t.bmp", "控制字符"},
        {"\x1b[31m.bmp", "控制字符"},
        {"del\x7f.bmp", "控制字符"},
        {"c1\xc2\x85.bmp", "控制字符"},
        {"bad\xff.bmp", "UTF-8"},
        {"cut\xe4\xb8.bmp", "UTF-8"},
        {"long\xc0\xaf.bmp", "UTF-8"},
        {std::string(252, 'a') + ".bmp", "255"},
        {"子\\" + std::string(300, 'b') + ".bmp", "255"},
    };
    std::vector<std::string> listed = names;
    for (const Case& c : refused) listed.push_back(c.name);
    const std::string nearTheLimit = std::string(246, 'n') + ".bmp";            // 250 bytes
    const std::string cjkNearTheLimit = "图" + std::string(248, 'c') + ".bmp";  // 255 bytes
    listed.push_back(nearTheLimit);
    listed.push_back(cjkNearTheLimit);
    const TemplateKit kit(dir.str(), listed);

    std::vector<std::string> logged;
    const LogSink previous = SetLogSink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });
    for (const Case& c : refused) {
        const TemplateOutcome out = kit.save(c.name, frame, {0, 0, 4, 4});
        EXPECT_FALSE(out.ok) << c.name;
        EXPECT_NE(out.message.find(c.says), std::string::npos) << out.message;
        EXPECT_NE(kit.refuseName(c.name).find(c.says), std::string::npos) << c.name;
    }
    const TemplateOutcome near = kit.save(nearTheLimit, frame, {0, 0, 4, 4});
    const TemplateOutcome cjk = kit.save(cjkNearTheLimit, frame, {0, 0, 4, 4});
    SetLogSink(previous);

    EXPECT_TRUE(near.ok) << near.message;
    EXPECT_TRUE(cjk.ok) << cjk.message;
    EXPECT_EQ(logged.size(), std::size(refused) + 2);
    for (const std::string& line : logged)
        for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    EXPECT_EQ(
        Leftovers(dir.path(), {"确定.bmp", "新区功能/荐字.bmp", "坏.bmp", nearTheLimit, cjkNearTheLimit}),
        std::vector<std::string>{})
        << "nothing under a name cut short, no temporary file";
    EXPECT_TRUE(SameImage(Load(dir / nearTheLimit), test::Crop(frame, 0, 0, 4, 4)));
}

// A sub-folder that is a symbolic link out of the data folder: nothing is written through it.
TEST_F(TemplateKitTest, SaveDoesNotFollowALinkOutOfTheFolder) {
    test::TempDir outside;
    test::TempDir data;
    fs::create_symlink(outside.path(), data / "海域");
    const TemplateKit kit(data.str(), names);
    const TemplateOutcome out = kit.save("海域\\海面.png", frame, {0, 0, 5, 5});
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("数据文件夹之外"), std::string::npos) << out.message;
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(TemplateKitTest, TryListsWhereThePictureMatches) {
    const Image picture = test::NoiseImage(8, 6, 21);
    std::string error;
    ASSERT_TRUE(SaveBmp((dir / "缺.bmp").string(), picture, error));
    Image screen = test::NoiseImage(160, 100, 11);
    const TemplateMatch at[] = {{5, 7}, {40, 7}, {120, 60}};  // two on one row
    for (const auto& m : at) test::Paste(screen, picture, m.x, m.y);
    Image damaged = picture;
    damaged.at(3, 3) ^= 0xFFFFFFu;
    test::Paste(screen, damaged, 70, 80);

    const TemplateKit kit(dir.str(), names);
    TemplateTry t = kit.tryOn("缺.bmp", screen, 1.0);
    ASSERT_TRUE(t.ok) << t.message;
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(t.height, 6);
    ASSERT_EQ(t.matches.size(), 3u) << t.message;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.matches[i].x, at[i].x);
        EXPECT_EQ(t.matches[i].y, at[i].y);
    }
    EXPECT_NE(t.message.find("找到 3 处"), std::string::npos) << t.message;

    t = kit.tryOn("缺.bmp", screen, 0.9);  // the damaged copy too
    ASSERT_EQ(t.matches.size(), 4u);
    EXPECT_EQ(t.matches[3].x, 70);
    EXPECT_EQ(t.matches[3].y, 80);

    t = kit.tryOn("缺.bmp", screen, 1.0, 2);
    EXPECT_EQ(t.matches.size(), 2u);
    EXPECT_NE(t.message.find("处以上"), std::string::npos) << t.message;

    t = kit.tryOn("缺.bmp", test::NoiseImage(160, 100, 99), 0.9);
    EXPECT_TRUE(t.ok);
    EXPECT_TRUE(t.matches.empty());
    EXPECT_NE(t.message.find("没找到"), std::string::npos);

    EXPECT_FALSE(kit.tryOn("坏.bmp", screen, 0.9).ok);
    EXPECT_FALSE(kit.tryOn("海域\\海面.png", screen, 0.9).ok);
    EXPECT_FALSE(kit.tryOn("别的.bmp", screen, 0.9).ok);
    EXPECT_FALSE(kit.tryOn("缺.bmp", Image{}, 0.9).ok);
}

}  // namespace
}  // namespace orlo
