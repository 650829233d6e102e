// The simulated machine's picture of what it did.
#include "MachinePicture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace motrask {
namespace {

// Width and height from the IHDR chunk of a PNG file.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    auto word = [&](std::size_t at) {
        uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
        return value;
    };
    return {word(16), word(20)};
}

TEST(MachinePicture, CoordinatesBeyondTheRangeOfFloatsGiveABoundedPicture) {
    // A move to a coordinate beyond the range of floats arrives as an infinite one.
    constexpr float infinite = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        Stroke stroke;
    } cases[] = {
        {"infinite x", {0.0f, 0.0f, infinite, 5.0f, 10000.0f}},
        {"infinite y", {0.0f, -infinite, 5.0f, 5.0f, 10000.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachinePicture picture;
        picture.add({0.0f, 0.0f, 10.0f, 10.0f, 5000.0f});
        picture.add(c.stroke);
        const auto path = brenvox::test::makeTempDir("picture") / "run.png";
        ASSERT_TRUE(picture.write(path.string(), 4.0));
        const auto [width, height] = pngSize(brenvox::test::readFile(path));
        EXPECT_GE(width, 1u);
        EXPECT_LE(width, 4096u + 5u);
        EXPECT_GE(height, 1u);
        EXPECT_LE(height, 4096u + 5u);
    }
}

} // namespace
} // namespace motrask
