#pragma once

#include <array>
#include <string_view>

namespace larnowe {

enum class CommandProperty { Enabled, Visible };

struct CommandRow final {
    std::string_view element; // objectName of the menu item, menu or tool button
    CommandProperty property;
};

// The elements that depend on whether any recipe window is open, in the order
// the rule sets them.
inline constexpr std::array<CommandRow, 18> kCommandRows{{
    {"FileCloseItem", CommandProperty::Enabled},
    {"FileSaveItem", CommandProperty::Enabled},
    {"FileSaveAsItem", CommandProperty::Enabled},
    {"SaveBtn", CommandProperty::Enabled},
    {"Window1", CommandProperty::Visible},
    {"Print1", CommandProperty::Enabled},
    {"Edit", CommandProperty::Visible},
    {"Edit1", CommandProperty::Visible},
    {"Window2", CommandProperty::Visible},
    {"Close1", CommandProperty::Enabled},
    {"Save1", CommandProperty::Enabled},
    {"SaveAs1", CommandProperty::Enabled},
    {"Print2", CommandProperty::Enabled},
    {"SpeedButton2", CommandProperty::Enabled},
    {"SpeedButton5", CommandProperty::Enabled},
    {"SpeedButton6", CommandProperty::Enabled},
    {"SpeedButton7", CommandProperty::Enabled},
    {"SpeedButton8", CommandProperty::Enabled},
}};

struct CommandState final {
    CommandRow row;
    bool on; // shown or enabled
};

// The command-state rule: one test, is any recipe window open.
std::array<CommandState, kCommandRows.size()> commandStates(int openRecipeWindows);

} // namespace larnowe
