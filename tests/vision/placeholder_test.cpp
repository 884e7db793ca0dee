// Telling a generated placeholder from a capture: only the placeholder of the same name, pixel
// for pixel and of the same size, counts as one.

#include "orlo/vision/placeholder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orlo {
namespace {

TEST(Placeholder, OnlyTheExactPictureOfTheNameIsAPlaceholder) {
    const std::string name = "新区功能\\\\一键创号\\\\荐字.bmp";
    const Image made = PlaceholderPicture(name);
    struct Case {
        const char* what;
        std::function<Image()> picture;
        std::string name;
        bool placeholder;
    };
    const Case cases[] = {
        {"the placeholder", [&] { return made; }, name, true},
        {"the same name in host form", [&] { return made; }, "新区功能/一键创号/荐字.bmp", true},
        {"another name's placeholder", [&] { return PlaceholderPicture("荐字1.bmp"); }, name, false},
        {"one pixel changed",
         [&] {
             Image img = made;
             img.at(kPlaceholderWidth - 1, kPlaceholderHeight - 1) ^= 0x000001u;
             return img;
         },
         name, false},
        {"a wider picture holding it",
         [&] {
             Image img(kPlaceholderWidth + 1, kPlaceholderHeight);
             for (int y = 0; y < made.height; ++y)
                 for (int x = 0; x < made.width; ++x) img.at(x, y) = made.at(x, y);
             return img;
         },
         name, false},
        {"its top rows",
         [&] {
             Image img(kPlaceholderWidth, kPlaceholderHeight - 1);
             for (int y = 0; y < img.height; ++y)
                 for (int x = 0; x < img.width; ++x) img.at(x, y) = made.at(x, y);
             return img;
         },
         name, false},
        {"an empty picture", [] { return Image(); }, name, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlaceholderPicture(c.picture(), c.name), c.placeholder) << c.what;
}

TEST(Placeholder, BitsDependOnTheTextAndTheSaltOnly) {
    PlaceholderBits a("jc", 1), b("jc", 1), otherText("jc3", 1), otherSalt("jc", 2);
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t bits = a.next();
        EXPECT_EQ(bits, b.next());
        EXPECT_NE(bits, otherText.next());
        EXPECT_NE(bits, otherSalt.next());
    }
}

}  // namespace
}  // namespace orlo
