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
class TAboutBox;
class TOptionsDialog;
class ToolTips;

// The main window: a multiple-document frame with menu bar, toolbar, pop-up
// menu and status line. It routes commands to the subsystems; the recipe
// windows are kept by its RecipeWindowList.
class TMainForm final : public QMainWindow, public DisplayToggles {
    Q_OBJECT
public:
    TMainForm(const Platform& platform, ToolTips& toolTips, QWidget* parent = nullptr);
    ~TMainForm() override;

    PrintSettings& printSettings() { return m_printSettings; }
    RecipeWindowList& recipes() const { return *m_recipes; }
    QMdiArea* mdiArea() const { return m_mdi; }
    // Null when the platform keeps no journal.
    RecoveryJournal* recoveryJournal() const { return m_journal; }

    // Shown modally by Help > About and File > Options; made after the main window.
    void setAboutBox(TAboutBox* box) { m_aboutBox = box; }
    void setOptionsDialog(TOptionsDialog* dialog) { m_optionsDialog = dialog; }

    // Named elements of the menus and toolbar, by objectName. Asking for an
    // item of the pop-up menu makes the menu if it is not made yet.
    QAction* action(const QString& name);
    QToolButton* button(const QString& name) const { return m_buttons.value(name); }
    QWidget* SpeedPanel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenu* popupMenu(); // PopupMenu1
    QMenu* windowMenu() const { return m_windowMenu; }

    void setShowToolbar(bool on) override;
    void setShowHints(bool on) override;
    void setShowStatusLine(bool on) override;
    bool showToolbar() const override;
    bool showHints() const override;
    bool showStatusLine() const override;

    void UpdateMenuItems();
    void ShowStatusHint(const QString& hint);

public slots:
    void FileNewItemClick();
    void FileOpenItemClick();
    void FileCloseItemClick();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void Print1Click();
    void PrinterSetup1Click();
    void Option1Click();
    void FileExitItemClick();
    void HelpAboutItemClick();
    void WindowCascadeItemClick();
    void WindowTileItemClick();
    void WindowMinimizeItemClick();
    void WindowArrangeItemClick();
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void toolbarClick();
    void Hints1Click();
    void StatusBar1Click();

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class EditRequest { Undo, Cut, Copy, Paste };

    void FormCreate();
    void buildMenus();
    void addMenuRows(bool popup);
    void buildToolbar();
    void buildToggles();
    QAction* makeAction(const char* name, const char* caption, const char* shortcut,
                        const char* hint, void (TMainForm::*slot)(), bool popup);
    void rebuildWindowList();
    void savePreferencesFromMarks();
    void sendEditRequest(EditRequest request);

    Platform m_platform;
    ToolTips& m_toolTips;
    PrintSettings m_printSettings;
    QMdiArea* m_mdi = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_popup = nullptr;
    QList<QAction*> m_toggles;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QToolButton*> m_buttons;
    RecipeWindowList* m_recipes = nullptr;
    std::unique_ptr<DocumentCommands> m_documents;
    std::unique_ptr<PrintCommands> m_printing;
    RecoveryJournal* m_journal = nullptr;
    StatusHints* m_hints = nullptr;
    TAboutBox* m_aboutBox = nullptr;
    TOptionsDialog* m_optionsDialog = nullptr;
    bool m_ruleAttached = false;
};

} // namespace larnowe
