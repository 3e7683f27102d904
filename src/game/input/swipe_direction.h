/*
 * Four directions with fixed integer values, Up as 0 through Right as 3.
 */
#pragma once

namespace game {

enum class SwipeDirection { Up = 0, Down = 1, Left = 2, Right = 3 };

}  // namespace game
