#include "orlo/vision/picture_cache.h"

#include "orlo/base/log.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_search.h"
#include "vision/png_fixtures.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace orlo {
namespace {

TEST(PictureNames, SplitKeepsEmptyEntries) {
    struct Case {
        const char* list;
        std::vector<std::string_view> parts;
    };
    const Case cases[] = {
        {"a.bmp", {"a.bmp"}},      {"a.bmp|b.bmp", {"a.bmp", "b.bmp"}},      {"|a.bmp", {"", "a.bmp"}},
        {"a.bmp|", {"a.bmp", ""}}, {"a.bmp||b.bmp", {"a.bmp", "", "b.bmp"}}, {"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitPictureList(c.list), c.parts) << c.list;
}

TEST(PictureNames, BackslashesAreFolderSeparators) {
    struct Case {
        const char* name;
        const char* normalized;
    };
    const Case cases[] = {
        {"确定.bmp", "确定.bmp"},
        {"新区功能\\一键创号\\荐字.bmp", "新区功能/一键创号/荐字.bmp"},
        {"新区功能\\\\一键创号\\\\荐字.bmp", "新区功能/一键创号/荐字.bmp"},  // two backslash characters
        {"a/b\\c.bmp", "a/b/c.bmp"},
        {"\\a.bmp", "a.bmp"},
        {"大将脑袋2.bmp.", "大将脑袋2.bmp."},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizePictureName(c.name), c.normalized) << c.name;
    EXPECT_EQ(PicturePath("/data/", "x\\y.bmp"), "/data/x/y.bmp");
    EXPECT_EQ(PicturePath("/data", "y.bmp"), "/data/y.bmp");
    EXPECT_EQ(PicturePath("/data", ""), "");
}

// Collects log lines for the test's duration.
class LogCapture {
public:
    LogCapture() {
        previous_ = SetLogSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { SetLogSink(std::move(previous_)); }
    std::vector<std::string> lines;

private:
    LogSink previous_;
};

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override { PictureCache::instance().setRetryInterval(std::chrono::nanoseconds(0)); }
    void TearDown() override { PictureCache::instance().setRetryInterval(std::chrono::seconds(1)); }
    test::TempDir dir;
};

TEST_F(PictureCacheTest, DecodesOnceAndSharesAcrossThreads) {
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/p.bmp", test::NoiseImage(4, 4, 1), error));
    const std::string path = dir.str() + "/p.bmp";
    std::vector<const Picture*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 100; ++k) seen[i] = PictureCache::instance().slot(path)->get();
        });
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0]->width(), 4);

    // Once loaded, a changed file is not read again.
    ASSERT_TRUE(SaveBmp(path, test::NoiseImage(6, 6, 2), error));
    EXPECT_EQ(PictureCache::instance().slot(path)->get(), seen[0]);
}

TEST_F(PictureCacheTest, MissingFileIsReportedOnceAndPickedUpWhenItAppears) {
    LogCapture log;
    const std::string path = dir.str() + "/later.bmp";
    const PictureSlot* slot = PictureCache::instance().slot(path);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(slot->get(), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(path), std::string::npos);
    EXPECT_NE(log.lines[0].find("missing"), std::string::npos);

    std::string error;
    ASSERT_TRUE(SaveBmp(path, test::NoiseImage(3, 3, 3), error));
    ASSERT_NE(slot->get(), nullptr);
    EXPECT_EQ(log.lines.size(), 2u);  // "loaded"
}

TEST_F(PictureCacheTest, CorruptFileIsReportedOnceUntilItChanges) {
    LogCapture log;
    const std::string path = dir.str() + "/bad.bmp";
    std::ofstream(path) << "BM this is not a bitmap";
    const PictureSlot* slot = PictureCache::instance().slot(path);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(slot->get(), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("unreadable"), std::string::npos);

    std::string error;
    ASSERT_TRUE(SaveBmp(path, test::NoiseImage(3, 3, 3), error));
    EXPECT_NE(slot->get(), nullptr);
}

TEST_F(PictureCacheTest, RetryIntervalLimitsLooksAtMissingFiles) {
    PictureCache::instance().setRetryInterval(std::chrono::hours(1));
    const std::string path = dir.str() + "/slow.bmp";
    const PictureSlot* slot = PictureCache::instance().slot(path);
    EXPECT_EQ(slot->get(), nullptr);
    std::string error;
    ASSERT_TRUE(SaveBmp(path, test::NoiseImage(3, 3, 3), error));
    EXPECT_EQ(slot->get(), nullptr) << "not looked at again within the interval";
}

