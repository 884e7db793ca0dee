#include "orlo/vision/picture_cache.h"

#include "orlo/core/log.h"
#include "orlo/vision/image_codec.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orlo
