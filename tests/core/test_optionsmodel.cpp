/*
 * Drives the options dialog's model without any widgets, with a fake host in the place of the main
 * window. A test activates the model with the host's display state, changes boxes, combo texts or
 * the size, and then reads the OK and Apply states, the sample and the baseline. Applying passes
 * through the host, which records the options and the save requests, so the tests can also check
 * what a failed or interrupted save leaves behind. Several tests rely on when the buttons are
 * recomputed, not just on whether values differ.
 */
#include "casenames.h"
#include "core/optionsmodel.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace larnowe;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

const ColorValue kWindowText = ColorValue::system(ColorValue::SystemColor::WindowText);

// Stands in for the main window: applying sets its state, as the real one does.
struct FakeHost final : OptionsHost {
    DisplayPreferences main;
    std::vector<AppliedOptions> applied;
    std::vector<DisplayPreferences> saved;
    bool saveResult = true;
    // Runs inside savePreferences(), after the options were applied and before the result is
    // returned, so a test can act in the middle of a save.
    std::function<void()> duringSave;

    DisplayPreferences mainWindowState() const override { return main; }
    void applyToMainWindow(const AppliedOptions& options) override {
        applied.push_back(options);
        // A later activate() reads this state, so it sees what was applied even when the save
        // failed.
        main = options.display;
    }
    bool savePreferences(const DisplayPreferences& prefs) override {
        saved.push_back(prefs);
        if (duringSave)
            duringSave();
        return saveResult;
    }
};

class OptionsDialogRules : public ::testing::Test {
protected:
    void activate() { model.FormActivate(host.main); }
    void expectButtons(bool enabled) {
        EXPECT_EQ(model.okEnabled(), enabled);
        EXPECT_EQ(model.applyEnabled(), enabled);
    }
    void stepUpTo(int size) {
        // A step that fails ends this helper through the assertion, which keeps the loop from
        // running forever at the upper limit.
        while (model.spinEdit1Value() < size)
            ASSERT_TRUE(model.stepSpinEdit1Up());
    }

    OptionsModel model;
    FakeHost host;
};

using Event = std::function<void(OptionsModel&)>;

// These builders capture their arguments by value, because the events are stored in the case table
// and run long after the builder has returned.
Event set(OptionsCheckBox box, bool ticked) {
    return [=](OptionsModel& m) { m.setCheckBox(box, ticked); };
}
Event font(std::string name) {
    return [=](OptionsModel& m) { m.ComboBox1Change(name); };
}
Event color(std::string name) {
    return [=](OptionsModel& m) { m.ComboBox2Change(name); };
}
Event style(std::string name) {
    return [=](OptionsModel& m) { m.ComboBox3Change(name); };
}
const Event up = [](OptionsModel& m) { m.stepSpinEdit1Up(); };
const Event down = [](OptionsModel& m) { m.stepSpinEdit1Down(); };
constexpr auto CB1 = OptionsCheckBox::CheckBox1;
constexpr auto CB2 = OptionsCheckBox::CheckBox2;

struct SequenceCase {
    const char* name;
    std::vector<Event> events;
    bool enabled; // OK and Apply after the events
};

class ChangeTracking : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ChangeTracking, ButtonsFollowWhetherAnythingDiffersFromBaseline) {
    OptionsModel model;
    // Each case starts from a fresh model and default preferences, whose boxes are ticked:
    // unticking the first one enables the buttons and ticking it again disables them.
    model.FormActivate(DisplayPreferences{});
    for (const auto& event : GetParam().events)
        event(model);
    EXPECT_EQ(model.okEnabled(), GetParam().enabled);
    EXPECT_EQ(model.applyEnabled(), GetParam().enabled);
}

