#include "orlo/automation/find_result.h"
#include "orlo/core/encoding.h"
#include "orlo/core/random.h"
#include "orlo/core/thread_context.h"
#include "orlo_test/virtual_clock.h"

#include <gtest/gtest.h>

#include <set>

namespace orlo {
namespace {

TEST(FindResult, OnlyTheExactNotFoundTextMeansNotFound) {
    struct Case {
        const char* text;
        bool found;
        int index, x, y;
    };
    const Case cases[] = {
        {"-1|-1|-1", false, 0, 0, 0},
        {"0|12|34", true, 0, 12, 34},
        {"10|1279|799", true, 10, 1279, 799},
        {"-1|-1|-1 ", true, -1, -1, -1},
        {"", true, 0, 0, 0},
        {"2|5", true, 2, 5, 0},
        {"a|b|c", true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto r = ParseFindResult(c.text);
        ASSERT_EQ(r.has_value(), c.found) << '"' << c.text << '"';
        if (!r) continue;
        EXPECT_EQ(r->index, c.index) << c.text;
        EXPECT_EQ(r->x, c.x) << c.text;
        EXPECT_EQ(r->y, c.y) << c.text;
    }
    EXPECT_EQ(FormatFindResult(3, 10, -2), "3|10|-2");
}

TEST(Rng, TwoReseedsInOneTickStillDiffer) {
    Rng rng(0);
    std::set<std::vector<int>> sequences;
    for (int i = 0; i < 5; ++i) {
        rng.reseed(1000);
        std::vector<int> seq;
        for (int k = 0; k < 4; ++k) seq.push_back(rng.between(0, 1 << 20));
        sequences.insert(seq);
    }
    EXPECT_EQ(sequences.size(), 5u);
}

TEST(Rng, SameSeedAndTickRepeat) {
    Rng a(42), b(42);
    a.reseed(7);
    b.reseed(7);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(a.between(100, 300), b.between(100, 300));
}

TEST(Rng, DrawsStayInsideInclusiveBounds) {
    Rng rng(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        rng.reseed(i);
        const int v = rng.between(100, 103);
        ASSERT_GE(v, 100);
        ASSERT_LE(v, 103);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u) << "both ends are reachable";
    EXPECT_EQ(rng.between(5, 5), 5);
}

TEST(Encoding, GbkRoundTripsChineseAndBackslashSecondBytes) {
    // "E:\账号\表.txt": 表 is one of the GBK characters whose second byte is 0x5C.
    const std::string utf8 = "E:\\账号\\表.txt";
    auto gbk = Utf8ToGbk(utf8);
    ASSERT_TRUE(gbk);
    EXPECT_NE(*gbk, utf8);
    EXPECT_EQ(GbkToUtf8(*gbk), utf8);
    EXPECT_FALSE(GbkToUtf8("\x81"));  // a lead byte with no trail byte
}

TEST(PreciseDelay, UnitsMultiplyTheAmount) {
    struct Case {
        int amount, unit;
        std::int64_t elapsed;
    };
    const Case cases[] = {{250, 0, 250}, {3, 1, 3000}, {2, 2, 120000}, {1, 3, 3600000}, {7, 9, 7}};
    for (const auto& c : cases) {
        test::VirtualClock clock;
        ThreadContext context{&clock, {}, Rng(0), {}};
        ThreadContextScope scope(context);
        clock.threadStarting();
        EXPECT_TRUE(PreciseDelay(c.amount, c.unit));
        EXPECT_EQ(clock.nowMs(), c.elapsed) << c.amount << " unit " << c.unit;
        clock.threadFinished();
    }
}

TEST(PreciseDelay, ThrowsOnceTheThreadIsStopped) {
    test::VirtualClock clock;
    std::stop_source source;
    ThreadContext context{&clock, source.get_token(), Rng(0), {}};
    ThreadContextScope scope(context);
    clock.threadStarting();
    source.request_stop();
    EXPECT_THROW(PreciseDelay(10), WorkerCancelled);
    EXPECT_THROW(CancellationPoint(), WorkerCancelled);
    EXPECT_EQ(clock.nowMs(), 0);
    clock.threadFinished();
}

}  // namespace
}  // namespace orlo
