/*
 * Reduces a locale string to a short lower-case language code, falling back to "en" when the
 * locale is missing or unusable.
 */
#include "engine/platform/device.hpp"

#include <SDL.h>

#include <cctype>

namespace eng {

std::string normaliseLanguage(const std::string& locale) {
    std::string out;
    for (char c : locale) {
        if (c == '-' || c == '_' || c == '.' || c == '@') break;
        if (!std::isalpha(static_cast<unsigned char>(c))) return "en";
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // Checked after the cut, so "nb_NO" passes as "nb" while "_US" leaves nothing and gives "en".
    if (out.size() < 2 || out.size() > 3) return "en";
    return out;
}

std::string detectLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    std::string lang = "en";
    if (locales && locales[0].language) lang = normaliseLanguage(locales[0].language);
    SDL_free(locales);
    return lang;
}

}  // namespace eng
