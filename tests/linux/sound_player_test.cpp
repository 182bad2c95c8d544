// The cue player against sound devices that misbehave: whatever the device does, play(), stop()
// and the player's end return, and the device gets the cue's samples though the caller lets go
// of them as soon as play() has returned. The devices are the suites' test instrument
// (tests/harness/faulty_sound_device.c), made ALSA's default device by a HOME of the test's
// own whose .asoundrc takes the fault from the environment. A player that waited on its cue's
// thread would never come back from these: the test would hang until CTest's time limit.
#include "platform/linux/sound_player.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A HOME whose ALSA default device is the instrument, in the mode VERRIMOT_FAULT names,
// logging into the file VERRIMOT_FAULT_LOG names; removed when the tests end. Set once: ALSA
// reads its configuration once.
class FaultyHome {
public:
    FaultyHome()
        : folder_(fs::temp_directory_path() / ("verrimot-sound-" + std::to_string(getpid()))) {
        fs::create_directories(folder_);
        std::ofstream(folder_ / ".asoundrc")
            << "pcm_type.verrimot_faulty { lib \"" VERRIMOT_FAULTY_SOUND_DEVICE "\" }\n"
               "pcm.!default {\n"
               "    type verrimot_faulty\n"
               "    mode { @func getenv vars [ VERRIMOT_FAULT ] default \"never-drains\" }\n"
               "    log { @func getenv vars [ VERRIMOT_FAULT_LOG ] default \"\" }\n"
               "}\n";
        setenv("HOME", folder_.c_str(), 1);
    }
    ~FaultyHome() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    FaultyHome(const FaultyHome&) = delete;
    FaultyHome& operator=(const FaultyHome&) = delete;
    FaultyHome(FaultyHome&&) = delete;
    FaultyHome& operator=(FaultyHome&&) = delete;

    [[nodiscard]] const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

const fs::path& faultyHome() {
    static const FaultyHome home;
    return home.folder();
}

std::vector<std::string> logLines(const fs::path& log) {
    std::ifstream file(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Waits (a few seconds at most) for the log to hold count lines: the cue's thread reaches the
// device in its own time.
std::vector<std::string> waitForLines(const fs::path& log, std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (logLines(log).size() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    return logLines(log);
}

// A fifth of a second of stereo 16-bit samples that are not silence.
std::unique_ptr<std::vector<unsigned char>> cueSamples() {
    auto bytes = std::make_unique<std::vector<unsigned char>>(44100 / 5 * 4);
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        (*bytes)[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return bytes;
}

shared::PcmSound soundOf(const std::vector<unsigned char>& bytes) {
    return {.channels = 2, .sampleRate = 44100, .bitsPerSample = 16, .samples = bytes};
}

// What the instrument's line "write FRAMES SUM" says of the first frames of bytes.
std::string firstWrite(const std::vector<unsigned char>& bytes, const std::string& line) {
    std::istringstream fields(line);
    std::string word;
    std::size_t frames = 0;
    fields >> word >> frames;
    unsigned long sum = 0;
    for (std::size_t i = 0; i < frames * 4 && i < bytes.size(); ++i) {
        sum += bytes[i];
    }
    return "write " + std::to_string(frames) + " " + std::to_string(sum);
}

struct Fault {
    const char* mode;
    // The log's lines for one cue.
    std::vector<std::string> perCue;
};

class SoundPlayerOnAFaultyDevice : public ::testing::TestWithParam<Fault> {};

TEST_P(SoundPlayerOnAFaultyDevice, NothingWaitsOnTheDevice) {
    const Fault& fault = GetParam();
    const fs::path log = faultyHome() / (std::string(fault.mode) + ".log");
    setenv("VERRIMOT_FAULT", fault.mode, 1);
    setenv("VERRIMOT_FAULT_LOG", log.c_str(), 1);
    const auto original = cueSamples();
    {
        lnx::SoundPlayer player;
        for (std::size_t cue = 1; cue <= 2; ++cue) {
            auto bytes = std::make_unique<std::vector<unsigned char>>(*original);
            player.play(soundOf(*bytes));
            // The caller lets go of its samples at once, as Form1 may after the next cue.
            std::fill(bytes->begin(), bytes->end(), 0);
            bytes.reset();
            const auto lines = waitForLines(log, cue * fault.perCue.size());
            ASSERT_EQ(lines.size(), cue * fault.perCue.size()) << fault.mode;
            for (std::size_t i = 0; i < fault.perCue.size(); ++i) {
                const std::string& line = lines[(cue - 1) * fault.perCue.size() + i];
                if (fault.perCue[i] == "write") {
                    EXPECT_EQ(line, firstWrite(*original, line)) << "the samples played";
                } else {
                    EXPECT_EQ(line, fault.perCue[i]);
                }
            }
            player.stop();
        }
        // The player's end, a cue still with the device: once the cue's thread has taken the
        // fault from the environment, which the next test changes.
        player.play(soundOf(*original));
        const auto lines = waitForLines(log, 2 * fault.perCue.size() + 1);
        ASSERT_GT(lines.size(), 2 * fault.perCue.size());
        EXPECT_EQ(lines[2 * fault.perCue.size()], "open");
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, SoundPlayerOnAFaultyDevice,
                         ::testing::Values(Fault{"never-drains", {"open", "write"}},
                                           Fault{"blocks-in-open", {"open"}},
                                           Fault{"fails-every-write", {"open", "write failed"}}),
                         [](const ::testing::TestParamInfo<Fault>& device) {
                             std::string name = device.param.mode;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
