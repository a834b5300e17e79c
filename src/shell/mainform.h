#pragma once

#include "core/printsettings.h"
#include "platform/platform.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;
class QStatusBar;
class QToolButton;

namespace larnowe {

class DocumentCommands;
class PrintCommands;
class StatusHints;
class TAboutBox;
class TMDIChild;
class TOptionsDialog;
class ToolTips;

// The main window: a multiple-document frame with menu bar, toolbar, pop-up
// menu and status line. It routes commands to the subsystems and keeps the
// recipe-window list.
class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(const Platform& platform, ToolTips& toolTips, QWidget* parent = nullptr);
    ~TMainForm() override;

    const Platform& platform() const { return m_platform; }
    ToolTips& toolTips() const { return m_toolTips; }
    PrintSettings& printSettings() { return m_printSettings; }
    const PrintSettings& printSettings() const { return m_printSettings; }

    // Shown modally by Help > About and File > Options; made after the main window.
    void setAboutBox(TAboutBox* box) { m_aboutBox = box; }
    void setOptionsDialog(TOptionsDialog* dialog) { m_optionsDialog = dialog; }
    TAboutBox* aboutBox() const { return m_aboutBox; }
    TOptionsDialog* optionsDialog() const { return m_optionsDialog; }
    DocumentCommands& documents() const { return *m_documents; }

    // The recipe-window list: index 0 is the most recently active window. A
    // closed window counts until it is destroyed.
    int recipeCount() const { return int(m_recipes.size()); }
    TMDIChild* recipeAt(int index) const;
    // The active recipe window, or nullptr when none is (any more).
    TMDIChild* activeRecipe() const;
    bool CreateRecipeWindow(const QString& caption);
    QMdiArea* mdiArea() const { return m_mdi; }

    // Named elements of the menus and toolbar, by objectName.
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QToolButton* button(const QString& name) const { return m_buttons.value(name); }
    QWidget* SpeedPanel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* windowMenu() const { return m_windowMenu; }

    // Display preferences: the thing and its pop-up check mark, always together.
    void setShowToolbar(bool on);
    void setShowHints(bool on);
    void setShowStatusLine(bool on);
    bool showToolbar() const;
    bool showHints() const;
    bool showStatusLine() const;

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

private:
    void FormCreate();
    void buildMenus();
    void buildToolbar();
    void buildPopup();
    QAction* makeAction(const char* name, const char* caption, const char* shortcut,
                        const char* hint, void (TMainForm::*slot)(), bool popup);
    void recipeActivated(TMDIChild* child);
    void recipeDestroyed(QObject* child);
    void updateWindowList();
    void savePreferencesFromMarks();
    void sendEditRequest(const char* slot);

    Platform m_platform;
    ToolTips& m_toolTips;
    PrintSettings m_printSettings;
    QMdiArea* m_mdi = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QToolButton*> m_buttons;
    std::vector<TMDIChild*> m_recipes;
    std::vector<TMDIChild*> m_creationOrder;
    std::unique_ptr<DocumentCommands> m_documents;
    std::unique_ptr<PrintCommands> m_printing;
    StatusHints* m_hints = nullptr;
    TAboutBox* m_aboutBox = nullptr;
    TOptionsDialog* m_optionsDialog = nullptr;
    bool m_ruleAttached = false;
};

} // namespace larnowe
