#pragma once

#include "core/preferences.h"
#include "core/printsettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace larnowe {

struct ColorEntry final {
    std::string_view name;
    ColorValue color;
};

// ComboBox2's names and colours; also its list, which is already sorted.
inline constexpr std::array<ColorEntry, 14> kColorTable{{
    {"Aqua", ColorValue::rgb(0xFFFF00)},
    {"Black", ColorValue::rgb(0x000000)},
    {"Blue", ColorValue::rgb(0xFF0000)},
    {"Fuchsia", ColorValue::rgb(0xFF00FF)},
    {"Gray", ColorValue::rgb(0x808080)},
    {"Green", ColorValue::rgb(0x008000)},
    {"Lime", ColorValue::rgb(0x00FF00)},
    {"Maroon", ColorValue::rgb(0x000080)},
    {"Navy", ColorValue::rgb(0x800000)},
    {"Olive", ColorValue::rgb(0x008080)},
    {"Purple", ColorValue::rgb(0x800080)},
    {"Red", ColorValue::rgb(0x0000FF)},
    {"Silver", ColorValue::rgb(0xC0C0C0)},
    {"Teal", ColorValue::rgb(0x808000)},
}};

struct TitleStyleEntry final {
    std::string_view name;
    FontStyle style;
};

// ComboBox3's entries in the order they are compared; each is a whole set, so
// choosing one never adds to the previous style.
inline constexpr std::array<TitleStyleEntry, 4> kTitleStyleTable{{
    {"Normal", FontStyle{}},
    {"Bold", FontStyle{.bold = true}},
    {"Italic", FontStyle{.italic = true}},
    {"Underline", FontStyle{.underline = true}},
}};

// ComboBox3's list as shown (sorted), unlike the comparison order above.
inline constexpr std::array<std::string_view, 4> kTitleStyleList{"Bold", "Italic", "Normal",
                                                                 "Underline"};

inline constexpr int kMinPrintFontSize = 8;
inline constexpr int kMaxPrintFontSize = 36;

// Typed text counts as choosing a list entry only when it spells one exactly
// (case included); otherwise the handlers see no selected entry (empty text).
std::string_view matchingEntry(const std::vector<std::string>& entries, std::string_view typed);

// The font of Label7, the dialog's working copy of the print settings.
struct SampleFont final {
    std::string faceName = "MS Sans Serif";
    ColorValue color = ColorValue::system(ColorValue::SystemColor::WindowText);
    int size = 12;
    FontStyle style;
    friend bool operator==(const SampleFont&, const SampleFont&) = default;
};

// Values against which the dialog measures changes. Starts equal to the
// controls' designed state so that nothing counts as changed before the first
// activation takes it properly.
struct OptionsBaseline final {
    bool ShowToolbar = true;
    bool ShowHints = true;
    bool ShowStatusLine = true;
    int PrintFontSize = 12;
    ColorValue PrintFontColor = SampleFont{}.color;
    std::string PrintFontName = SampleFont{}.faceName;
    FontStyle PrintTitleStyle;
    friend bool operator==(const OptionsBaseline&, const OptionsBaseline&) = default;
};

// What OK and Apply hand to the main window.
struct AppliedOptions final {
    DisplayPreferences display;
    PrintSettings print;
    friend bool operator==(const AppliedOptions&, const AppliedOptions&) = default;
};

// The main window and the preferences file as the buttons need them. The Qt
// dialog implements it; savePreferences may re-activate the dialog (after the
// Abort/Retry box), which is why the buttons read the main window afresh.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    virtual DisplayPreferences mainWindowState() const = 0;
    virtual void applyToMainWindow(const AppliedOptions& options) = 0;
    // False only when writing failed after the file was created.
    virtual bool savePreferences(const DisplayPreferences& prefs) = 0;
};

enum class OptionsCheckBox : std::uint8_t { CheckBox1, CheckBox2, CheckBox3 };

// TOptionsDialog's state and rules without widgets. The Qt dialog forwards its
// events here and mirrors the state back into its controls (with their signals
// blocked, since the handlers have already run here). Cancel needs no call:
// it applies nothing and resets nothing.
class OptionsModel final {
public:
    // Refilling ComboBox1's list stays with the Qt side.
    void FormActivate(const DisplayPreferences& mainState);
    void TakeBaseline(const DisplayPreferences& mainState);
    void MarkChanged();
    void CheckUnchanged();

    // A state change from the user or the program; runs the click handler only
    // when the state really changes.
    void setCheckBox(OptionsCheckBox box, bool ticked);
    void CheckBoxClick(OptionsCheckBox box);

    // One arrow step; false, with no handler run, when already at the limit.
    bool stepSpinEdit1Up();
    bool stepSpinEdit1Down();
    void SpinEdit1Change();

    // Each takes the text of the selected list entry, empty when none is.
    void ComboBox1Change(std::string_view selectedEntryText);
    void ComboBox2Change(std::string_view selectedEntryText);
    void ComboBox3Change(std::string_view selectedEntryText);

    AppliedOptions ApplyOptions() const;
    void Button1Click(OptionsHost& host);
    // Returns whether the dialog closes.
    [[nodiscard]] bool Button3Click(OptionsHost& host);

    bool checkBox(OptionsCheckBox box) const { return m_checkBoxes[index(box)]; }
    int spinEdit1Value() const { return m_spinValue; }
    const SampleFont& sample() const { return m_sample; }
    const OptionsBaseline& baseline() const { return m_baseline; }
    bool okEnabled() const { return m_okEnabled; }
    bool applyEnabled() const { return m_applyEnabled; }

private:
    static std::size_t index(OptionsCheckBox box) { return static_cast<std::size_t>(box); }
    bool baselineFlag(OptionsCheckBox box) const;
    bool stepSpinEdit1(int delta);

    std::array<bool, 3> m_checkBoxes{true, true, true};
    int m_spinValue = 12;
    SampleFont m_sample;
    OptionsBaseline m_baseline;
    // Designed state; every activation disables them.
    bool m_okEnabled = true;
    bool m_applyEnabled = true;
};

} // namespace larnowe
