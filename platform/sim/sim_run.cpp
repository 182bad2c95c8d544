// The program's entry on the simulated desktop: what WinMain or main do on a real one.
#include "form/Form1.h"
#include "platform/events.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_state.h"

namespace sim {

namespace {

// Ends the observation before the form goes: its members are destroyed one by one after this,
// and the cue still playing is checked while the buffer it plays from exists.
class Observation {
public:
    explicit Observation(Session& session)
        : session_(session) {}
    ~Observation() {
        session_.settleSound();
        session_.observe({});
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    Observation(Observation&&) = delete;
    Observation& operator=(Observation&&) = delete;

private:
    Session& session_;
};

} // namespace

Trace run(const World& world, double until) {
    Session session(world, Limits{.until = until});
    return session.run([&session] {
        Form1 form;
        const Observation observation(session);
        session.observe([&form] { return Snapshot{form.theChange, form.Label1.text()}; });
        detail::state().timerNames.emplace_back(&form.Timer1, "Timer1");
        // The change event is raised inside a label write, not by the platform: wrap it so the
        // trace shows where it ran.
        form.Label1.onChange = [&session, change = std::move(form.Label1.onChange)] {
            session.note("Label1_Change");
            change();
        };
        session.note("Form_Load");
        platform::raiseEvent([&form] { form.Form_Load(); });
        session.note("Form_Load returned");
        session.idle();
    });
}

} // namespace sim
