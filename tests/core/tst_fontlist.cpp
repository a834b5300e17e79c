/*
 * Checks how plainFamilyList turns raw font family names into a list to show: a trailing foundry
 * in brackets is cut off, names that are then equal become one, and the rest are sorted without
 * regard to case.
 */
#include "casenames.h"
#include "core/fontlist.h"

#include <gtest/gtest.h>

using namespace larnowe;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

struct FontListCase {
    const char* name;
    std::vector<std::string> families;
    std::vector<std::string> listed;
};

class FontList : public testing::TestWithParam<FontListCase> {};

TEST_P(FontList, NamesEachFamilyOncePlainAndSorted) {
    EXPECT_EQ(plainFamilyList(GetParam().families), GetParam().listed);
}

// Cutting comes before removing duplicates, or "C059 [UKWN]" and "C059 [urw]" would leave two
// entries. The expected order compares lower-case letters: "[" lies after "F" but before "f", so
// "[Bar]" comes ahead of the Foo names.
const FontListCase kCases[] = {
    {"Empty", {}, {}},
    {"FoundriesCollapse",
     {"C059 [UKWN]", "C059 [urw]", "Nimbus Sans [URW ]", "Nimbus Sans [UKWN]"},
     {"C059", "Nimbus Sans"}},
    {"QualifiedBesidePlain",
     {"DejaVu Sans", "Nimbus Mono PS [urw]", "DejaVu Sans"},
     {"DejaVu Sans", "Nimbus Mono PS"}},
    {"AliasesStay",
     {"Serif", "Monospace", "Sans Serif", "Liberation Mono"},
     {"Liberation Mono", "Monospace", "Sans Serif", "Serif"}},
    {"SortIgnoresCase",
     {"zapf", "Bitstream", "arial", "Courier", "DejaVu Sans Mono", "dejavu sans"},
     {"arial", "Bitstream", "Courier", "dejavu sans", "DejaVu Sans Mono", "zapf"}},
    // Only a trailing " [...]" is a foundry.
    {"OtherBracketsStay",
     {"Foo [Bar] Baz", "Foo[Bar]", "[Bar]", "Foo [Bar"},
     {"[Bar]", "Foo [Bar", "Foo [Bar] Baz", "Foo[Bar]"}},
    {"OnlyTheLastQualifier", {"Foo [a] [b]"}, {"Foo [a]"}},
    {"NonAsciiKept",
     {"Noto Sans CJK JP [GOOG]", "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\xBF"},
     {"Noto Sans CJK JP", "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\xBF"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FontList, testing::ValuesIn(kCases), caseName);

} // namespace
