/*
 * Pins that a new window's caption number is the open window count plus one, and that creation is
 * refused from ten open windows on.
 */
#include "core/recipewindows.h"

#include <gtest/gtest.h>

using namespace larnowe;

TEST(RecipeWindowRules, UntitledNumbersByOpenWindowsAndLimitIsTen) {
    EXPECT_EQ(untitledCaption(0), "Untitled1");
    EXPECT_EQ(untitledCaption(1), "Untitled2");
    EXPECT_EQ(untitledCaption(9), "Untitled10");
    EXPECT_TRUE(canCreateRecipeWindow(9));
    EXPECT_FALSE(canCreateRecipeWindow(10));
    EXPECT_FALSE(canCreateRecipeWindow(11));
}
