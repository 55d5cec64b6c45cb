#pragma once
// The audio channel plan over every scene. Channels 1 to 3 are reserved at start-up, so no
// automatic channel choice (a play on channel 0, or a search for a free channel) ever takes
// them: 1 carries the menu music, 2 the ambient track, 3 is kept silent. Every other sound has a
// fixed channel of its scene, or takes the first free channel from a given one.
namespace game::channelplan {

inline constexpr int reservedchannels = 3;

inline constexpr int backgroundMusic = 1;   // menu music (title, hub)
inline constexpr int naturenoiseSound = 2;  // ambient track (title, hub, car selection)
inline constexpr int neverplayed = 3;

// First free channel from here: the title's jingle, chain click and chirp; the hub's siren.
inline constexpr int firstfreefrom = 4;
inline constexpr int click = 5;          // every control's click, and the title's helicopter
inline constexpr int garagedoor = 6;     // the curtain's door, and the wash bays' own doors
inline constexpr int heli = 7;           // pre-wash, main wash
inline constexpr int voice = 8;          // voice lines guy_01 .. guy_33
inline constexpr int car1 = 9;           // pre-wash, main wash
inline constexpr int schlauch = 10;      // pre-wash
inline constexpr int stars = 11;         // stars3 in the wash bays, stars on the podium
inline constexpr int plopsound = 12;     // main wash
inline constexpr int swipeforward = 13;  // first free from here: turning to the next car
inline constexpr int carsound = 15;      // hub
inline constexpr int bellring = 16;      // info scene
inline constexpr int rollo = 17;         // info scene
inline constexpr int action1a = 18;      // main wash 18 .. 27
inline constexpr int action1b = 19;
inline constexpr int radwisch = 20;
inline constexpr int swipeback = 20;  // first free from here: turning to the previous car
inline constexpr int splash = 21;
inline constexpr int wisch = 22;
inline constexpr int eimer = 23;
inline constexpr int washdreher = 24;
inline constexpr int dusche = 25;
inline constexpr int bodenwasch = 26;
inline constexpr int foen = 27;     // foen and rotator
inline constexpr int win = 29;      // podium
inline constexpr int flasche = 30;  // laboratory 30 .. 32
inline constexpr int liquid = 31;
inline constexpr int labrotator = 32;

}  // namespace game::channelplan
