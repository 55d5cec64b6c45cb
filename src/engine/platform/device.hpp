#pragma once
// What the game learns of the device: its language, interface language and model identifier.
#include <string>

namespace eng {

struct DeviceInfo {
    std::string language = "en";           // short lower-case code ("de", "nb")
    std::string interfaceLanguage = "en";  // the same unless overridden
    std::string model;                     // e.g. "iPhone4,1"; empty on desktop unless set
};

// A short lower-case language code from a locale ("de-CH", "pt_BR", "ZH"); "en" when the value
// is not a plain 2-3 letter code, so a locale string never reaches a file name as it came.
std::string normaliseLanguage(const std::string& locale);

// The first preferred locale's language, from SDL (SDL need not be initialised for video).
std::string detectLanguage();

}  // namespace eng
