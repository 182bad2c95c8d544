#include "run_program.h"

#include "form/Form1.h"
#include "platform/events.h"

#include <string>

namespace {

// Ends the observation before the form goes: its members are destroyed one by one after this,
// and the cue still playing is checked while the buffer it plays from exists.
class Observation {
public:
    explicit Observation(sim::Session& session)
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
    sim::Session& session_;
};

} // namespace

sim::Trace runProgram(const sim::World& world, double until) {
    sim::Session session(world, sim::Limits{.until = until});
    return session.run([&session] {
        Form1 form;
        const Observation observation(session);
        session.observe([&form] {
            return sim::Snapshot{{"theChange", std::to_string(form.theChange)},
                                 {"Label1", '"' + form.Label1.text() + '"'}};
        });
        session.nameTimer(form.Timer1, "Timer1");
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
