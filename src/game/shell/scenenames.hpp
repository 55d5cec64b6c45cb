#pragma once
// The scene names, as the scene manager, state.nextscene and state.returnTo hold them.
namespace game::scenenames {

inline constexpr const char* startscreen = "startscreen";  // title
inline constexpr const char* gamescreen = "gamescreen";    // hub
inline constexpr const char* carselectionscreen = "carselectionscreen";
inline constexpr const char* prewash = "prewash";
inline constexpr const char* mainwash = "mainwash";
inline constexpr const char* siegertreppe = "siegertreppe";  // podium
inline constexpr const char* laboratory = "laboratory";
inline constexpr const char* infoscreen = "infoscreen";
inline constexpr const char* loadnextscene = "loadnextscene";  // transit

// state.returnTo's value that leaves the back key to the system.
inline constexpr const char* nil = "nil";

}  // namespace game::scenenames
