/*
 * Checks that commandStates returns a fixed list of 18 elements in a set order, each with the
 * property it drives, and that the number of open windows matters only as zero or more than zero.
 */
#include "core/commandstate.h"

#include <gtest/gtest.h>

using namespace larnowe;

TEST(CommandStateRule, EighteenRowsFollowWhetherAnyWindowIsOpen) {
    const char* order[] = {"FileCloseItem", "FileSaveItem", "FileSaveAsItem", "SaveBtn",
                           "Window1",       "Print1",       "Edit",           "Edit1",
                           "Window2",       "Close1",       "Save1",          "SaveAs1",
                           "Print2",        "SpeedButton2", "SpeedButton5",   "SpeedButton6",
                           "SpeedButton7",  "SpeedButton8"};
    for (int count = 0; count <= 10; ++count) {
        const auto states = commandStates(count);
        // Stops on a wrong size, because order has exactly 18 names and the loop indexes it by the
        // size of states.
        ASSERT_EQ(states.size(), 18u);
        for (std::size_t i = 0; i < states.size(); ++i) {
            EXPECT_EQ(states[i].row.element, order[i]);
            const bool visibleRow = i == 4 || i == 6 || i == 7 || i == 8; // rows 5, 7, 8, 9
            EXPECT_EQ(states[i].row.property,
                      visibleRow ? CommandProperty::Visible : CommandProperty::Enabled)
                << order[i];
            EXPECT_EQ(states[i].on, count > 0) << order[i] << " count " << count;
        }
    }
}
