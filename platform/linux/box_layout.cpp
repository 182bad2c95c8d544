// The message box's layout: the sizes at 100 %, scaled, and fitted onto the monitor.
#include "platform/linux/box_layout.h"

#include <algorithm>
#include <cmath>

namespace lnx {
namespace {

// At 100 %: the sizes of a GTK desktop's dialogs with FLTK's standard 14-pixel font.
constexpr BoxMetrics standard{.margin = 18,
                              .iconSize = 40,
                              .iconFontSize = 26,
                              .gap = 14,
                              .textWidthLimit = 420,
                              .fontSize = 14,
                              .buttonWidth = 92,
                              .buttonHeight = 30};

// Room kept on the monitor for the window manager's frame, at 100 %: a title bar above the box
// and a border on each other side (xfwm4's default theme: 27 and 4 pixels).
constexpr int frameSide = 8;
constexpr int frameTop = 32;

// Below this a text is no longer readable; a box that does not fit even then is laid out at it
// all the same.
constexpr double smallestScale = 0.5;
constexpr double scaleStep = 0.9;

int scaled(int size, double scale) {
    return std::max(1, static_cast<int>(std::lround(size * scale)));
}

BoxLayout layoutAt(const MeasureText& measure, double scale, const BoxRect& monitor) {
    BoxLayout layout;
    layout.scale = scale;
    const BoxMetrics& m = layout.metrics = boxMetrics(scale);
    const int around = 2 * m.margin + m.iconSize + m.gap;
    const int room = monitor.width - 2 * scaled(frameSide, scale) - around;
    const TextSize text = measure(m.fontSize, std::max(1, std::min(m.textWidthLimit, room)));
    layout.textWidth = text.width;
    layout.textHeight = std::max(text.height, m.iconSize);
    const int width = std::max(around + layout.textWidth, 2 * m.margin + m.buttonWidth);
    const int height = 2 * m.margin + layout.textHeight + m.gap + m.buttonHeight;
    layout.window = {0, 0, width, height};
    layout.text = {m.margin + m.iconSize + m.gap, m.margin, layout.textWidth, layout.textHeight};
    layout.button = {width - m.margin - m.buttonWidth, height - m.margin - m.buttonHeight,
                     m.buttonWidth, m.buttonHeight};
    return layout;
}

bool fits(const BoxLayout& layout, const BoxRect& monitor) {
    const int side = scaled(frameSide, layout.scale);
    return layout.window.width + 2 * side <= monitor.width &&
           layout.window.height + scaled(frameTop, layout.scale) + side <= monitor.height;
}

// Centred on the monitor, as Windows centres a box, but never so near an edge that the frame
// would leave it; on a monitor too small even for that, from its top-left corner: the title
// bar to move the box by and the text's beginning stay in sight.
int place(int start, int length, int size, int before, int after) {
    const int centred = start + (length - size) / 2;
    return std::max(std::min(centred, start + length - size - after), start + before);
}

} // namespace

BoxMetrics boxMetrics(double scale) {
    return {.margin = scaled(standard.margin, scale),
            .iconSize = scaled(standard.iconSize, scale),
            .iconFontSize = scaled(standard.iconFontSize, scale),
            .gap = scaled(standard.gap, scale),
            .textWidthLimit = scaled(standard.textWidthLimit, scale),
            .fontSize = scaled(standard.fontSize, scale),
            .buttonWidth = scaled(standard.buttonWidth, scale),
            .buttonHeight = scaled(standard.buttonHeight, scale)};
}

BoxLayout layoutBox(const MeasureText& measure, double desktopScale, BoxRect monitor) {
    double scale = std::isfinite(desktopScale) && desktopScale > 0 ? desktopScale : 1.0;
    BoxLayout layout = layoutAt(measure, scale, monitor);
    while (!fits(layout, monitor) && scale * scaleStep >= smallestScale) {
        scale *= scaleStep;
        layout = layoutAt(measure, scale, monitor);
    }
    const int side = scaled(frameSide, layout.scale);
    layout.window.x = place(monitor.x, monitor.width, layout.window.width, side, side);
    layout.window.y = place(monitor.y, monitor.height, layout.window.height,
                            scaled(frameTop, layout.scale), side);
    return layout;
}

} // namespace lnx