// The cases pair a change with its undoing, and mix in a second difference to show that undoing
// one change is not enough. Names are compared with case: a font name in other case counts as a
// new font, while a colour or style name in other case matches no entry and changes nothing. Black
// differs from the baseline even if the system's window text happens to be black, because a system
// colour is a value of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeTracking,
    ::testing::Values(
        SequenceCase{"NothingDone", {}, false}, SequenceCase{"Untick", {set(CB1, false)}, true},
        SequenceCase{"UntickTick", {set(CB1, false), set(CB1, true)}, false},
        SequenceCase{
            "TickWhileOtherBoxDiffers", {set(CB1, false), set(CB2, false), set(CB1, true)}, true},
        SequenceCase{"SettingSameStateRunsNoHandler", {set(CB1, true)}, false},
        SequenceCase{"OtherFont", {font("Arial")}, true},
        SequenceCase{"OtherFontThenActivationFont", {font("Arial"), font("MS Sans Serif")}, false},
        SequenceCase{"FontCaseMatters", {font("ms sans serif")}, true},
        SequenceCase{"EmptyFontKeepsFace", {font("")}, false},
        SequenceCase{"EmptyFontKeepsChangedFace", {font("Arial"), font("")}, true},
        SequenceCase{"BlackIsNotWindowText", {color("Black")}, true},
        SequenceCase{"UnknownColour", {color("black")}, false},
        SequenceCase{
            "ColourSurvivesCheckBoxUndo", {color("Red"), set(CB1, false), set(CB1, true)}, true},
        SequenceCase{"NormalIsNoStyle", {style("Normal")}, false},
        SequenceCase{"Bold", {style("Bold")}, true},
        SequenceCase{"BoldThenNormal", {style("Bold"), style("Normal")}, false},
        SequenceCase{"UnknownStyle", {style("bold")}, false}, SequenceCase{"SizeUp", {up}, true},
        SequenceCase{"SizeUpDown", {up, down}, false},
        SequenceCase{"SizeBackWhileFontDiffers", {up, font("Arial"), down}, true},
        SequenceCase{"AllUndoneInAnyOrder",
                     {up, font("Arial"), style("Underline"), set(CB2, false), down,
                      font("MS Sans Serif"), set(CB2, true), style("Normal")},
                     false}),
    caseName);

TEST_F(OptionsDialogRules, FirstActivationShowsMainWindowAndDesignedSample) {
    host.main = {true, false, true}; // larn.ini "101"
    // The boxes come from the host here, while the size, font, colour and style are those the
    // model starts with.
    activate();
    EXPECT_TRUE(model.checkBox(OptionsCheckBox::CheckBox1));
    EXPECT_FALSE(model.checkBox(OptionsCheckBox::CheckBox2));
    EXPECT_TRUE(model.checkBox(OptionsCheckBox::CheckBox3));
    EXPECT_EQ(model.spinEdit1Value(), 12);
    EXPECT_EQ(model.sample(), (SampleFont{"MS Sans Serif", kWindowText, 12, FontStyle{}}));
    const OptionsBaseline b = model.baseline();
    EXPECT_EQ(b, (OptionsBaseline{true, false, true, 12, kWindowText, "MS Sans Serif", {}}));
    expectButtons(false);
}

TEST_F(OptionsDialogRules, TakeBaselineRunsClickHandlerAgainstTheFlagNotYetUpdated) {
    activate();
    // Main window changed behind the dialog: the tick differs from the old flag.
    model.TakeBaseline({false, true, true});
    // The box goes from ticked to unticked while the stored flag still says true, so the click
    // handler sees a difference and enables the buttons. The flag becomes false afterwards, and
    // nothing recomputes the buttons, which stay enabled although box and baseline now agree.
    expectButtons(true);
    EXPECT_FALSE(model.baseline().ShowToolbar);

    // A user's untick is undone by the tick, which matches the old flag.
    activate();
    model.setCheckBox(OptionsCheckBox::CheckBox1, false);
    expectButtons(true);
    // Here the box goes back to ticked and the stored flag is already true, so the same handler
    // finds no difference and disables the buttons.
    model.TakeBaseline(host.main);
    expectButtons(false);
    EXPECT_TRUE(model.checkBox(OptionsCheckBox::CheckBox1));
}

