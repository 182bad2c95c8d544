// How the Linux backend reads the program's .ico into a window icon: which image it picks, how it
// takes transparency from an alpha channel or from the mask, and which files it refuses.
#include "platform/linux/ico_reader.h"
#include "tests/shared/little_endian.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test_bytes::Bytes;
using test_bytes::put16;
using test_bytes::put32;

// A bitmap as an .ico stores it: the header (height doubled), the colour rows bottom first,
// then the one-bit mask rows, each row padded to 32 bits. Pixel (x, y) has blue x, green y,
// red 200 and alpha alpha(x, y); the mask marks the pixels transparent(x, y).
struct Bitmap {
    int width = 2;
    int height = 2;
    unsigned bits = 32;
    std::uint32_t compression = 0;
    unsigned char (*alpha)(int x, int y) = [](int, int) -> unsigned char { return 0; };
    bool (*transparent)(int x, int y) = [](int, int) { return false; };

    [[nodiscard]] Bytes bytes() const {
        Bytes out;
        put32(out, 40);
        put32(out, static_cast<std::uint32_t>(width));
        put32(out, static_cast<std::uint32_t>(height * 2));
        put16(out, 1);
        put16(out, bits);
        put32(out, compression);
        for (int i = 0; i < 5; ++i) {
            put32(out, 0);
        }
        const auto pad = [&out](std::size_t rowStart) {
            while ((out.size() - rowStart) % 4 != 0) {
                out.push_back(0);
            }
        };
        for (int y = height - 1; y >= 0; --y) {
            const std::size_t rowStart = out.size();
            for (int x = 0; x < width; ++x) {
                out.push_back(static_cast<unsigned char>(x));
                out.push_back(static_cast<unsigned char>(y));
                out.push_back(200);
                if (bits == 32) {
                    out.push_back(alpha(x, y));
                }
            }
            pad(rowStart);
        }
        for (int y = height - 1; y >= 0; --y) {
            const std::size_t rowStart = out.size();
            unsigned char byte = 0;
            for (int x = 0; x < width; ++x) {
                if (transparent(x, y)) {
                    byte = static_cast<unsigned char>(byte | 0x80 >> (x % 8));
                }
                if (x % 8 == 7 || x == width - 1) {
                    out.push_back(byte);
                    byte = 0;
                }
            }
            pad(rowStart);
        }
        return out;
    }
};

// An .ico file with these images, each directory entry naming the bitmap's own size.
Bytes ico(const std::vector<Bitmap>& images) {
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(images.size()));
    std::vector<Bytes> bodies;
    for (const Bitmap& image : images) {
        bodies.push_back(image.bytes());
    }
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<unsigned char>(images[i].width));
        out.push_back(static_cast<unsigned char>(images[i].height));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, images[i].bits);
        put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const Bytes& body : bodies) {
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

unsigned char alphaAt(const lnx::IconPixels& pixels, int x, int y) {
    return pixels.rgba[static_cast<std::size_t>((y * pixels.width + x) * 4 + 3)];
}

TEST(DecodeIcon, TakesTransparencyFromTheAlphaChannelOrElseTheMask) {
    Bitmap withAlpha;
    withAlpha.alpha = [](int x, int y) -> unsigned char { return x == 0 && y == 0 ? 0 : 128; };
    withAlpha.transparent = [](int, int) { return false; }; // a 32-bit image's mask is ignored
    const auto alpha = lnx::decodeIcon(ico({withAlpha}));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alphaAt(*alpha, 0, 0), 0);
    EXPECT_EQ(alphaAt(*alpha, 1, 1), 128);

    Bitmap noAlpha; // 32 bits, every alpha byte zero, as older icons are: the mask counts
    noAlpha.transparent = [](int x, int) { return x == 1; };
    const auto masked = lnx::decodeIcon(ico({noAlpha}));
    ASSERT_TRUE(masked);
    EXPECT_EQ(alphaAt(*masked, 0, 0), 255);
    EXPECT_EQ(alphaAt(*masked, 1, 0), 0);

    Bitmap rgb;
    rgb.bits = 24;
    rgb.width = 3; // rows of 9 bytes, padded to 12
    rgb.transparent = [](int x, int y) { return x == 2 && y == 1; };
    const auto colour = lnx::decodeIcon(ico({rgb}));
    ASSERT_TRUE(colour);
    // Top row first, red green blue: pixel (2, 1) has blue 2 and green 1.
    const std::size_t at = (1 * 3 + 2) * 4;
    EXPECT_EQ(colour->rgba[at], 200);
    EXPECT_EQ(colour->rgba[at + 1], 1);
    EXPECT_EQ(colour->rgba[at + 2], 2);
    EXPECT_EQ(colour->rgba[at + 3], 0);
    EXPECT_EQ(alphaAt(*colour, 0, 0), 255);
}

TEST(DecodeIcon, PrefersThe16By16ImageAndOtherwiseTakesTheFirst) {
    const auto sized = [](int size) {
        Bitmap image;
        image.width = size;
        image.height = size;
        return image;
    };
    const auto picked = lnx::decodeIcon(ico({sized(32), sized(16), sized(48)}));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->width, 16);
    const auto first = lnx::decodeIcon(ico({sized(32), sized(48)}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 32);
    EXPECT_EQ(first->height, 32);
}

TEST(DecodeIcon, RefusesWhatItCannotRead) {
    const Bytes good = ico({Bitmap{}});
    const auto changed = [&good](std::size_t at, unsigned char value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    Bitmap compressed;
    compressed.compression = 1;
    Bitmap eightBit;
    eightBit.bits = 8;
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"an empty file", {}},
        {"a cursor file (type 2)", changed(2, 2)},
        {"no images", changed(4, 0)},
        {"a directory longer than the file", changed(4, 200)},
        {"an image past the end of the file", changed(6 + 12, 250)},
        {"a truncated image", Bytes(good.begin(), good.end() - 4)},
        {"a compressed bitmap", ico({compressed})},
        {"a palette image", ico({eightBit})},
        {"an odd doubled height", changed(22 + 8, 3)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(lnx::decodeIcon(c.file)) << c.what;
    }
    EXPECT_TRUE(lnx::decodeIcon(good));
}

} // namespace
