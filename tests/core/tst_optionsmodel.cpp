/*
 * Drives an OptionsModel through activations, edits and applies, and compares its state and its OK
 * and Apply flags with expected values. A fake host plays the main window: it hands out display
 * preferences, records what is applied and saved, and can fail the save or run code in the middle
 * of it. The table tests replay event lists on a freshly activated model and look at the two
 * flags; the fixture tests also look at the baseline, the sample and the host's records.
 * Activation comes before the edits, because it takes the baseline they are measured against. The
 * last tests cover the name lists and typed combo text.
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

// A system colour, not a BGR value, so it compares unequal to "Black"; the case
// BlackIsNotWindowText rests on that.
const ColorValue kWindowText = ColorValue::system(ColorValue::SystemColor::WindowText);

// Stands in for the main window: applying sets its state, as the real one does.
struct FakeHost final : OptionsHost {
    // Tests also write to this directly, to play a main window that changed while the dialog was
    // closed.
    DisplayPreferences main;
    std::vector<AppliedOptions> applied;
    // Grows on every call, even when saveResult is false, so its size counts attempts and not
    // successes.
    std::vector<DisplayPreferences> saved;
    bool saveResult = true;
    // Runs inside savePreferences after the call is recorded and before its result is returned, so
    // a test can re-enter the model halfway through an apply.
    std::function<void()> duringSave;

    DisplayPreferences mainWindowState() const override { return main; }
    // Updating main here matters for re-entry: an activation during the save that follows already
    // reads the newly applied display options.
    void applyToMainWindow(const AppliedOptions& options) override {
        applied.push_back(options);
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
    void activate() { model.activate(host.main); }
    void expectButtons(bool enabled) {
        EXPECT_EQ(model.okEnabled(), enabled);
        EXPECT_EQ(model.applyEnabled(), enabled);
    }
    // Does nothing when the size is already there or above. ASSERT_TRUE returns from this helper
    // if a step is refused, which keeps the loop from running forever at the upper limit; the
    // calling test itself goes on.
    void stepUpTo(int size) {
        while (model.size() < size)
            ASSERT_TRUE(model.stepSizeUp());
    }

    OptionsModel model;
    FakeHost host;
};

using Event = std::function<void(OptionsModel&)>;

// The events capture by copy, since they are stored in the case table and run long after these
// parameters are gone.
Event set(DisplayOption box, bool ticked) {
    return [=](OptionsModel& m) { m.setDisplayOption(box, ticked); };
}
Event font(const std::string& name) {
    return [=](OptionsModel& m) { m.setFont(name); };
}
Event color(const std::string& name) {
    return [=](OptionsModel& m) { m.setColor(name); };
}
Event style(const std::string& name) {
    return [=](OptionsModel& m) { m.setTitleStyle(name); };
}
const Event up = [](OptionsModel& m) { m.stepSizeUp(); };
const Event down = [](OptionsModel& m) { m.stepSizeDown(); };
constexpr auto CB1 = DisplayOption::Toolbar;
constexpr auto CB2 = DisplayOption::Hints;

struct SequenceCase {
    const char* name;
    std::vector<Event> events;
    bool enabled; // OK and Apply after the events
};

class ChangeTracking : public ::testing::TestWithParam<SequenceCase> {};

// Each case starts from default preferences, in which both boxes used here are ticked; that is why
// set(CB1, true) alone counts as no change and set(CB1, false) enables the buttons.
TEST_P(ChangeTracking, ButtonsFollowWhetherAnythingDiffersFromBaseline) {
    OptionsModel model;
    model.activate(DisplayPreferences{});
    for (const auto& event : GetParam().events)
        event(model);
    EXPECT_EQ(model.okEnabled(), GetParam().enabled);
    EXPECT_EQ(model.applyEnabled(), GetParam().enabled);
}

// The flags depend on the whole state and not on the last event: in SizeBackWhileFontDiffers the
// size goes 12, 13, 12, but Arial still differs, so the buttons stay enabled. Names match by exact
// case, and an unknown colour or style is ignored, so "black" changes nothing while "Black" does.
// A font name is not checked against a list here, so "ms sans serif" counts as another font; only
// the empty name is ignored.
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
    activate();
    EXPECT_TRUE(model.displayOption(DisplayOption::Toolbar));
    EXPECT_FALSE(model.displayOption(DisplayOption::Hints));
    EXPECT_TRUE(model.displayOption(DisplayOption::StatusLine));
    EXPECT_EQ(model.size(), 12);
    EXPECT_EQ(model.sample(), (SampleFont{"MS Sans Serif", kWindowText, 12, FontStyle{}}));
    const OptionsBaseline b = model.baseline();
    // The print part of the baseline comes from the designed sample, the display part from the
    // host.
    EXPECT_EQ(b, (OptionsBaseline{
                     DisplayPreferences{true, false, true}, 12, kWindowText, "MS Sans Serif", {}}));
    expectButtons(false);
}

// Order is the point here. The baseline's old toolbar flag is true when the tick is changed to
// false, so the handler sees a difference and enables the buttons; only then does the flag become
// false. The buttons therefore end enabled although tick and baseline agree.
TEST_F(OptionsDialogRules, TakeBaselineRunsClickHandlerAgainstTheFlagNotYetUpdated) {
    activate();
    // Main window changed behind the dialog: the tick differs from the old flag.
    model.takeBaseline({false, true, true});
    expectButtons(true);
    EXPECT_FALSE(model.baseline().display[DisplayOption::Toolbar]);

    // A user's untick is undone by the tick, which matches the old flag.
    activate();
    model.setDisplayOption(DisplayOption::Toolbar, false);
    expectButtons(true);
    // The same order the other way round: the box goes from unticked to ticked while the old flag
    // is still true, so the handler finds no difference and disables the buttons.
    model.takeBaseline(host.main);
    expectButtons(false);
    EXPECT_TRUE(model.displayOption(DisplayOption::Toolbar));
}

TEST_F(OptionsDialogRules, TakeBaselineLeavesPrintControlsAndSampleAlone) {
    activate();
    model.setColor("Red");
    model.stepSizeUp();
    const SampleFont before = model.sample();
    model.takeBaseline(host.main);
    EXPECT_EQ(model.sample(), before);
    EXPECT_EQ(model.size(), 13);
    // The baseline adopts the sample's current values instead of resetting them. Red sits in the
    // low byte of 0x00BBGGRR, hence 0x0000FF.
    EXPECT_EQ(model.baseline().colour, ColorValue::bgr(0x0000FF));
    EXPECT_EQ(model.baseline().size, 13);
}

// Accepting sends the complete set of options, not just the one that changed, so the untouched
// print settings must arrive with the sample's values.
TEST_F(OptionsDialogRules, OkAfterOnlyACheckBoxAppliesTheSampleNotTheComboTexts) {
    activate();
    model.setDisplayOption(DisplayOption::StatusLine, false);
    EXPECT_TRUE(model.accept(host));
    ASSERT_EQ(host.applied.size(), 1u);
    const PrintSettings& print = host.applied[0].print;
    EXPECT_EQ(print.fontName, "MS Sans Serif");
    EXPECT_EQ(print.colour, kWindowText);
    EXPECT_EQ(print.size, 12);
    EXPECT_EQ(print.titleStyle, FontStyle{});
    EXPECT_EQ(host.applied[0].display, (DisplayPreferences{true, true, false}));
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0], (DisplayPreferences{true, true, false}));
}

TEST_F(OptionsDialogRules, ApplyOptionsTakesSizeFromSpinAndTheRestFromSample) {
    activate();
    stepUpTo(20);
    model.setFont("Times New Roman");
    model.setColor("Navy");
    model.setTitleStyle("Underline");
    // Reads the result without a host, so nothing is applied or saved. The size went from 12 to 20
    // in eight steps, and spin value and sample have to move together.
    const AppliedOptions out = model.options();
    EXPECT_EQ(out.print.size, 20);
    EXPECT_EQ(model.sample().size, 20);
    EXPECT_EQ(out.print.fontName, "Times New Roman");
    EXPECT_EQ(out.print.colour.blue(), 128); // 0x00BBGGRR: navy is blue
    EXPECT_EQ(out.print.colour.red(), 0);
    EXPECT_EQ(out.print.titleStyle, (FontStyle{.underline = true}));
}

TEST_F(OptionsDialogRules, ColourNamesSelectBgrValues) {
    activate();
    model.setColor("Red");
    EXPECT_EQ(model.sample().color.red(), 255);
    EXPECT_EQ(model.sample().color.blue(), 0);
    EXPECT_FALSE(model.sample().color.isSystem());
    model.setColor("Teal");
    // Blue 0x80, green 0x80, red 0x00.
    EXPECT_EQ(model.sample().color, ColorValue::bgr(0x808000));
    model.setColor("Mauve"); // no match keeps the colour
    EXPECT_EQ(model.sample().color, ColorValue::bgr(0x808000));
}

// Choosing a style sets the whole FontStyle, so Italic after Bold leaves bold off.
TEST_F(OptionsDialogRules, StylesReplaceRatherThanCombine) {
    activate();
    model.setTitleStyle("Bold");
    model.setTitleStyle("Italic");
    EXPECT_EQ(model.sample().style, (FontStyle{.italic = true}));
    model.setTitleStyle("Normal");
    EXPECT_EQ(model.sample().style, FontStyle{});
}

// Sizes run from 8 to 36. A refused step returns false and must leave the size, the sample and the
// buttons as they were.
TEST_F(OptionsDialogRules, StepBeyondALimitChangesNothingAndRunsNoHandler) {
    activate();
    stepUpTo(36);
    // After Apply the buttons stay enabled although nothing differs, so a
    // handler run would show by disabling them.
    model.apply(host);
    expectButtons(true);
    EXPECT_FALSE(model.stepSizeUp());
    EXPECT_EQ(model.size(), 36);
    expectButtons(true);

    while (model.size() > 8)
        ASSERT_TRUE(model.stepSizeDown());
    // Stepping down changed the buttons through the handler, so apply is called again to restore
    // the state in which a stray handler run would be visible.
    model.apply(host);
    EXPECT_FALSE(model.stepSizeDown());
    EXPECT_EQ(model.size(), 8);
    EXPECT_EQ(model.sample().size, 8);
    expectButtons(true);
}

TEST_F(OptionsDialogRules, ApplyKeepsButtonsEnabledAndRetakesBaseline) {
    activate();
    model.stepSizeUp();
    model.setDisplayOption(DisplayOption::Toolbar, false);
    model.apply(host);
    expectButtons(true);
    EXPECT_FALSE(host.main[DisplayOption::Toolbar]);
    EXPECT_EQ(model.baseline().size, 13);
    EXPECT_FALSE(model.baseline().display[DisplayOption::Toolbar]);

    model.apply(host); // again: same values, written again
    ASSERT_EQ(host.applied.size(), 2u);
    EXPECT_EQ(host.applied[1], host.applied[0]);
    EXPECT_EQ(host.saved.size(), 2u);

    // Measured against the new baseline now.
    model.stepSizeDown();
    // The size is 12 against a baseline of 13; the step back up to 13 removes the difference and
    // disables the buttons.
    expectButtons(true);
    model.stepSizeUp();
    expectButtons(false);
}

TEST_F(OptionsDialogRules, FailedWriteKeepsWhatWasAppliedButNotTheBaselineAndOkStaysOpen) {
    activate();
    model.setFont("Arial");
    host.saveResult = false;
    model.apply(host);
    ASSERT_EQ(host.applied.size(), 1u);
    EXPECT_EQ(host.applied[0].print.fontName, "Arial");
    // Since the baseline is not retaken when the save fails, Arial still counts as a change and
    // the user can try again.
    EXPECT_EQ(model.baseline().fontName, "MS Sans Serif");
    expectButtons(true);

    EXPECT_FALSE(model.accept(host));
    expectButtons(true);
    host.saveResult = true;
    EXPECT_TRUE(model.accept(host));
}

TEST_F(OptionsDialogRules, AbortRetryBoxReactivatesDialogSoApplyEndsDisabled) {
    activate();
    model.setDisplayOption(DisplayOption::Hints, false);
    // The activation runs after the options reached host.main and before apply finishes. It takes
    // a baseline that already has Hints off, so nothing differs and the buttons stay disabled,
    // unlike after a plain apply.
    host.duringSave = [this] { activate(); };
    model.apply(host);
    expectButtons(false);
    EXPECT_FALSE(model.baseline().display[DisplayOption::Hints]);
}

// Activation rereads the display options from the main window but keeps the print choices of the
// cancelled session. Those kept choices become the baseline, so Green, Bold and 13 no longer count
// as changes.
TEST_F(OptionsDialogRules, CancelKeepsWorkingStateForNextActivation) {
    activate();
    model.setColor("Green");
    model.setTitleStyle("Bold");
    model.stepSizeUp();
    model.setDisplayOption(DisplayOption::Toolbar, false);
    // Cancel: no call, nothing applied.
    activate();
    EXPECT_TRUE(host.applied.empty());
    EXPECT_TRUE(model.displayOption(DisplayOption::Toolbar)); // from the main window
    EXPECT_EQ(model.size(), 13);
    EXPECT_EQ(model.sample().color, ColorValue::bgr(0x008000));
    EXPECT_EQ(model.sample().style, (FontStyle{.bold = true}));
    expectButtons(false);

    // A later change enables OK, which applies the kept choices.
    model.setDisplayOption(DisplayOption::StatusLine, false);
    ASSERT_TRUE(model.accept(host));
    ASSERT_EQ(host.applied.size(), 1u);
    EXPECT_EQ(host.applied[0].print.colour, ColorValue::bgr(0x008000));
    EXPECT_EQ(host.applied[0].print.size, 13);
}

TEST_F(OptionsDialogRules, ActivationShowsToolbarToggledWhileClosed) {
    activate();
    host.main[DisplayOption::Toolbar] = false; // pop-up "Toolbar" while the dialog is hidden
    activate();
    EXPECT_FALSE(model.displayOption(DisplayOption::Toolbar));
    // The baseline follows the main window too, so ticking the box again counts as a change.
    EXPECT_FALSE(model.baseline().display[DisplayOption::Toolbar]);
    expectButtons(false);
    model.setDisplayOption(DisplayOption::Toolbar, true);
    expectButtons(true);
}

TEST(OptionsTables, ListsAreSortedAsTheComboBoxesShowThem) {
    EXPECT_TRUE(std::is_sorted(kColorTable.begin(), kColorTable.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    EXPECT_TRUE(std::is_sorted(kTitleStyleList.begin(), kTitleStyleList.end()));
    // Checked one way only: a list name without a table entry passes.
    for (const auto& entry : kTitleStyleTable)
        EXPECT_NE(std::find(kTitleStyleList.begin(), kTitleStyleList.end(), entry.name),
                  kTitleStyleList.end())
            << entry.name;
}

// An empty result means no match, so empty text and an empty list give the same answer as an
// unknown name.
TEST(TypedComboText, CountsOnlyAsAnExactEntry) {
    const std::vector<std::string> fonts{"Arial", "Courier New", "Times New Roman"};
    EXPECT_EQ(matchingEntry(fonts, "Courier New"), "Courier New");
    EXPECT_EQ(matchingEntry(fonts, "courier new"), "");
    EXPECT_EQ(matchingEntry(fonts, "Courier"), "");
    EXPECT_EQ(matchingEntry(fonts, ""), "");
    EXPECT_EQ(matchingEntry({}, "Arial"), "");
}

} // namespace
