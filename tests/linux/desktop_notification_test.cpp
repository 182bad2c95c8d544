// The notification's body as a server takes it: a server that reads markup in bodies would read
// the program's "<", ">" and "&" as markup (and GNOME Shell shows a body it cannot read as
// markup raw, tags and all), so there they are written as entities; one that does not would
// show the entities themselves, so there the text goes as it stands.
#include "platform/linux/desktop_notification.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DesktopNotification, TheBodyShowsAsItStandsWhateverTheServerReads) {
    const struct {
        const char* text;
        const char* asMarkup;
    } cases[] = {
        {"Verrimot needs an X11 display: DISPLAY is not set",
         "Verrimot needs an X11 display: DISPLAY is not set"},
        {"cannot open display '<a&b>'", "cannot open display '&lt;a&amp;b&gt;'"},
        // Already an entity in the text: its ampersand is the text's too.
        {"&amp; \"quoted\"", "&amp;amp; \"quoted\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lnx::notificationBody(c.text, true), c.asMarkup);
        EXPECT_EQ(lnx::notificationBody(c.text, false), c.text);
    }
}

} // namespace
