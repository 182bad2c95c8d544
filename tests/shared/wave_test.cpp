// How the sound players read a WAVE image: what it plays, and which images give silence.
#include "platform/shared/wave.h"
#include "tests/shared/little_endian.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using test_bytes::Bytes;
using test_bytes::put16;
using test_bytes::put32;

// declaredSize is written as given and may disagree with body, which lets a case claim 1000 bytes
// over 400. The pad byte is not counted in it. id needs at least four characters; the terminating
// null is not copied.
Bytes chunk(const char* id, const Bytes& body, std::uint32_t declaredSize) {
    Bytes out(id, id + 4);
    put32(out, declaredSize);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) {
        out.push_back(0); // the pad byte of an odd-sized chunk
    }
    return out;
}

Bytes chunk(const char* id, const Bytes& body) {
    return chunk(id, body, static_cast<std::uint32_t>(body.size()));
}

// The body is 16 bytes, so the whole chunk takes 24. blockAlign is passed in, not worked out from
// channels and bits, so that a case can make them contradict each other.
Bytes fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits, unsigned blockAlign) {
    Bytes body;
    put16(body, tag);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * blockAlign);
    put16(body, blockAlign);
    put16(body, bits);
    return chunk("fmt ", body);
}

// The RIFF size counts the four form letters and the padded chunks: stereo16 with 400 data bytes
// gives 4 + 24 + 408 = 436, in an image of 444.
Bytes riff(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
    Bytes body(form, form + 4);
    for (const Bytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    return chunk("RIFF", body);
}

Bytes samples(std::size_t count) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    return out;
}

const Bytes stereo16 = fmt(1, 2, 44100, 16, 4);

TEST(Wave, PlaysPcmSamplesExactlyAndGivesSilenceForWhatItCannotPlay) {
    struct Case {
        std::string name;
        Bytes image;
        bool playable;
        // 12 bytes of RIFF header, 24 of format and 8 of data header make 44. A LIST chunk of 5
        // bytes adds 8 + 5 + 1 pad = 14, hence 58.
        std::size_t sampleOffset = 0; // where the samples start in the image
        std::size_t sampleBytes = 0;
    };
    const Bytes data = samples(400);
    Bytes truncated = riff({stereo16, chunk("data", data, 1000)});
    Bytes trailing = riff({stereo16, chunk("data", data)});
    trailing.insert(trailing.end(), 16, 0xEE); // bytes past the RIFF chunk are not the image's
    // At 4 bytes a frame, 402 bytes are 100 whole frames and 2 bytes over, so 400 are expected.
    Bytes oddTail = riff({stereo16, chunk("data", samples(402))});
    const Case cases[] = {
        {"canonical 44-byte header", riff({stereo16, chunk("data", data)}), true, 44, 400},
        {"an odd-sized chunk before the data is padded",
         riff({stereo16, chunk("LIST", samples(5)), chunk("data", data)}), true, 58, 400},
        {"8-bit mono", riff({fmt(1, 1, 8000, 8, 1), chunk("data", data)}), true, 44, 400},
        {"24-bit stereo", riff({fmt(1, 2, 48000, 24, 6), chunk("data", samples(396))}), true, 44,
         396},
        {"a data chunk longer than the image is cut to it", truncated, true, 44, 400},
        {"only whole sample frames are played", oddTail, true, 44, 400},
        {"bytes after the RIFF chunk are left alone", trailing, true, 44, 400},
        {"floating-point samples", riff({fmt(3, 2, 44100, 32, 8), chunk("data", data)}), false},
        {"block size that does not match the format",
         riff({fmt(1, 2, 44100, 16, 2), chunk("data", data)}), false},
        {"no channels", riff({fmt(1, 0, 44100, 16, 0), chunk("data", data)}), false},
        {"12-bit samples", riff({fmt(1, 1, 44100, 12, 2), chunk("data", data)}), false},
        {"data before the format", riff({chunk("data", data), stereo16}), false},
        {"no data chunk", riff({stereo16}), false},
        {"no format chunk", riff({chunk("data", data)}), false},
        {"another RIFF form", riff({stereo16, chunk("data", data)}, "AVI "), false},
        {"shorter than a RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const auto sound = shared::parseWave(c.image);
        // This stops the test before an empty result is dereferenced below.
        ASSERT_EQ(sound.has_value(), c.playable) << c.name;
        if (c.playable) {
            // Comparing addresses, not contents, shows that the samples are a view into the image
            // and not a copy, so the image must outlive them.
            EXPECT_EQ(sound->samples.data(), c.image.data() + c.sampleOffset) << c.name;
            EXPECT_EQ(sound->samples.size(), c.sampleBytes) << c.name;
        }
    }
    // The image is a temporary that is gone after this statement: read the format numbers from
    // sound, not its samples.
    const auto sound = shared::parseWave(riff({stereo16, chunk("data", data)}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sampleRate, 44100u);
    EXPECT_EQ(sound->bitsPerSample, 16);
}

TEST(Wave, AnImageInMemoryIsAsLongAsItsRiffHeaderSays) {
    Bytes image = riff({stereo16, chunk("data", samples(400))});
    const std::size_t size = image.size();
    // Growing the vector may move it, so the address is taken afterwards. waveImage gets no length
    // and must find the 444 bytes from the header alone.
    image.resize(size + 100, 0xEE);
    EXPECT_EQ(shared::waveImage(image.data()).data(), image.data());
    EXPECT_EQ(shared::waveImage(image.data()).size(), size);
    EXPECT_TRUE(shared::waveImage(nullptr).empty());
    Bytes notWave = image;
    // Byte 8 is the first letter of the form, after "RIFF" and the size.
    notWave[8] = 'X';
    EXPECT_TRUE(shared::waveImage(notWave.data()).empty());
}

} // namespace
