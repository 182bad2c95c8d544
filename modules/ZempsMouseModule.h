// Pointer procedures: read the pointer, place it, and press and release the left button.
// They keep no state and report no failure; a read that fails gives 0 for that coordinate.
#pragma once

#include <cstdint>

namespace ZempsMouseModule {

std::int32_t GetMouseX();
std::int32_t GetMouseY();
void SetMousePos(const std::int32_t& x, const std::int32_t& y);
void MouseLeftDown();
void MouseLeftUp();
void MouseClick();

} // namespace ZempsMouseModule