TEST_F(OptionsDialogRules, TakeBaselineLeavesPrintControlsAndSampleAlone) {
    activate();
    model.ComboBox2Change("Red");
    model.stepSpinEdit1Up();
    const SampleFont before = model.sample();
    // The print choices are copied into the baseline, not reset from it: the size of 13 and the
    // red stay in the controls and become the values that later changes are measured against.
    model.TakeBaseline(host.main);
    EXPECT_EQ(model.sample(), before);
    EXPECT_EQ(model.spinEdit1Value(), 13);
    // Red is the lowest byte of the value, so pure red is 0x0000FF.
    EXPECT_EQ(model.baseline().PrintFontColor, ColorValue::rgb(0x0000FF));
    EXPECT_EQ(model.baseline().PrintFontSize, 13);
}

TEST_F(OptionsDialogRules, OkAfterOnlyACheckBoxAppliesTheSampleNotTheComboTexts) {
    activate();
    model.setCheckBox(OptionsCheckBox::CheckBox3, false);
    // The changed box alone enables OK, yet a full set of print settings is applied with it, taken
    // from the sample and the size control.
    EXPECT_TRUE(model.Button3Click(host));
    ASSERT_EQ(host.applied.size(), 1u);
    const PrintSettings& print = host.applied[0].print;
    EXPECT_EQ(print.PrintFontName, "MS Sans Serif");
    EXPECT_EQ(print.PrintFontColor, kWindowText);
    EXPECT_EQ(print.PrintFontSize, 12);
    EXPECT_EQ(print.PrintTitleStyle, FontStyle{});
    EXPECT_EQ(host.applied[0].display, (DisplayPreferences{true, true, false}));
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0], (DisplayPreferences{true, true, false}));
}

TEST_F(OptionsDialogRules, ApplyOptionsTakesSizeFromSpinAndTheRestFromSample) {
    activate();
    // Eight steps up from the initial 12. The sample follows them, as the check of its size below
    // shows.
    stepUpTo(20);
    model.ComboBox1Change("Times New Roman");
    model.ComboBox2Change("Navy");
    model.ComboBox3Change("Underline");
    const AppliedOptions out = model.ApplyOptions();
    EXPECT_EQ(out.print.PrintFontSize, 20);
    EXPECT_EQ(model.sample().size, 20);
    EXPECT_EQ(out.print.PrintFontName, "Times New Roman");
    EXPECT_EQ(out.print.PrintFontColor.blue(), 128); // 0x00BBGGRR: navy is blue
    EXPECT_EQ(out.print.PrintFontColor.red(), 0);
    // The style chosen for the title is also the one the sample shows; the designated initializer
    // leaves the other style flags at their defaults.
    EXPECT_EQ(out.print.PrintTitleStyle, (FontStyle{.underline = true}));
}

TEST_F(OptionsDialogRules, ColourNamesSelectBgrValues) {
    activate();
    model.ComboBox2Change("Red");
    EXPECT_EQ(model.sample().color.red(), 255);
    EXPECT_EQ(model.sample().color.blue(), 0);
    EXPECT_FALSE(model.sample().color.isSystem());
    model.ComboBox2Change("Teal");
    // Teal has blue and green at 0x80 and red at zero, which in this byte order reads 0x808000.
    EXPECT_EQ(model.sample().color, ColorValue::rgb(0x808000));
    model.ComboBox2Change("Mauve"); // no match keeps the colour
    EXPECT_EQ(model.sample().color, ColorValue::rgb(0x808000));
}

