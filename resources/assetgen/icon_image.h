// Encodes the program icon as a single-image .ico file: 16 x 16 pixels, 24-bit colour, with an
// AND mask for the transparent corners.
#pragma once

#include "le_bytes.h"

namespace assetgen {

Bytes iconImage();

} // namespace assetgen
