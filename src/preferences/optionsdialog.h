#pragma once

#include "core/optionsmodel.h"
#include "platform/messages.h"

#include <QDialog>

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
class TOptionsDialog final : public QDialog, private OptionsHost {
    Q_OBJECT
public:
    // Applies to the main window's display toggles and to the print settings;
    // OK and Apply write larn.ini through files, reporting to messages.
    TOptionsDialog(DisplayToggles& display, PrintSettings& printSettings, FileSystem& files,
                   MessageBoxes& messages, QWidget* parent = nullptr);
    ~TOptionsDialog() override;

    const OptionsModel& model() const { return m_model; }

    QPushButton* Button1 = nullptr; // Apply
    QPushButton* Button2 = nullptr; // Cancel
    QPushButton* Button3 = nullptr; // OK
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label7 = nullptr; // the sample

    void setVisible(bool visible) override;

    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();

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
        WatchedMessages(TOptionsDialog& dialog, MessageBoxes& inner)
            : m_dialog(dialog), m_inner(inner) {}
        Button ask(Kind kind, const QString& text, Buttons buttons) override;
        void generalError(const QString& text) override;
        bool generalErrorUp() const { return m_up; }

    private:
        TOptionsDialog& m_dialog;
        MessageBoxes& m_inner;
        bool m_up = false;
    };

    // Why the dialog last stopped being the active window.
    enum class Away { NotAway, ToOwnWindow, ToGeneralError, ToOtherProgram };

    void buildControls();
    void stepSpinEdit1(int direction);
    void comboChanged(QComboBox* box, const QString& text);
    void refillFontList();
    void syncFromModel();
    void applySampleFont();
    void takeFocusBack();

    DisplayPreferences mainWindowState() const override;
    void applyToMainWindow(const AppliedOptions& options) override;
    bool savePreferences(const DisplayPreferences& prefs) override;

    DisplayToggles& m_display;
    PrintSettings& m_printSettings;
    FileSystem& m_files;
    WatchedMessages m_messages;
    OptionsModel m_model;
    Away m_away = Away::ToOwnWindow;
};

} // namespace larnowe
