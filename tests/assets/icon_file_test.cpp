// The committed icon: one 16 x 16, 24-bit image, its directory entry and bitmap header
// agreeing with each other and with the file's size, and an AND mask that makes the corners of
// the rounded square transparent.
#include "asset_bytes.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using assets::Bytes;
using assets::le16;
using assets::le32;

// The 6-byte icon directory and its single 16-byte entry, 22 bytes in all.
constexpr std::size_t directorySize = 6 + 16;
constexpr std::size_t bitmapHeaderSize = 40;
constexpr std::size_t colourRowBytes = std::size_t{16} * 3; // already a multiple of four
constexpr std::size_t maskRowBytes = 4;                     // 16 bits, padded to 32
// 40 + 16 * (48 + 4) = 872 bytes, which makes the whole file 894.
constexpr std::size_t imageSize = bitmapHeaderSize + 16 * (colourRowBytes + maskRowBytes);

// Each test gets a fresh fixture and so reads the file anew; a file that cannot be opened throws
// and fails that test.
class IconFile : public testing::Test {
protected:
    Bytes icon = assets::readCommitted("verrimot.ico");

    // The last field of the directory entry, at 6 + 12.
    [[nodiscard]] std::size_t imageOffset() const { return le32(icon, 18); }

    // Rows are stored bottom-up; row 0 here is the top one.
    [[nodiscard]] bool transparent(std::size_t column, std::size_t row) const {
        // The mask follows the header and the 768 colour bytes, so with the image at 22 it starts
        // at 830.
        const std::size_t mask = imageOffset() + bitmapHeaderSize + 16 * colourRowBytes;
        // Column 8 of the top row is in the last mask row's second byte: 830 + 15 * 4 + 1 = 891.
        const std::size_t byte = mask + (15 - row) * maskRowBytes + column / 8;
        // The offset comes from the file, so the plain index below needs its own bounds check.
        assets::needBytes(icon, byte, 1);
        // The leftmost pixel of each eight is the top bit, and a set bit leaves the background
        // showing.
        return (icon[byte] & (0x80u >> (column % 8))) != 0;
    }
};

TEST_F(IconFile, DirectoryHoldsOne16By16TwentyFourBitImage) {
    // The width, height and palette bytes below are indexed directly, without the check le16 and
    // le32 make, so a shorter file must stop here.
    ASSERT_GE(icon.size(), directorySize);
    EXPECT_EQ(le16(icon, 0), 0u) << "reserved";
    EXPECT_EQ(le16(icon, 2), 1u) << "type: icon";
    EXPECT_EQ(le16(icon, 4), 1u) << "image count";
    EXPECT_EQ(icon[6], 16) << "width";
    EXPECT_EQ(icon[7], 16) << "height";
    EXPECT_EQ(icon[8], 0) << "palette entries";
    EXPECT_EQ(icon[9], 0) << "reserved";
    EXPECT_EQ(le16(icon, 10), 1u) << "planes";
    EXPECT_EQ(le16(icon, 12), 24u) << "bits per pixel";
    EXPECT_EQ(le32(icon, 14), imageSize) << "image size: header, colour bitmap and AND mask";
    EXPECT_EQ(imageOffset(), directorySize);
    EXPECT_EQ(icon.size(), directorySize + imageSize) << "nothing before or after the image";
}

TEST_F(IconFile, BitmapHeaderAgreesWithTheDirectory) {
    ASSERT_GE(icon.size(), directorySize + bitmapHeaderSize);
    const std::size_t header = imageOffset();
    EXPECT_EQ(le32(icon, header), bitmapHeaderSize) << "BITMAPINFOHEADER";
    EXPECT_EQ(le32(icon, header + 4), 16u) << "width";
    // The header counts the rows of both bitmaps, 16 of colour and 16 of mask, while the directory
    // gives the visible height.
    EXPECT_EQ(le32(icon, header + 8), 32u) << "height: colour bitmap and mask";
    EXPECT_EQ(le16(icon, header + 12), 1u) << "planes";
    EXPECT_EQ(le16(icon, header + 14), 24u) << "bits per pixel";
    EXPECT_EQ(le32(icon, header + 16), 0u) << "BI_RGB";
    // An uncompressed bitmap may leave its size as 0; otherwise it must be the 832 bytes of colour
    // and mask.
    const std::uint32_t pixelBytes = le32(icon, header + 20);
    EXPECT_TRUE(pixelBytes == 0 || pixelBytes == imageSize - bitmapHeaderSize) << pixelBytes;
    EXPECT_EQ(le32(icon, header + 32), 0u) << "no palette";
}

TEST_F(IconFile, CornersAreTransparentAndTheSquareIsNot) {
    ASSERT_EQ(icon.size(), directorySize + imageSize);
    struct Case {
        std::size_t column;
        std::size_t row;
        bool transparent;
    };
    // The middles of the four edges are opaque, so the square must touch every side and only its
    // corners may be cut away.
    const std::array pixels{
        Case{0, 0, true},  Case{15, 0, true},  Case{0, 15, true},  Case{15, 15, true},
        Case{8, 0, false}, Case{0, 8, false},  Case{15, 8, false}, Case{8, 15, false},
        Case{8, 8, false}, Case{3, 12, false},
    };
    for (const auto& pixel : pixels) {
        EXPECT_EQ(transparent(pixel.column, pixel.row), pixel.transparent)
            << "pixel " << pixel.column << "," << pixel.row;
    }
}

} // namespace
