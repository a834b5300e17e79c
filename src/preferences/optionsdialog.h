#pragma once

#include "core/optionsmodel.h"
#include "platform/messages.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace larnowe {

class DisplayToggles;
class FileSystem;
struct PrintSettings;

// The options dialog: the display preferences and the print settings. Its
// rules live in OptionsModel; this class turns widget events into model
// calls and copies the model's state back into the widgets.
class OptionsDialog final : public QDialog, private OptionsHost {
    Q_OBJECT
public:
    // Applies to the main window's display toggles and to the print settings;
    // OK and Apply write larn.ini through files, reporting to messages.
    OptionsDialog(DisplayToggles& display, PrintSettings& printSettings, FileSystem& files,
                  MessageBoxes& messages, QWidget* parent = nullptr);
    ~OptionsDialog() override;

    const OptionsModel& model() const { return m_model; }

    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* okButton() const { return m_ok; }
    QCheckBox* displayBox(DisplayOption option) const { return m_displayBoxes[byteOf(option)]; }
    QComboBox* fontList() const { return m_font; }
    QComboBox* colorList() const { return m_color; }
    QComboBox* titleStyleList() const { return m_titleStyle; }
    QSpinBox* sizeBox() const { return m_size; }
    QWidget* panel() const { return m_panel; }
    QLabel* sampleLabel() const { return m_sample; } // shows the print font

    void setVisible(bool visible) override;

    void activate();
    void apply();
    void cancel();
    void ok();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Passes every box on and hands the focus back to the dialog afterwards,
    // as a window manager would (without one nothing else does). Notes while
    // the general error box is up: its closing is no activation.
    class WatchedMessages final : public MessageBoxes {
    public:
        WatchedMessages(OptionsDialog& dialog, MessageBoxes& inner)
            : m_dialog(dialog), m_inner(inner) {}
        Button ask(Kind kind, const QString& text, Buttons buttons) override;
        void generalError(const QString& text) override;
        bool generalErrorUp() const { return m_up; }

    private:
        OptionsDialog& m_dialog;
        MessageBoxes& m_inner;
        bool m_up = false;
    };

    // Why the dialog last stopped being the active window.
    enum class Away { NotAway, ToOwnWindow, ToGeneralError, ToOtherProgram };

    void buildControls();
    void buildButtons();
    void buildDisplayBoxes();
    void buildPrintFields();
    void chainTabOrder();
    void buildLabels();
    void buildSeparators();
    void buildSample();
    void connectControls();
    void nameFieldsAfterLabels();
    void stepSize(int direction);
    void comboChanged(QComboBox* box, const QString& text);
    void refillFontList();
    void syncFromModel();
    void applySampleFont();
    void takeFocusBack();

    DisplayPreferences mainWindowState() const override;
    void applyToMainWindow(const AppliedOptions& options) override;
    bool savePreferences(const DisplayPreferences& prefs) override;

    // Named as the outside world finds them: Button1..3, CheckBox1..3,
    // ComboBox1..3, SpinEdit1, Panel1, Label7.
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_ok = nullptr;
    std::array<QCheckBox*, kDisplayOptionCount> m_displayBoxes{};
    QComboBox* m_font = nullptr;
    QComboBox* m_color = nullptr;
    QComboBox* m_titleStyle = nullptr;
    QSpinBox* m_size = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_sample = nullptr;
    DisplayToggles& m_display;
    PrintSettings& m_printSettings;
    FileSystem& m_files;
    WatchedMessages m_messages;
    OptionsModel m_model;
    Away m_away = Away::ToOwnWindow;
};

} // namespace larnowe
