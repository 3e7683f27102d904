/*
 * Names the load states an ad unit can be in.
 */
#pragma once
#include <cstdint>

namespace game {

enum class AdvertisementState : std::uint8_t { NotLoad = 0, Loading = 1, Ready = 2, Disabled = 3 };

}  // namespace game
