#pragma once
// The game's fixed configuration: the content area, frame rate, picture variants and app metadata.
// There is no settings file; everything here is decided at build time.
#include <string_view>

namespace game {

namespace config {

// The content area is configured portrait (320 x 480) and used in landscape, so every position in
// the game is in a 480 x 320 area; the engine letterboxes it into any screen.
inline constexpr double contentWidth = 320.0;
inline constexpr double contentHeight = 480.0;
inline constexpr int framesPerSecond = 60;
inline constexpr bool antialias = false;
// "name@2x.ext" replaces "name.ext" from this content scale on (device pixels per content unit);
// the engine's picture cache applies it.
inline constexpr std::string_view imageSuffix = "@2x";
inline constexpr double imageSuffixScale = 1.5;

inline constexpr std::string_view appName = "Glimmerbay";
inline constexpr std::string_view appVersion = "1.6";
inline constexpr std::string_view appMode = "release";

// The fade of the moves that name no time: start-up to the title and the back key (ms). Long
// enough to read as a soft change, short enough that a child's second back press still finds
// the arrived scene rather than waiting on the fade.
inline constexpr double defaultFadeMs = 400.0;

}  // namespace config

// Layout constants: the landscape content width and height. Positions throughout the game are
// fractions of them. (The screen origin, soX and soY, depends on the screen: see Game.)
inline constexpr double W = 480.0;
inline constexpr double H = 320.0;

// Full-screen artwork is 570 x 360, centred on (W / 2, H / 2), so it also fills the letterbox
// margins of usual screens.
inline constexpr double artworkWidth = 570.0;
inline constexpr double artworkHeight = 360.0;
inline constexpr double artworkHalfWidth = artworkWidth / 2.0;

}  // namespace game
