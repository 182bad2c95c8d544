// The program's only window and the owner of all its state.
//
// Form_Load runs the start-up sequence; from then on Timer1's tick clicks at the pointer and
// notes where the pointer is, and a move of the pointer ends the program through Label1's
// change event.
#pragma once

#include "runtime/controls.h"

#include <cstdint>
#include <string_view>
#include <vector>

class Form1 : public platform::Form {
public:
    Form1();

    // 0 while the movement watch is not armed, -1 once it is.
    std::int16_t theChange = 0;
    // The bytes of the cue handed to the player last; the player reads them while it plays.
    std::vector<unsigned char> SoundBuffer;
    platform::Timer Timer1;
    // The last seen pointer position, as position text; its change event is the movement watch.
    platform::Label Label1;

    void Form_Load();
    void Timer1_Timer();
    void Label1_Change();

    // Plays the embedded WAVE resource of that name ("act" or "deac") in the background.
    void PlayCue(std::string_view name);

private:
    // Runs one step of a sequence. In skip-on-failure mode a run-time error abandons the step
    // silently and the caller goes on with its next one; otherwise the error propagates.
    template <class Step>
    void step(const Step& action);

    bool skipOnFailure_ = false;
    bool deactivating_ = false;
};
