// Encodes the program icon as a PNG file of size x size pixels, 8-bit RGBA, for the icon theme
// of the Linux desktops.
#pragma once

#include "icon_design.h"
#include "le_bytes.h"

namespace assetgen {

Bytes pngImage(const IconRaster& icon);

} // namespace assetgen
