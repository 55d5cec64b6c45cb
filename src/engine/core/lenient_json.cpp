#include "engine/core/lenient_json.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace eng {
namespace {

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Rewrites number tokens outside strings whose value overflows a double as "0". Returns an empty
// string when nothing needed rewriting, so the common case copies nothing.
std::string rewriteOverflows(std::string_view text, std::size_t& count) {
    std::string out;
    std::size_t copied = 0;  // text[0, copied) is already in out
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            ++i;
            while (i < n && text[i] != '"') i += (text[i] == '\\') ? 2 : 1;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t j = i;
            bool exponent = false;
            while (j < n && isNumberChar(text[j])) {
                exponent = exponent || text[j] == 'e' || text[j] == 'E';
                ++j;
            }
            // Without an exponent a double overflows only past about 309 digits.
            if (exponent || j - i > 300) {
                const std::string token(text.substr(i, j - i));
                char* end = nullptr;
                const double v = std::strtod(token.c_str(), &end);
                if (end == token.c_str() + token.size() && !std::isfinite(v)) {
                    out.append(text.substr(copied, i - copied));
                    out.push_back('0');
                    copied = j;
                    ++count;
                }
            }
            i = j;
            continue;
        }
        ++i;
    }
    if (copied == 0) return {};
    out.append(text.substr(copied));
    return out;
}

}  // namespace

nlohmann::json parseLenientJson(std::string_view text, std::size_t* overflowed) {
    std::size_t count = 0;
    const std::string rewritten = rewriteOverflows(text, count);
    if (overflowed) *overflowed = count;
    const std::string_view source = count > 0 ? std::string_view(rewritten) : text;
    // No exceptions, no comments: a malformed document comes back discarded.
    return nlohmann::json::parse(source.begin(), source.end(), nullptr, false, false);
}

}  // namespace eng
