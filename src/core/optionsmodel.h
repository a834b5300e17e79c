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

// The colour list's names and colours, already sorted as the list shows them.
inline constexpr std::array<ColorEntry, 14> kColorTable{{
    {"Aqua", ColorValue::bgr(0xFFFF00)},
    {"Black", ColorValue::bgr(0x000000)},
    {"Blue", ColorValue::bgr(0xFF0000)},
    {"Fuchsia", ColorValue::bgr(0xFF00FF)},
    {"Gray", ColorValue::bgr(0x808080)},
    {"Green", ColorValue::bgr(0x008000)},
    {"Lime", ColorValue::bgr(0x00FF00)},
    {"Maroon", ColorValue::bgr(0x000080)},
    {"Navy", ColorValue::bgr(0x800000)},
    {"Olive", ColorValue::bgr(0x008080)},
    {"Purple", ColorValue::bgr(0x800080)},
    {"Red", ColorValue::bgr(0x0000FF)},
    {"Silver", ColorValue::bgr(0xC0C0C0)},
    {"Teal", ColorValue::bgr(0x808000)},
}};

struct TitleStyleEntry final {
    std::string_view name;
    FontStyle style;
};

// The title styles in the order they are compared; each is a whole set, so
// choosing one never adds to the previous style.
inline constexpr std::array<TitleStyleEntry, 4> kTitleStyleTable{{
    {"Normal", FontStyle{}},
    {"Bold", FontStyle{.bold = true}},
    {"Italic", FontStyle{.italic = true}},
    {"Underline", FontStyle{.underline = true}},
}};

// The title style list as shown (sorted), unlike the comparison order above.
inline constexpr std::array<std::string_view, 4> kTitleStyleList{"Bold", "Italic", "Normal",
                                                                 "Underline"};

inline constexpr int kMinPrintFontSize = 8;
inline constexpr int kMaxPrintFontSize = 36;

// Typed text counts as choosing a list entry only when it spells one exactly
// (case included); otherwise the handlers see no selected entry (empty text).
std::string_view matchingEntry(const std::vector<std::string>& entries, std::string_view typed);

// The font of the dialog's sample, its working copy of the print settings.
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
    DisplayPreferences display;
    int size = 12;
    ColorValue colour = SampleFont{}.color;
    std::string fontName = SampleFont{}.faceName;
    FontStyle titleStyle;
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

// The options dialog's state and rules without widgets. The Qt dialog forwards its
// events here and mirrors the state back into its controls (with their signals
// blocked, since the handlers have already run here). Cancel needs no call:
// it applies nothing and resets nothing.
class OptionsModel final {
public:
    // Refilling the font list stays with the Qt side.
    void activate(const DisplayPreferences& mainState);
    void takeBaseline(const DisplayPreferences& mainState);
    void markChanged();
    void checkUnchanged();

    // A state change from the user or the program; runs the click handler only
    // when the state really changes.
    void setDisplayOption(DisplayOption option, bool on);
    void displayOptionToggled(DisplayOption option);

    // One arrow step; false, with no handler run, when already at the limit.
    bool stepSizeUp();
    bool stepSizeDown();
    void sizeChanged();

    // Each takes the text of the selected list entry, empty when none is.
    void setFont(std::string_view selectedEntryText);
    void setColor(std::string_view selectedEntryText);
    void setTitleStyle(std::string_view selectedEntryText);

    AppliedOptions options() const;
    void apply(OptionsHost& host);
    // Returns whether the dialog closes.
    [[nodiscard]] bool accept(OptionsHost& host);

    bool displayOption(DisplayOption option) const { return m_display[option]; }
    int size() const { return m_size; }
    const SampleFont& sample() const { return m_sample; }
    const OptionsBaseline& baseline() const { return m_baseline; }
    bool okEnabled() const { return m_okEnabled; }
    bool applyEnabled() const { return m_applyEnabled; }

private:
    bool baselineFlag(DisplayOption option) const { return m_baseline.display[option]; }
    bool stepSize(int delta);

    DisplayPreferences m_display; // the check boxes
    int m_size = 12;
    SampleFont m_sample;
    OptionsBaseline m_baseline;
    // Designed state; every activation disables them.
    bool m_okEnabled = true;
    bool m_applyEnabled = true;
};

} // namespace larnowe
