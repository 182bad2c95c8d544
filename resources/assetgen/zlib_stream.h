// A zlib stream (RFC 1950) of one deflate block with the fixed Huffman codes (RFC 1951), as the
// PNG icons' pixel data needs. The icons are flat colour, so matching each byte against the
// byte, the pixel and the row before it is all the compression they need; the encoder stays
// small and its output depends on nothing but its input.
#pragma once

#include "le_bytes.h"

#include <cstddef>
#include <span>

namespace assetgen {

// rowBytes: the distance back to the same byte one row up, tried as a match besides 1 and 4.
Bytes zlibStream(std::span<const unsigned char> data, std::size_t rowBytes);

} // namespace assetgen
