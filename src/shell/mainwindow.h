#pragma once

#include "core/printsettings.h"
#include "platform/platform.h"
#include "preferences/displaytoggles.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QStatusBar;
class QToolButton;

namespace larnowe {

class DocumentCommands;
class PrintCommands;
class RecipeWindowList;
class RecoveryJournal;
class StatusHints;
class AboutBox;
class OptionsDialog;
class ToolTips;

// The main window: a multiple-document frame with menu bar, toolbar, pop-up
// menu and status line. It routes commands to the subsystems; the recipe
// windows are kept by its RecipeWindowList.
class MainWindow final : public QMainWindow, public DisplayToggles {
    Q_OBJECT
public:
    MainWindow(const Platform& platform, ToolTips& toolTips, QWidget* parent = nullptr);
    ~MainWindow() override;

    PrintSettings& printSettings() { return m_printSettings; }
    RecipeWindowList& recipes() const { return *m_recipes; }
    QMdiArea* mdiArea() const { return m_mdi; }
    // Null when the platform keeps no journal.
    RecoveryJournal* recoveryJournal() const { return m_journal; }

    // Shown modally by Help > About and File > Options; made after the main window.
    void setAboutBox(AboutBox* box) { m_aboutBox = box; }
    void setOptionsDialog(OptionsDialog* dialog) { m_optionsDialog = dialog; }

    // Named elements of the menus and toolbar, by objectName; a name that is
    // none of theirs is a fault. Asking for an item of the pop-up menu makes
    // the menu if it is not made yet.
    QAction* action(const QString& name);
    QToolButton* button(const QString& name) const;
    QWidget* toolbarPanel() const { return m_toolbarPanel; }
    QStatusBar* statusLine() const { return m_statusLine; }
    QMenu* popupMenu(); // PopupMenu1
    QMenu* windowMenu() const { return m_windowMenu; }

    void setShown(DisplayOption option, bool on) override;
    bool shown(DisplayOption option) const override;

    void updateCommandStates();
    void showStatusHint(const QString& hint);

public slots:
    void newRecipe();
    void openRecipe();
    void closeRecipe();
    void saveRecipe();
    void saveRecipeAs();
    void print();
    void printerSetup();
    void showOptions();
    void exitProgram();
    void showAbout();
    void cascadeWindows();
    void tileWindows();
    void minimizeAllWindows();
    void arrangeIcons();
    void undo();
    void cut();
    void copy();
    void paste();
    // The pop-up's display toggles: toolbar, hints, status line.
    void toggle(DisplayOption option);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class EditRequest { Undo, Cut, Copy, Paste };

    void build();
    void buildMenus();
    void addMenuRows(bool popup);
    void buildToolbar();
    void buildToggles();
    QAction* makeAction(const char* name, const char* caption, const char* shortcut,
                        const char* hint, void (MainWindow::*slot)(), bool popup);
    void rebuildWindowList();
    void savePreferencesFromMarks();
    void sendEditRequest(EditRequest request);

    Platform m_platform;
    QWidget* m_toolbarPanel = nullptr;  // SpeedPanel
    QStatusBar* m_statusLine = nullptr; // StatusBar
    ToolTips& m_toolTips;
    PrintSettings m_printSettings;
    QMdiArea* m_mdi = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_popup = nullptr;
    QList<QAction*> m_toggles; // in file order of the display preferences
    QHash<QString, QAction*> m_actions;
    QHash<QString, QToolButton*> m_buttons;
    RecipeWindowList* m_recipes = nullptr;
    std::unique_ptr<DocumentCommands> m_documents;
    std::unique_ptr<PrintCommands> m_printing;
    RecoveryJournal* m_journal = nullptr;
    StatusHints* m_hints = nullptr;
    AboutBox* m_aboutBox = nullptr;
    OptionsDialog* m_optionsDialog = nullptr;
    bool m_ruleAttached = false;
};

} // namespace larnowe
