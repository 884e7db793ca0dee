#include "pattern.h"
#include "platform_fixture.h"
#include "orlo_test/x_server.h"

#include "orlo/platform/windows.h"
#include "orlo/platform/x11_window_system.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace orlo {
namespace {

using test::TempDir;
using test::TestClient;

struct Pointer {
    int x = 0, y = 0;
    bool operator==(const Pointer&) const = default;
};

Pointer QueryPointer() {
    Display* d = XOpenDisplay(nullptr);
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    XCloseDisplay(d);
    return {rx, ry};
}

// The text of the logged "key" lines, in order ("key WINDOW KEYSYM STATE TEXT").
std::string TypedText(const TestClient& client) {
    std::string text;
    for (const auto& line : client.events()) {
        if (line.rfind("key ", 0) != 0) continue;
        std::size_t pos = 0;
        for (int field = 0; field < 4 && pos != std::string::npos; ++field)
            pos = line.find(' ', pos + 1);
        if (pos != std::string::npos) text += line.substr(pos + 1);
    }
    return text;
}

class InputTest : public test::XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        system_ = X11WindowSystem::Open();
        ASSERT_TRUE(system_);
    }

    TempDir dir_;
    std::unique_ptr<X11WindowSystem> system_;
};

TEST_F(InputTest, BoundClicksArriveInWindowCoordinatesWithoutMovingThePointer) {
    TestClient target(dir_, {"--geometry", "200,150,400,300"});
    TestClient cover(dir_, {"--geometry", "0,0,900,700", "--solid", "00ff00"});
    auto surface = system_->bind(target.main());
    ASSERT_TRUE(surface);
    const Pointer before = QueryPointer();

    ASSERT_TRUE(surface->moveTo(10, 20));
    ASSERT_TRUE(surface->click(MouseButton::Left));
    ASSERT_TRUE(surface->moveTo(399, 299));
    ASSERT_TRUE(surface->click(MouseButton::Right));
    ASSERT_TRUE(surface->wheelDown());
    ASSERT_TRUE(surface->doubleClick());

    const std::vector<std::string> expected = {
        "motion main 10 20",          "press main 1 10 20 0 1",
        "release main 1 10 20 256 1", "motion main 399 299",
        "press main 3 399 299 0 1",   "release main 3 399 299 1024 1",
        "press main 5 399 299 0 1",   "release main 5 399 299 4096 1",
        "press main 1 399 299 0 1",   "release main 1 399 299 256 1",
        "press main 1 399 299 0 1",   "release main 1 399 299 256 1",
    };
    target.waitFor("", expected.size());
    EXPECT_EQ(target.events(), expected);
    EXPECT_EQ(QueryPointer(), before);
    EXPECT_TRUE(cover.events().empty());
}

TEST_F(InputTest, VirtualKeysArriveAsTheirKeys) {
    TestClient target(dir_);
    auto surface = system_->bind(target.main());
    ASSERT_TRUE(surface);
    struct Case {
        std::vector<int> down;  // modifiers held around the key
        int vk;
        std::uint32_t keysym;
        unsigned state;
        std::string text;
    };
    const Case cases[] = {
        {{}, 13, XK_Return, 0, "\r"},     {{}, 65, XK_a, 0, "a"},
        {{}, 57, XK_9, 0, "9"},           {{}, 112, XK_F1, 0, ""},
        {{}, 123, XK_F12, 0, ""},         {{}, 37, XK_Left, 0, ""},
        {{}, 27, XK_Escape, 0, "\x1b"},   {{}, 32, XK_space, 0, " "},
        {{16}, 65, XK_A, ShiftMask, "A"}, {{17}, 67, XK_c, ControlMask, "\x03"},
        {{18}, 77, XK_m, Mod1Mask, "m"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        for (int m : c.down)
            ASSERT_TRUE(surface->keyDown(m));
        ASSERT_TRUE(surface->keyPress(c.vk)) << c.vk;
        for (int m : c.down)
            ASSERT_TRUE(surface->keyUp(m));
        std::ostringstream line;
        line << "key main " << std::hex << c.keysym << std::dec << " " << c.state << " " << c.text;
        expected.push_back(line.str());
    }
    EXPECT_FALSE(surface->keyPress(0));
    EXPECT_FALSE(surface->keyDown(1000));

    // Modifier keys arrive as lines of their own: wait until every plain key has arrived.
    auto plainKeys = [&] {
        std::vector<std::string> plain;
        for (const auto& k : target.events())
            if (k.rfind("key main ", 0) == 0 && k.find(" ffe1 ") == std::string::npos &&
                k.find(" ffe3 ") == std::string::npos && k.find(" ffe9 ") == std::string::npos)
                plain.push_back(k);
        return plain;
    };
    std::vector<std::string> plain;
    test::Eventually([&] {
        plain = plainKeys();
        return plain.size() >= expected.size();
    });
    EXPECT_EQ(plain, expected);
}

TEST_F(InputTest, TypedTextArrivesDecodedChineseIncluded) {
    TestClient target(dir_);
    auto surface = system_->bind(target.main());
    ASSERT_TRUE(surface);
    // Invalid UTF-8 types nothing at all.
    EXPECT_FALSE(surface->typeText("ab\xff"));
    const std::string text = "Zhengtu 征途 账号：abc123!@#~ 登录 ÉÀŁéàł";
    ASSERT_TRUE(surface->typeText(text));
    // More distinct characters than there are spare keycodes: borrowed keycodes are reused.
    std::string many;
    for (char32_t c = U'一'; c < U'一' + 60; ++c) {
        char buf[4] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (c & 0x3F)), 0};
        many += buf;
    }
    ASSERT_TRUE(surface->typeText(many));
    ASSERT_TRUE(surface->typeText("end"));
    const std::string expected = text + many + "end";
    test::Eventually([&] { return TypedText(target).size() >= expected.size(); });
    EXPECT_EQ(TypedText(target), expected);
}

