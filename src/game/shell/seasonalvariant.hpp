#pragma once
// Seasonal pictures follow the device's local date, read from the engine clock when the picture is
// built: the garage-door curtain once at start-up, the car selection's sky and the info scene's
// owner and counter toy each time those scenes load.
#include <string>

#include "engine/core/clock.hpp"

namespace game::seasonalvariant {

// The curtain's picture: "images/garagedoor_xmas.png" in November and December, else
// "images/garagedoor.png". Start-up chooses it once, so a launch on 31 December keeps the
// Christmas door into January.
std::string curtainpicture(const eng::LocalDate& date);

// The car selection's winter sky: January, November and December.
bool wintersky(const eng::LocalDate& date);

// The info scene's owner and counter toy.
enum class InfoSeason { Plain, Halloween, Christmas };
// Halloween from 10 October to the end of October, Christmas through December, else plain.
InfoSeason infoseason(const eng::LocalDate& date);

}  // namespace game::seasonalvariant
