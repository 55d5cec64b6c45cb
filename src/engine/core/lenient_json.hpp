#pragma once
// Parsing of the JSON data files the engine reads (emitters, skeletons). nlohmann-json refuses a
// whole document for one number too large for a double (1e400); editors do write such numbers, so
// they are read as 0 here and counted, and the rest of the file still loads. Never throws.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace eng {

// The parsed document, or a discarded value (is_discarded()) for text that is not JSON.
// *overflowed (when given) receives how many out-of-range numbers were read as 0.
nlohmann::json parseLenientJson(std::string_view text, std::size_t* overflowed = nullptr);

}  // namespace eng
