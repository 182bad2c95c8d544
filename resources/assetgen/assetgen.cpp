// verrimot_assetgen: writes the program's cues (act.wav, deac.wav), its icon (verrimot.ico) and
// the same icon as PNG files for the Linux icon theme (icons/verrimot-<size>.png) into the
// directory given on the command line. The files committed in resources/ are its output; the
// asset tests run it again and compare, so changing a sound or the icon means changing this
// program and regenerating (the verrimot_regenerate_assets target).
//
//   verrimot_assetgen <output directory>
#include "chime.h"
#include "icon_design.h"
#include "icon_image.h"
#include "png_image.h"
#include "wave_image.h"

#include <array>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>

namespace {

using assetgen::Bytes;
using assetgen::Chime;
using assetgen::Note;

// C major upwards, drifting left to right: the clicking begins.
constexpr std::array activationNotes{
    Note{523.25, 0.000, -0.30},
    Note{659.26, 0.105, -0.10},
    Note{783.99, 0.210, 0.10},
    Note{1046.50, 0.315, 0.30},
};

// The same chord downwards, a little slower, drifting back: the program has let go.
constexpr std::array deactivationNotes{
    Note{1046.50, 0.000, 0.30},
    Note{783.99, 0.130, 0.10},
    Note{659.26, 0.260, -0.10},
    Note{523.25, 0.390, -0.30},
};

// Well below full scale: a cue should be noticed over a film, not startle. The deactivation cue
// lasts 1.017 s, less than the 1.5 s the program waits before it ends, so it is always heard out.
constexpr double peakDecibels = -7.5;
constexpr Chime activation{activationNotes, 41107, peakDecibels};
constexpr Chime deactivation{deactivationNotes, 44830, peakDecibels};

// The sizes of the icon theme's usual folders. The 16 x 16 is the .ico's image exactly, its
// corners in or out as the .ico's mask has them; the larger ones blend their corners.
constexpr std::array iconSizes{std::size_t{16}, std::size_t{24},  std::size_t{32}, std::size_t{48},
                               std::size_t{64}, std::size_t{128}, std::size_t{256}};

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const unsigned char byte : bytes) {
        file.put(static_cast<char>(byte));
    }
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::span arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 2) {
        std::cerr << "usage: verrimot_assetgen <output directory>\n";
        return 2;
    }
    try {
        const std::filesystem::path directory = arguments[1];
        std::filesystem::create_directories(directory);
        writeFile(directory / "act.wav", assetgen::waveImage(assetgen::renderChime(activation)));
        writeFile(directory / "deac.wav", assetgen::waveImage(assetgen::renderChime(deactivation)));
        writeFile(directory / "verrimot.ico", assetgen::iconImage());
        std::filesystem::create_directories(directory / "icons");
        for (const std::size_t size : iconSizes) {
            const auto edge = size == 16 ? assetgen::IconEdge::mask : assetgen::IconEdge::alpha;
            writeFile(directory / "icons" / ("verrimot-" + std::to_string(size) + ".png"),
                      assetgen::pngImage(assetgen::drawIcon(size, edge)));
        }
    } catch (const std::exception& error) {
        std::cerr << "verrimot_assetgen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
