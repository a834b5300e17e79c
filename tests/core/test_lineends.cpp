#include "core/lineends.h"

#include <gtest/gtest.h>

using namespace larnowe;

TEST(LineEnds, ConvertBetweenFileAndWidget) {
    EXPECT_EQ(crlfToLf("Water\r\nSalt\r\n"), "Water\nSalt\n");
    EXPECT_EQ(crlfToLf("lone\rcr and lone\nlf"), "lone\rcr and lone\nlf");
    EXPECT_EQ(crlfToLf("\r\r\n"), "\r\n");
    EXPECT_EQ(lfToCrlf("Water\nSalt\n"), "Water\r\nSalt\r\n");
    EXPECT_EQ(lfToCrlf(""), "");
    // Linear in the text: a large field converts without quadratic copying.
    const std::string many(1'000'000, '\n');
    EXPECT_EQ(lfToCrlf(many).size(), 2'000'000u);
}