TEST_F(OptionsDialogRules, StylesReplaceRatherThanCombine) {
    activate();
    model.ComboBox3Change("Bold");
    // Choosing italic drops the bold set just before, so a style of two flags cannot be reached by
    // choosing one after the other.
    model.ComboBox3Change("Italic");
    EXPECT_EQ(model.sample().style, (FontStyle{.italic = true}));
    model.ComboBox3Change("Normal");
    EXPECT_EQ(model.sample().style, FontStyle{});
}

TEST_F(OptionsDialogRules, StepBeyondALimitChangesNothingAndRunsNoHandler) {
    activate();
    // The upper limit is 36 and the lower one 8; both are reached by single steps from 12.
    stepUpTo(36);
    // After Apply the buttons stay enabled although nothing differs, so a
    // handler run would show by disabling them.
    model.Button1Click(host);
    expectButtons(true);
    // A refused step returns false. Had it run the change handler, size 36 would have matched the
    // new baseline and the buttons would be disabled.
    EXPECT_FALSE(model.stepSpinEdit1Up());
    EXPECT_EQ(model.spinEdit1Value(), 36);
    expectButtons(true);

    while (model.spinEdit1Value() > 8)
        ASSERT_TRUE(model.stepSpinEdit1Down());
    // Applying again makes 8 the baseline size. Without this the size would still differ from 36,
    // the buttons would be enabled anyway, and a handler run at the lower limit would go
    // unnoticed.
    model.Button1Click(host);
    EXPECT_FALSE(model.stepSpinEdit1Down());
    EXPECT_EQ(model.spinEdit1Value(), 8);
    EXPECT_EQ(model.sample().size, 8);
    expectButtons(true);
}

TEST_F(OptionsDialogRules, ApplyKeepsButtonsEnabledAndRetakesBaseline) {
    activate();
    model.stepSpinEdit1Up();
    model.setCheckBox(OptionsCheckBox::CheckBox1, false);
    model.Button1Click(host);
    // The baseline is retaken, so nothing differs any more, but Apply does not recompute the
    // buttons.
    expectButtons(true);
    EXPECT_FALSE(host.main.showToolbar);
    EXPECT_EQ(model.baseline().PrintFontSize, 13);
    EXPECT_FALSE(model.baseline().ShowToolbar);

    model.Button1Click(host); // again: same values, written again
    ASSERT_EQ(host.applied.size(), 2u);
    EXPECT_EQ(host.applied[1], host.applied[0]);
    EXPECT_EQ(host.saved.size(), 2u);

    // Measured against the new baseline now.
    model.stepSpinEdit1Down();
    // Size 12 now counts as a change, since the baseline moved to 13. The step back up runs the
    // handler with nothing different, and that disables the buttons Apply had left enabled.
    expectButtons(true);
    model.stepSpinEdit1Up();
    expectButtons(false);
}

TEST_F(OptionsDialogRules, FailedWriteKeepsWhatWasAppliedButNotTheBaselineAndOkStaysOpen) {
    activate();
    model.ComboBox1Change("Arial");
    host.saveResult = false;
    // The options reach the host before the save is tried, so the failure cannot take them back.
    // The baseline keeps the old font, and the choice still counts as unsaved.
    model.Button1Click(host);
    ASSERT_EQ(host.applied.size(), 1u);
    EXPECT_EQ(host.applied[0].print.PrintFontName, "Arial");
    EXPECT_EQ(model.baseline().PrintFontName, "MS Sans Serif");
    expectButtons(true);

    // The result tells whether the dialog may close: false while the save fails, true once the
    // same choices have been written.
    EXPECT_FALSE(model.Button3Click(host));
    expectButtons(true);
    host.saveResult = true;
    EXPECT_TRUE(model.Button3Click(host));
}

