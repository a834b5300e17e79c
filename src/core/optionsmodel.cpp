#include "core/optionsmodel.h"

#include <algorithm>

namespace larnowe {

std::string_view matchingEntry(const std::vector<std::string>& entries, std::string_view typed) {
    const auto it = std::find(entries.begin(), entries.end(), typed);
    return it == entries.end() ? std::string_view{} : std::string_view{*it};
}

void OptionsModel::FormActivate(const DisplayPreferences& mainState) {
    TakeBaseline(mainState);
    // Settles the buttons whatever the check boxes' handlers did meanwhile.
    m_applyEnabled = false;
    m_okEnabled = false;
}

void OptionsModel::TakeBaseline(const DisplayPreferences& mainState) {
    // Each tick may run its click handler, which compares against the flag as
    // it was; the flag follows only afterwards.
    setCheckBox(OptionsCheckBox::CheckBox1, mainState.showToolbar);
    m_baseline.ShowToolbar = checkBox(OptionsCheckBox::CheckBox1);
    setCheckBox(OptionsCheckBox::CheckBox2, mainState.showHints);
    m_baseline.ShowHints = checkBox(OptionsCheckBox::CheckBox2);
    setCheckBox(OptionsCheckBox::CheckBox3, mainState.showStatusLine);
    m_baseline.ShowStatusLine = checkBox(OptionsCheckBox::CheckBox3);

    m_baseline.PrintFontSize = m_spinValue;
    m_baseline.PrintFontColor = m_sample.color;
    m_baseline.PrintFontName = m_sample.faceName;
    m_baseline.PrintTitleStyle = m_sample.style;
}

void OptionsModel::MarkChanged() {
    m_okEnabled = true;
    m_applyEnabled = true;
}

void OptionsModel::CheckUnchanged() {
    const bool unchanged =
        checkBox(OptionsCheckBox::CheckBox1) == m_baseline.ShowToolbar &&
        checkBox(OptionsCheckBox::CheckBox2) == m_baseline.ShowHints &&
        checkBox(OptionsCheckBox::CheckBox3) == m_baseline.ShowStatusLine &&
        m_spinValue == m_baseline.PrintFontSize && m_sample.faceName == m_baseline.PrintFontName &&
        m_sample.color == m_baseline.PrintFontColor && m_sample.style == m_baseline.PrintTitleStyle;
    if (unchanged) {
        m_okEnabled = false;
        m_applyEnabled = false;
    }
}

bool OptionsModel::baselineFlag(OptionsCheckBox box) const {
    switch (box) {
    case OptionsCheckBox::CheckBox1:
        return m_baseline.ShowToolbar;
    case OptionsCheckBox::CheckBox2:
        return m_baseline.ShowHints;
    case OptionsCheckBox::CheckBox3:
        return m_baseline.ShowStatusLine;
    }
    return false;
}

void OptionsModel::setCheckBox(OptionsCheckBox box, bool ticked) {
    if (m_checkBoxes[index(box)] == ticked)
        return;
    m_checkBoxes[index(box)] = ticked;
    CheckBoxClick(box);
}

void OptionsModel::CheckBoxClick(OptionsCheckBox box) {
    if (checkBox(box) != baselineFlag(box))
        MarkChanged();
    else
        CheckUnchanged();
}

bool OptionsModel::stepSpinEdit1(int delta) {
    const int next = m_spinValue + delta;
    if (next < kMinPrintFontSize || next > kMaxPrintFontSize)
        return false;
    m_spinValue = next;
    SpinEdit1Change();
    return true;
}

bool OptionsModel::stepSpinEdit1Up() {
    return stepSpinEdit1(1);
}

bool OptionsModel::stepSpinEdit1Down() {
    return stepSpinEdit1(-1);
}

void OptionsModel::SpinEdit1Change() {
    if (m_spinValue != m_baseline.PrintFontSize)
        MarkChanged();
    else
        CheckUnchanged();
    m_sample.size = m_spinValue;
}

void OptionsModel::ComboBox1Change(std::string_view selectedEntryText) {
    // The label's font ignores an empty face name.
    if (!selectedEntryText.empty())
        m_sample.faceName = selectedEntryText;
    if (m_sample.faceName != m_baseline.PrintFontName)
        MarkChanged();
    else
        CheckUnchanged();
}

void OptionsModel::ComboBox2Change(std::string_view selectedEntryText) {
    const auto it = std::find_if(kColorTable.begin(), kColorTable.end(),
                                 [&](const ColorEntry& e) { return e.name == selectedEntryText; });
    if (it != kColorTable.end())
        m_sample.color = it->color;
    if (m_sample.color != m_baseline.PrintFontColor)
        MarkChanged();
    else
        CheckUnchanged();
}

void OptionsModel::ComboBox3Change(std::string_view selectedEntryText) {
    const auto it =
        std::find_if(kTitleStyleTable.begin(), kTitleStyleTable.end(),
                     [&](const TitleStyleEntry& e) { return e.name == selectedEntryText; });
    if (it != kTitleStyleTable.end())
        m_sample.style = it->style;
    if (m_sample.style != m_baseline.PrintTitleStyle)
        MarkChanged();
    else
        CheckUnchanged();
}

AppliedOptions OptionsModel::ApplyOptions() const {
    AppliedOptions out;
    out.display = {checkBox(OptionsCheckBox::CheckBox1), checkBox(OptionsCheckBox::CheckBox2),
                   checkBox(OptionsCheckBox::CheckBox3)};
    // The size comes from the spin edit itself, the rest from the sample.
    out.print.PrintFontSize = m_spinValue;
    out.print.PrintFontColor = m_sample.color;
    out.print.PrintFontName = m_sample.faceName;
    out.print.PrintTitleStyle = m_sample.style;
    return out;
}

void OptionsModel::Button1Click(OptionsHost& host) {
    const AppliedOptions applied = ApplyOptions();
    host.applyToMainWindow(applied);
    if (!host.savePreferences(applied.display))
        return;
    TakeBaseline(host.mainWindowState());
}

bool OptionsModel::Button3Click(OptionsHost& host) {
    const AppliedOptions applied = ApplyOptions();
    host.applyToMainWindow(applied);
    return host.savePreferences(applied.display);
}

} // namespace larnowe
