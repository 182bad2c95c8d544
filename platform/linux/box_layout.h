// Where each part of a message box goes, at the desktop's scale and within the primary monitor.
// Kept apart from FLTK, which only measures the text, so that the rule is tested on its own.
//
// FLTK 1.3 draws in X pixels and knows no scale, so a box laid out at fixed sizes shows at half
// the size of other programs' dialogs on a desktop at 200 %. The box's fonts and metrics are
// multiplied by the desktop's scale instead; and where the box would not fit on the monitor
// (a small screen, a large scale), the scale is taken down step by step until the whole box,
// its button included, does, with room for the window manager's frame.
#pragma once

#include <functional>

namespace lnx {

struct BoxMetrics {
    int margin = 0;
    int iconSize = 0;
    int iconFontSize = 0;
    int gap = 0;
    int textWidthLimit = 0;
    int fontSize = 0;
    int buttonWidth = 0;
    int buttonHeight = 0;
};

// The sizes of a box at 100 % times scale, each rounded to a whole pixel, none below 1.
BoxMetrics boxMetrics(double scale);

struct BoxRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct BoxLayout {
    BoxMetrics metrics;
    double scale = 1.0; // what the metrics were taken at: the desktop's, or less to fit
    int textWidth = 0;
    int textHeight = 0;
    BoxRect window; // the box on the root window, its frame left out
    BoxRect text;   // the message, in the box
    BoxRect button; // the OK button, in the box
};

// The text's width and height at fontSize, wrapped within widthLimit pixels.
struct TextSize {
    int width = 0;
    int height = 0;
};
using MeasureText = std::function<TextSize(int fontSize, int widthLimit)>;

// The box for a text on the monitor, centred on it, at the desktop's scale or as much of it as
// fits with room for a window manager's frame around it.
BoxLayout layoutBox(const MeasureText& measure, double desktopScale, BoxRect monitor);

} // namespace lnx
