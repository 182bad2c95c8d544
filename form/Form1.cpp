#include "form/Form1.h"

#include "form/numbers.h"
#include "modules/PauseBas.h"
#include "modules/ZempsMouseModule.h"
#include "platform/platform.h"

#include <utility>

namespace {

constexpr std::string_view title = "Verrimot";
constexpr std::string_view startupNotice = "You will have 5 seconds to start your video.  Moving "
                                           "the mouse after this message will deactivate the "
                                           "program.";
constexpr std::string_view farewell = "Verrimot is now deactivated.\n\nThank you for using "
                                      "Verrimot!";

constexpr std::int32_t designedTimerInterval = 3000;
constexpr std::int32_t tickInterval = 2500;

} // namespace

Form1::Form1()
    : platform::Form(title, 90, 90)
    , Timer1(designedTimerInterval)
    , Label1("0,0") {
    Timer1.onTick = [this] { Timer1_Timer(); };
    Label1.onChange = [this] { Label1_Change(); };
}

template <class Step>
void Form1::step(const Step& action) {
    if (!skipOnFailure_) {
        action();
        return;
    }
    try {
        action();
    } catch (const platform::RuntimeError&) {
        // Skipped on purpose: the start-up goes on without this step.
    }
}

void Form1::Form_Load() {
    using numbers::divide, numbers::multiply, numbers::toInt32;

    platform::messageBox(startupNotice, platform::MessageBoxInformation, title);
    theChange = 0;
    Hide();

    // Each size is read before its factor; arguments of one call would leave the order open.
    const float heightTwips = platform::screenHeightTwips();
    const std::int32_t screenHeight = toInt32(divide(heightTwips, platform::twipsPerPixelY()));
    const float widthTwips = platform::screenWidthTwips();
    const std::int32_t screenWidth = toInt32(divide(widthTwips, platform::twipsPerPixelX()));
    const std::int32_t clickY = toInt32(static_cast<double>(multiply(screenHeight, 470)) / 1080.0);

    PauseBas::Pause(5);

    // From here on nothing may stop the start-up: a step that fails is left out.
    skipOnFailure_ = true;
    std::int32_t clickX = 0;
    step([&] {
        clickX = toInt32(screenWidth / 2.0);
        ZempsMouseModule::SetMousePos(clickX, clickY);
    });
    // The same two whole numbers the pointer was placed on, so that a first tick with the
    // pointer untouched reads back exactly this text. Its change event finds the watch unarmed.
    step([&] { Label1.setText(numbers::positionText(clickX, clickY)); });
    step([&] { theChange = -1; });
    step([&] { PlayCue("act"); });
    step([&] { PauseBas::Pause(1); });
    step([&] { Timer1.setEnabled(true); });
    step([&] { Timer1.setInterval(tickInterval); });
    skipOnFailure_ = false;
}

void Form1::Timer1_Timer() {
    // Once the user has moved the mouse to stop the program, a tick that comes due while the
    // farewell box is open or during the closing pause must not click where the user's pointer
    // now is.
    if (deactivating_) {
        return;
    }
    if (theChange == -1) {
        const std::int32_t x = ZempsMouseModule::GetMouseX();
        const std::int32_t y = ZempsMouseModule::GetMouseY();
        // A differing text runs Label1_Change inside this write, which ends the process: a tick
        // that finds the pointer moved never reaches the click.
        Label1.setText(numbers::positionText(x, y));
    }
    ZempsMouseModule::MouseClick();
}

void Form1::Label1_Change() {
    if (theChange == 0) {
        return;
    }
    deactivating_ = true;
    platform::messageBox(farewell, platform::MessageBoxInformation, title);
    PlayCue("deac");
    // Longer than the cue, so it has played to its end when the process goes.
    PauseBas::Pause(1.5);
    platform::endProcess(0);
}

void Form1::PlayCue(std::string_view name) {
    // The player may still be reading the previous cue; it lets go of it only inside the call
    // that starts the next one, so the old bytes are kept until that call has returned.
    std::vector<unsigned char> previous;
    step([&] { previous = std::exchange(SoundBuffer, platform::loadResource("WAVE", name)); });
    step([&] {
        platform::sndPlaySoundA(SoundBuffer.empty() ? nullptr : SoundBuffer.data(),
                                platform::SoundAsync | platform::SoundNoDefault |
                                    platform::SoundMemory);
    });
}
