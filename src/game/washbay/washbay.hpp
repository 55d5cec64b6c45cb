#pragma once
// The two wash scenes that share the wash-bay pieces.
namespace game {

enum class WashBay { Prewash, Mainwash };

}  // namespace game