// Clients that ignore the Shift bit of a synthetic key (Wine) need Shift itself: a shifted
// character comes after a real Shift press, on the main key that has it on its Shift level
// ("(" is also on Xvfb's keypad parenthesis key, which Wine drops).
TEST_F(InputTest, ShiftedCharactersComeAfterARealShiftPressOnTheMainKeys) {
    TestClient target(dir_);
    auto surface = system_->bind(target.main());
    ASSERT_TRUE(surface);
    ASSERT_TRUE(surface->typeText("aA!("));
    const std::vector<std::string> expected = {"key main 61 0 a",  "key main ffe1 0 ", "key main 41 1 A",
                                               "key main ffe1 0 ", "key main 21 1 !",  "key main ffe1 0 ",
                                               "key main 28 1 ("};
    std::vector<std::string> keys;
    test::Eventually([&] {
        keys.clear();
        for (const auto& line : target.events())
            if (line.rfind("key main ", 0) == 0) keys.push_back(line);
        return keys.size() >= expected.size();
    });
    EXPECT_EQ(keys, expected);
}

// Characters on no key are put on borrowed keycodes in one mapping change for the whole text:
// a client that gets a second change while it still reads the first can decode a key wrongly.
// The server may announce one change with several MappingNotify events (XKB does), so a text
// of five new characters must cause as many as a text of one.
TEST_F(InputTest, ATextOfNewCharactersChangesTheMappingOnce) {
    TestClient target(dir_);
    auto surface = system_->bind(target.main());
    ASSERT_TRUE(surface);
    auto mappingEvents = [&] {
        std::size_t n = 0;
        for (const auto& line : target.events()) n += line.rfind("mapping ", 0) == 0;
        return n;
    };
    // A key on the keyboard first: the client decodes its first key before any change, as
    // Xlib sets up its keyboard handling then. Then characters no earlier test typed, so each
    // needs a keycode of its own.
    const std::string plain = "a", one = "风", five = "春夏秋冬雪";
    auto typeAndCount = [&](const std::string& text) {
        const std::size_t before = mappingEvents();
        const std::string expected = TypedText(target) + text;
        EXPECT_TRUE(surface->typeText(text));
        EXPECT_TRUE(test::Eventually([&] { return TypedText(target).size() >= expected.size(); }));
        EXPECT_EQ(TypedText(target), expected);
        return mappingEvents() - before;
    };
    EXPECT_EQ(typeAndCount(plain), 0u);
    const std::size_t perChange = typeAndCount(one);
    ASSERT_GE(perChange, 1u) << ::testing::PrintToString(target.events());
    EXPECT_EQ(typeAndCount(five), perChange) << ::testing::PrintToString(target.events());
}

TEST_F(InputTest, DesktopMovesTheRealPointerAndTypesIntoTheWindowBelowIt) {
    TestClient target(dir_, {"--geometry", "200,150,400,300"});
    auto desktop = system_->openDesktop();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->window(), 0u);
    ASSERT_TRUE(desktop->moveTo(300, 250));
    EXPECT_EQ(QueryPointer(), (Pointer{300, 250}));
    ASSERT_TRUE(desktop->click(MouseButton::Left));
    ASSERT_TRUE(desktop->typeText("a征B"));
    auto presses = target.waitFor("press ");
    ASSERT_FALSE(presses.empty());
    EXPECT_EQ(presses[0], "press main 1 100 100 0 0");  // a real event, not a synthetic one
    // The B is typed with the real Shift key, which itself types nothing.
    test::Eventually([&] { return TypedText(target).size() >= std::string("a征B").size(); });
    EXPECT_EQ(TypedText(target), "a征B");
}

TEST_F(InputTest, SurfacesSharingAConnectionWorkFromSeveralThreadsAtOnce) {
    X11WindowSystemOptions options;
    options.maxConnections = 1;
    auto system = X11WindowSystem::Open(options);
    ASSERT_TRUE(system);
    TestClient a(dir_, {"--geometry", "0,0,300,200", "--seed", "11"});
    TestClient b(dir_, {"--geometry", "100,100,300,200", "--seed", "12"});
    auto sa = system->bind(a.main());
    auto sb = system->bind(b.main());
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(system->surfaceConnections(), 1);

    constexpr int kRounds = 40;
    std::atomic<int> wrong{0};
    auto work = [&](X11Surface& surface, int seed, const char* text) {
        Image frame;
        for (int i = 0; i < kRounds; ++i) {
            if (!surface.capture(frame) || frame.at(5, 5) != test::PatternPixel(5, 5, seed)) ++wrong;
            if (!surface.moveTo(i, i) || !surface.click(MouseButton::Left)) ++wrong;
        }
        if (!surface.typeText(text)) ++wrong;
    };
    std::thread ta(work, std::ref(*sa), 11, "甲乙");
    std::thread tb(work, std::ref(*sb), 12, "丙丁");
    ta.join();
    tb.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(a.waitFor("press main 1 ", kRounds).size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(b.waitFor("press main 1 ", kRounds).size(), static_cast<std::size_t>(kRounds));
    test::Eventually([&] { return TypedText(a).size() >= 6 && TypedText(b).size() >= 6; });
    EXPECT_EQ(TypedText(a), "甲乙");
    EXPECT_EQ(TypedText(b), "丙丁");
}

}  // namespace
}  // namespace orlo
