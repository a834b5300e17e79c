/*
 * Holds the option values being edited beside a baseline of them, and derives from the two whether
 * OK and Apply are enabled. A setter stores its value, then compares it with the baseline: a
 * difference enables both buttons, while a match leads to a check of all the settings. activate
 * sets the baseline before editing starts; apply and accept gather the values through options and
 * pass them to the host.
 */
#include "core/optionsmodel.h"

#include <algorithm>

namespace larnowe {

// The match is exact, and the view returned points into entries, so it lasts only as long as that
// string does.
std::string_view matchingEntry(const std::vector<std::string>& entries, std::string_view typed) {
    const auto it = std::find(entries.begin(), entries.end(), typed);
    return it == entries.end() ? std::string_view{} : std::string_view{*it};
}

void OptionsModel::activate(const DisplayPreferences& mainState) {
    takeBaseline(mainState);
    // Settles the buttons whatever the check boxes' handlers did meanwhile.
    m_applyEnabled = false;
    m_okEnabled = false;
}

// Only the display flags come from mainState; size, colour, font and title style are baselined
// from the model's own current values.
void OptionsModel::takeBaseline(const DisplayPreferences& mainState) {
    // Each tick may run its click handler, which compares against the flag as
    // it was; the flag follows only afterwards.
    for (const DisplayOption option : kDisplayOptions) {
        setDisplayOption(option, mainState[option]);
        m_baseline.display[option] = displayOption(option);
    }

    m_baseline.size = m_size;
    m_baseline.colour = m_sample.color;
    m_baseline.fontName = m_sample.faceName;
    m_baseline.titleStyle = m_sample.style;
}

void OptionsModel::markChanged() {
    m_okEnabled = true;
    m_applyEnabled = true;
}

// One setting back at its baseline is not enough: with size and colour both changed, restoring the
// size alone leaves the buttons enabled.
void OptionsModel::checkUnchanged() {
    const bool unchanged = m_display == m_baseline.display && m_size == m_baseline.size &&
                           m_sample.faceName == m_baseline.fontName &&
                           m_sample.color == m_baseline.colour &&
                           m_sample.style == m_baseline.titleStyle;
    if (unchanged) {
        m_okEnabled = false;
        m_applyEnabled = false;
    }
}

void OptionsModel::setDisplayOption(DisplayOption option, bool on) {
    // Setting a flag to the value it has runs no handler and leaves the buttons alone.
    if (m_display[option] == on)
        return;
    m_display[option] = on;
    displayOptionToggled(option);
}

void OptionsModel::displayOptionToggled(DisplayOption option) {
    if (displayOption(option) != baselineFlag(option))
        markChanged();
    else
        checkUnchanged();
}

bool OptionsModel::stepSize(int delta) {
    const int next = m_size + delta;
    // Both limits are themselves allowed; a step past either changes nothing.
    if (next < kMinPrintFontSize || next > kMaxPrintFontSize)
        return false;
    m_size = next;
    sizeChanged();
    return true;
}

bool OptionsModel::stepSizeUp() {
    return stepSize(1);
}

bool OptionsModel::stepSizeDown() {
    return stepSize(-1);
}

void OptionsModel::sizeChanged() {
    if (m_size != m_baseline.size)
        markChanged();
    else
        checkUnchanged();
    m_sample.size = m_size;
}

void OptionsModel::setFont(std::string_view selectedEntryText) {
    // The label's font ignores an empty face name.
    if (!selectedEntryText.empty())
        m_sample.faceName = selectedEntryText;
    if (m_sample.faceName != m_baseline.fontName)
        markChanged();
    else
        checkUnchanged();
}

void OptionsModel::setColor(std::string_view selectedEntryText) {
    const auto it = std::find_if(kColorTable.begin(), kColorTable.end(),
                                 [&](const ColorEntry& e) { return e.name == selectedEntryText; });
    // An unknown name keeps the colour as it was, and the comparison below still runs.
    if (it != kColorTable.end())
        m_sample.color = it->color;
    if (m_sample.color != m_baseline.colour)
        markChanged();
    else
        checkUnchanged();
}

void OptionsModel::setTitleStyle(std::string_view selectedEntryText) {
    const auto it =
        std::find_if(kTitleStyleTable.begin(), kTitleStyleTable.end(),
                     [&](const TitleStyleEntry& e) { return e.name == selectedEntryText; });
    if (it != kTitleStyleTable.end())
        m_sample.style = it->style;
    if (m_sample.style != m_baseline.titleStyle)
        markChanged();
    else
        checkUnchanged();
}

AppliedOptions OptionsModel::options() const {
    AppliedOptions out;
    out.display = m_display;
    // The size comes from the spin edit itself, the rest from the sample.
    out.print.size = m_size;
    out.print.colour = m_sample.color;
    out.print.fontName = m_sample.faceName;
    out.print.titleStyle = m_sample.style;
    return out;
}

// The main window takes the options before the save is tried, so it keeps them even when saving
// fails; the baseline then stays the old one. After a successful save the display flags are read
// back from the window.
void OptionsModel::apply(OptionsHost& host) {
    const AppliedOptions applied = options();
    host.applyToMainWindow(applied);
    if (!host.savePreferences(applied.display))
        return;
    takeBaseline(host.mainWindowState());
}

// Unlike apply, this takes no new baseline and hands the outcome of the save to the caller.
bool OptionsModel::accept(OptionsHost& host) {
    const AppliedOptions applied = options();
    host.applyToMainWindow(applied);
    return host.savePreferences(applied.display);
}

} // namespace larnowe