TEST_F(OptionsDialogRules, AbortRetryBoxReactivatesDialogSoApplyEndsDisabled) {
    activate();
    model.setCheckBox(OptionsCheckBox::CheckBox2, false);
    // Activation in the middle of the save reads the host's state after it was changed, so it
    // takes the unticked box into the baseline and disables the buttons. Apply must leave them as
    // they are when the save returns, although it otherwise ends with them enabled.
    host.duringSave = [this] { activate(); };
    model.Button1Click(host);
    expectButtons(false);
    EXPECT_FALSE(model.baseline().ShowHints);
}

TEST_F(OptionsDialogRules, CancelKeepsWorkingStateForNextActivation) {
    activate();
    model.ComboBox2Change("Green");
    model.ComboBox3Change("Bold");
    model.stepSpinEdit1Up();
    model.setCheckBox(OptionsCheckBox::CheckBox1, false);
    // Cancel: no call, nothing applied.
    activate();
    EXPECT_TRUE(host.applied.empty());
    EXPECT_TRUE(model.checkBox(OptionsCheckBox::CheckBox1)); // from the main window
    // Activation resets the boxes but keeps the size, colour and style from the cancelled visit.
    // It also takes them into the baseline, which is why the buttons are disabled although these
    // values were never applied.
    EXPECT_EQ(model.spinEdit1Value(), 13);
    EXPECT_EQ(model.sample().color, ColorValue::rgb(0x008000));
    EXPECT_EQ(model.sample().style, (FontStyle{.bold = true}));
    expectButtons(false);

    // A later change enables OK, which applies the kept choices.
    model.setCheckBox(OptionsCheckBox::CheckBox3, false);
    ASSERT_TRUE(model.Button3Click(host));
    ASSERT_EQ(host.applied.size(), 1u);
    // The kept colour and size go out along with the changed box, as applying hands over all print
    // settings and not just the ones that differ.
    EXPECT_EQ(host.applied[0].print.PrintFontColor, ColorValue::rgb(0x008000));
    EXPECT_EQ(host.applied[0].print.PrintFontSize, 13);
}

TEST_F(OptionsDialogRules, ActivationShowsToolbarToggledWhileClosed) {
    activate();
    host.main.showToolbar = false; // pop-up "Toolbar" while the dialog is hidden
    activate();
    EXPECT_FALSE(model.checkBox(OptionsCheckBox::CheckBox1));
    EXPECT_FALSE(model.baseline().ShowToolbar);
    expectButtons(false);
    // The baseline followed the main window to false, so ticking the box is now the change and
    // leaving it unticked is not.
    model.setCheckBox(OptionsCheckBox::CheckBox1, true);
    expectButtons(true);
}

TEST(OptionsTables, ListsAreSortedAsTheComboBoxesShowThem) {
    // The order is that of plain string comparison, in which capitals sort before small letters; a
    // new entry has to be placed by that rule.
    EXPECT_TRUE(std::is_sorted(kColorTable.begin(), kColorTable.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    EXPECT_TRUE(std::is_sorted(kTitleStyleList.begin(), kTitleStyleList.end()));
    // Checked in one direction: a style in the table must be in the list, but the list may hold
    // names the table lacks.
    for (const auto& entry : kTitleStyleTable)
        EXPECT_NE(std::find(kTitleStyleList.begin(), kTitleStyleList.end(), entry.name),
                  kTitleStyleList.end())
            << entry.name;
}

TEST(TypedComboText, CountsOnlyAsAnExactEntry) {
    const std::vector<std::string> fonts{"Arial", "Courier New", "Times New Roman"};
    // The whole text has to match with its case. Neither a different case nor the beginning of an
    // entry counts, so a half-typed name selects nothing.
    EXPECT_EQ(matchingEntry(fonts, "Courier New"), "Courier New");
    EXPECT_EQ(matchingEntry(fonts, "courier new"), "");
    EXPECT_EQ(matchingEntry(fonts, "Courier"), "");
    EXPECT_EQ(matchingEntry(fonts, ""), "");
    EXPECT_EQ(matchingEntry({}, "Arial"), "");
}

} // namespace
