#pragma once

// The benchmarks' printable text, the same for the layout engine alone, the
// real PDF printer and the comparison with paps.

#include <cstdint>
#include <string>

namespace larnowe::bench {

// 1 MiB of ingredient lines (some in tabbed columns), short notes and direction
// paragraphs long enough to wrap, with CR LF ends and a few non-ASCII letters.
inline std::string recipeText() {
    static const char* const words[] = {
        "flour",   "sugar",        "butter,",      "softened", "eggs",  "the",        "and",
        "stir",    "until",        "smooth.",      "Bake",     "at",    "180\u00B0C", "for",
        "minutes", "cr\xC3\xA8me", "fra\u00EEche", "a",        "pinch", "of",         "salt",
        "whisk",   "gently",       "into",         "bowl",     "then",  "fold",       "in",
    };
    constexpr std::size_t kWords = sizeof words / sizeof words[0];
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::string text;
    const std::size_t target = std::size_t(1) << 20;
    text.reserve(target + 256);
    while (text.size() < target) {
        switch (next(4)) {
        case 0: // tabbed ingredient line
            text += std::to_string(1 + next(9));
            text += '\t';
            text += words[next(kWords)];
            text += '\t';
            text += words[next(kWords)];
            break;
        case 1: // blank line
            break;
        default: { // 1 to 40 words: short notes to wrapping paragraphs
            const std::uint32_t n = 1 + next(40);
            for (std::uint32_t i = 0; i < n; ++i) {
                if (i)
                    text += ' ';
                text += words[next(kWords)];
            }
        }
        }
        text += "\r\n";
    }
    return text;
}

} // namespace larnowe::bench
