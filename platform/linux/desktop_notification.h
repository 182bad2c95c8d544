// A desktop notification, for what the program must tell a user it cannot show a box to (no X
// display, or the one it had is gone): started from the applications menu, that user has no
// terminal to read standard error in. It goes through the session bus to
// org.freedesktop.Notifications, which GNOME Shell, KDE Plasma and the notification daemons of
// sway and labwc (mako, dunst, swaync) serve. It is only a way to be seen: where nothing serves
// it, or the bus fails, nothing happens and nothing more is said.
#pragma once

#include <string>
#include <string_view>

namespace lnx {

// Shows summary and body in a notification of the program's that stays until the user closes
// it, as a box would. Returns within the bus's limits: its welcome, then both calls (what the
// server reads, the notification) within one call's time.
void notifyDesktop(std::string_view summary, std::string_view body);

// The body as the server takes it: where it reads markup in bodies (its "body-markup"
// capability), the characters that markup gives a meaning written as entities, so that the text
// shows as it stands; elsewhere unchanged, since such a server shows an entity as it is written.
std::string notificationBody(std::string_view text, bool markup);

} // namespace lnx