// A template replaced while Orlo runs: reload() makes every slot naming that file (by any
// spelling of its path) serve the new picture at once; the old one stays valid for a search
// that still holds it.
TEST_F(PictureCacheTest, ReloadServesTheReplacedFileAndKeepsTheOldOneAlive) {
    PictureCache::instance().setRetryInterval(std::chrono::hours(1));  // only reload() may look again
    std::string error;
    const std::string path = dir.str() + "/swap.bmp";
    ASSERT_TRUE(SaveBmp(path, test::NoiseImage(4, 4, 1), error));
    const PictureSlot* slot = PictureCache::instance().slot(path);
    const PictureSlot* other = PictureCache::instance().slot(dir.str() + "/./swap.bmp");
    const PictureSlot* missing = PictureCache::instance().slot(dir.str() + "/not-yet.bmp");
    const Picture* old = slot->get();
    ASSERT_NE(old, nullptr);
    ASSERT_NE(other->get(), nullptr);
    EXPECT_EQ(missing->get(), nullptr);

    // Replaced by rename, as the template kit writes: a new file at the same path.
    ASSERT_TRUE(SaveBmp(dir.str() + "/swap.tmp", test::NoiseImage(6, 5, 2), error));
    std::filesystem::rename(dir.str() + "/swap.tmp", path);
    bool ok = false;
    EXPECT_EQ(PictureCache::instance().reload(path, &ok), 2);
    EXPECT_TRUE(ok);
    ASSERT_NE(slot->get(), nullptr);
    EXPECT_NE(slot->get(), old);
    EXPECT_EQ(slot->get()->width(), 6);
    EXPECT_EQ(other->get()->width(), 6);
    EXPECT_EQ(old->width(), 4);  // still allocated
    EXPECT_EQ(old->image().at(1, 1), test::NoiseImage(4, 4, 1).at(1, 1));

    // A file that appears where a search found nothing: picked up at once, interval or not.
    ASSERT_TRUE(SaveBmp(dir.str() + "/not-yet.bmp", test::NoiseImage(3, 3, 3), error));
    EXPECT_EQ(missing->get(), nullptr);
    EXPECT_EQ(PictureCache::instance().reload(dir.str() + "/not-yet.bmp"), 1);
    EXPECT_NE(missing->get(), nullptr);

    // A replacement that cannot be decoded: the slot matches nothing, rather than the old picture.
    LogCapture log;
    std::ofstream(path, std::ios::trunc) << "BM not a bitmap";
    EXPECT_EQ(PictureCache::instance().reload(path, &ok), 2);
    EXPECT_FALSE(ok);
    EXPECT_EQ(slot->get(), nullptr);
    EXPECT_EQ(other->get(), nullptr);
    EXPECT_FALSE(log.lines.empty());

    EXPECT_EQ(PictureCache::instance().reload(dir.str() + "/nobody-asked.bmp"), 0);
}

// Picture lists with a file that claims an absurd size, or is larger than any screen, ahead
// of the entry that matches: the absurd one is refused before its pixels are allocated, the
// large one is never prepared, and the search goes on to the later entry.
TEST_F(PictureCacheTest, OversizedFilesInAListCostNothing) {
    const Image screen = test::NoiseImage(80, 60, 7, 16);
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/small.bmp", test::Crop(screen, 50, 40, 8, 6), error));
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir.str() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("claims-16384.png", test::PngClaiming(16384, 16384));
    write("claims-8192x4096.png", test::PngClaiming(8192, 4096));
    write("black-2000.png", test::BlackPng(2000));
    auto bmp = EncodeBmp(test::NoiseImage(2, 2, 1));
    for (int i = 0; i < 4; ++i) bmp[18 + i] = bmp[22 + i] = static_cast<std::uint8_t>(0x40000 >> (8 * i));
    write("claims-262144.bmp", bmp);

    struct Case {
        const char* big;
        bool decodes;  // false: refused as unreadable
    };
    const Case cases[] = {
        {"claims-16384.png", false},
        {"claims-8192x4096.png", false},
        {"claims-262144.bmp", false},
        {"black-2000.png", true},
    };
    for (const auto& c : cases) {
        const Picture* big = PictureCache::instance().slot(dir.str() + "/" + c.big)->get();
        EXPECT_EQ(big != nullptr, c.decodes) << c.big;
        const Picture* small = PictureCache::instance().slot(dir.str() + "/small.bmp")->get();
        ASSERT_NE(small, nullptr);
        const std::vector<const Picture*> list = {big, small};
        PictureSearch search;
        const auto hit = search.find(screen, {0, 0, 79, 59}, list, {}, 0.9, 0);
        ASSERT_TRUE(hit) << c.big;
        EXPECT_EQ(hit->index, 1) << c.big;
        EXPECT_EQ(hit->x, 50) << c.big;
        EXPECT_EQ(hit->y, 40) << c.big;
        if (big) {
            EXPECT_FALSE(big->prepared()) << c.big;
        }
    }
}

}  // namespace
}  // namespace orlo
