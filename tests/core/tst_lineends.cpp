#include "core/lineends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace larnowe;

namespace {

struct LineEndCase {
    const char* name;
    std::string file;   // CR LF form
    std::string widget; // what crlfToLf gives
    std::string back;   // what lfToCrlf gives of widget
};

void PrintTo(const LineEndCase& c, std::ostream* os) {
    *os << c.name;
}

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, ConvertBetweenFileAndWidget) {
    const LineEndCase& c = GetParam();
    EXPECT_EQ(crlfToLf(c.file), c.widget);
    EXPECT_EQ(lfToCrlf(c.widget), c.back);
}

// Only CR LF pairs lose their CR; every LF gains one, even after a CR.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEnds,
    ::testing::Values(LineEndCase{"Empty", "", "", ""},
                      LineEndCase{"NoLineEnd", "Water", "Water", "Water"},
                      LineEndCase{"Lines", "Water\r\nSalt", "Water\nSalt", "Water\r\nSalt"},
                      LineEndCase{"AtBothEnds", "\r\nWater\r\n", "\nWater\n", "\r\nWater\r\n"},
                      LineEndCase{"OnlyLineEnds", "\r\n\r\n\r\n", "\n\n\n", "\r\n\r\n\r\n"},
                      LineEndCase{"LoneLf", "a\nb", "a\nb", "a\r\nb"},
                      LineEndCase{"LoneCr", "a\rb\r", "a\rb\r", "a\rb\r"},
                      LineEndCase{"CrBeforeCrLf", "\r\r\n", "\r\n", "\r\r\n"},
                      LineEndCase{"LfCr", "\n\r", "\n\r", "\r\n\r"},
                      LineEndCase{"NulAndHighBytes", std::string("\0\r\n\xff\r\n", 6),
                                  std::string("\0\n\xff\n", 4), std::string("\0\r\n\xff\r\n", 6)}),
    [](const auto& info) { return std::string(info.param.name); });

// The conversions as byte loops: plainly right, and slow.
std::string crlfToLfByByte(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

std::string lfToCrlfByByte(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// Texts dense in line ends of every kind, of every length up to 64 bytes, and
// long ones whose runs cross the widths memchr works in.
TEST(LineEndsBulk, AgreeWithByteLoops) {
    std::mt19937 random(7);
    const char alphabet[] = {'\r', '\n', 'a', '\0'};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = round < 2000 ? std::size_t(round % 65) : random() % 5000;
        const unsigned spread = round % 3 == 0 ? 4 : 64; // sparse line ends a third of the time
        std::string text;
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned r = random() % spread;
            text.push_back(r < 4 ? alphabet[r] : 'x');
        }
        ASSERT_EQ(crlfToLf(text), crlfToLfByByte(text)) << "round " << round;
        ASSERT_EQ(lfToCrlf(text), lfToCrlfByByte(text)) << "round " << round;
    }
}

// Linear in the text: a large field converts without quadratic copying.
TEST(LineEndsBulk, LargeFieldOfLineEnds) {
    const std::string many(1'000'000, '\n');
    EXPECT_EQ(lfToCrlf(many).size(), 2'000'000u);
    EXPECT_EQ(crlfToLf(lfToCrlf(many)), many);
}

} // namespace
