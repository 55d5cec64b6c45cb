/*
 * Picks picture variants from the month and day of the date passed in; nothing is stored, so
 * callers decide how long a choice lasts.
 */
#include "game/shell/seasonalvariant.hpp"

namespace game::seasonalvariant {

std::string curtainpicture(const eng::LocalDate& date) {
    return date.month == 11 || date.month == 12 ? "images/garagedoor_xmas.png" : "images/garagedoor.png";
}

bool wintersky(const eng::LocalDate& date) { return date.month == 1 || date.month == 11 || date.month == 12; }

InfoSeason infoseason(const eng::LocalDate& date) {
    // 9 October is still Plain.
    if (date.month == 10 && date.day >= 10) return InfoSeason::Halloween;
    if (date.month == 12) return InfoSeason::Christmas;
    return InfoSeason::Plain;
}

}  // namespace game::seasonalvariant
