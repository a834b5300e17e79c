/*
 * Builds an MDI main window and routes its commands. Every command is a QAction stored by object
 * name in m_actions, every toolbar button is stored in m_buttons, and UpdateMenuItems finds both
 * by those names to switch them as recipe windows come and go. Two lists track the windows:
 * m_recipes, most recently active first, decides which one a command acts on, and m_creationOrder
 * gives the Window menu its stable numbering. The menus must be built before the pop-up's toggles,
 * and FormCreate attaches the rule only once all of them exist.
 */
#include "shell/mainform.h"

#include "about/aboutbox.h"
#include "core/commandstate.h"
#include "core/recipewindows.h"
#include "documents/childwin.h"
#include "documents/documentcommands.h"
#include "platform/apptitle.h"
#include "platform/messages.h"
#include "platform/tooltips.h"
#include "preferences/optionsdialog.h"
#include "preferences/preferencesfile.h"
#include "printing/printcommands.h"
#include "shell/icons.h"
#include "shell/shortcutprecedence.h"
#include "shell/statushints.h"
#include "shell/windowcommands.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace larnowe {

namespace {

const QString kTitle = QStringLiteral("Larnowe  Ver 0.1b");

// One toolbar button. The name is also its key in m_buttons, so renaming it detaches the button
// from the command-state rule; left is its x position in SpeedPanel, in pixels.
struct ToolButtonRow {
    const char* name;
    int left;
    const char* tip;
    const char* status;
    const char* icon;
    void (TMainForm::*slot)();
};

// Buttons are 25 pixels wide, so lefts 24 apart make neighbours share an edge (39 and 63), while
// larger steps leave a gap between groups (8 + 25 = 33, next at 39).
const ToolButtonRow kToolButtons[] = {
    {"SpeedButton1", 8, "New", "Create a new file", "document-new", &TMainForm::FileNewItemClick},
    {"OpenBtn", 39, "Open...", "Open an existing file", "document-open",
     &TMainForm::FileOpenItemClick},
    {"SaveBtn", 63, "Save", "Save current file", "document-save", &TMainForm::FileSaveItemClick},
    {"SpeedButton2", 96, "Print...", "Print out a file", "document-print", &TMainForm::Print1Click},
    {"SpeedButton3", 120, "Printer Setup...", "Change printer settings", "document-properties",
     &TMainForm::PrinterSetup1Click},
    {"SpeedButton4", 152, "Options...", "Change the options for Larnowe", "preferences-system",
     &TMainForm::Option1Click},
    {"SpeedButton5", 192, "Undo", "Undo last action", "edit-undo", &TMainForm::Undo1Click},
    {"SpeedButton6", 224, "Cut", "Delete and copy selection to the clipboard", "edit-cut",
     &TMainForm::Cut1Click},
    {"SpeedButton7", 248, "Copy", "Copy selection to the clipboard", "edit-copy",
     &TMainForm::Copy1Click},
    {"SpeedButton8", 272, "Paste", "Paste from clipboard at cursor", "edit-paste",
     &TMainForm::Paste1Click},
    {"SpeedButton13", 312, "About...", "About Larnowe", "help-about", &TMainForm::HelpAboutItemClick},
    {"ExitBtn", 352, "Exit", "Exit Larnowe", "application-exit", &TMainForm::FileExitItemClick},
};

} // namespace

// The order matters: buildMenus creates PopupMenu1, which buildPopup extends, and FormCreate works
// on the finished menus, buttons and status bar.
TMainForm::TMainForm(const Platform& platform, ToolTips& toolTips, QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_toolTips(toolTips) {
    setObjectName("MainForm");
    setWindowTitle(kTitle);
    setWindowIcon(appIcon());
    resize(528, 333);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The toolbar is a bare panel without a layout, as its buttons carry fixed positions. Its 30
    // pixels hold buttons placed at y = 2 with height 25, which end at 27.
    SpeedPanel = new QWidget(central);
    SpeedPanel->setObjectName("SpeedPanel");
    SpeedPanel->setFixedHeight(30);
    layout->addWidget(SpeedPanel);

    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName("ClientArea");
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The stretch factor gives the document area all the height left over by the fixed panel.
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // 19 pixels high, in the 11-pixel face the fixed height was measured for.
    QFont statusFont = StatusBar->font();
    statusFont.setPixelSize(11);
    StatusBar->setFont(statusFont);
    StatusBar->setFixedHeight(19);
    setStatusBar(StatusBar);

    // Created before any action or button, since the command slots call straight through these
    // pointers.
    m_documents = std::make_unique<DocumentCommands>(*this);
    m_printing = std::make_unique<PrintCommands>(*this);

    buildMenus();
    buildPopup();
    buildToolbar();
    new ShortcutPrecedence(this);

    // One pop-up serves all three surfaces. The signal reports the point in the coordinates of the
    // surface clicked, so each connection keeps its own pointer, by value, to map it to the
    // screen.
    for (QWidget* surface : {static_cast<QWidget*>(m_mdi), SpeedPanel,
                             static_cast<QWidget*>(StatusBar)}) {
        surface->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(surface, &QWidget::customContextMenuRequested, this, [this, surface](QPoint p) {
            PopupMenu1->popup(surface->mapToGlobal(p));
        });
    }

    FormCreate();
}

// UpdateMenuItems does nothing while m_ruleAttached is false, so the flag must be set before the
// first explicit call below, which puts commands in their state for the starting window count.
void TMainForm::FormCreate() {
    // 1. hints to the status line
    m_hints = new StatusHints(this);
    connect(m_hints, &StatusHints::hintChanged, this, &TMainForm::ShowStatusHint);
    // 2. the application title, again
    setApplicationTitle(kTitle);
    // 3. the command-state rule on every change of the active window
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // Qt also emits this with a null window when no subwindow is active; the cast passes null
        // on, and recipeActivated then refreshes without reordering.
        recipeActivated(qobject_cast<TMDIChild*>(w));
    });
    // An application-wide signal, sent by qApp for focus changes in any window, not just in this
    // form.
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::UpdateMenuItems);
    m_ruleAttached = true;
    UpdateMenuItems();
    // 4. preferences
    LoadPreferences(*this);
    // 5. print defaults
    m_printSettings = PrintSettings{};
}

// Child widgets are deleted by the QWidget base destructor, which runs after this class's members
// are gone. Any signal still connected by then would enter slots that use dead lists and maps.
TMainForm::~TMainForm() {
    // FormDestroy: no activation change may reach the rule from here on.
    m_ruleAttached = false;
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(m_mdi, nullptr, this, nullptr);
    // Each child would otherwise emit destroyed during that later deletion and call
    // recipeDestroyed, which erases from m_recipes.
    for (TMDIChild* child : m_recipes)
        disconnect(child, nullptr, this, nullptr);
    m_recipes.clear();
    m_creationOrder.clear();
}

// Creates an action owned by the form and registers it under its name. Names must be unique across
// the menu bar and the pop-up, because a second insert under the same name replaces the first. A
// null shortcut means no key; a null slot leaves the connection to the caller, as buildPopup
// needs.
QAction* TMainForm::makeAction(const char* name, const char* caption, const char* shortcut,
                               const char* hint, void (TMainForm::*slot)(), bool popup) {
    auto* a = new QAction(tr(caption), this);
    a->setObjectName(name);
    a->setStatusTip(tr(hint));
    if (shortcut) {
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        // The pop-up's copies only show the key; one live shortcut per command
        // avoids Qt's ambiguity between two enabled actions with the same key.
        if (popup)
            a->setShortcutContext(Qt::WidgetShortcut);
        else
            addAction(a); // stays in force while its menu is hidden
    }
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    m_actions.insert(QString::fromLatin1(name), a);
    return a;
}

// Builds the same tree twice from one description, first for the menu bar and then for the pop-up,
// so that captions, hints and slots cannot drift apart. Only the object names differ.
void TMainForm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    // Exactly one of parentMenu and parentBar is non-null. The menu's own action is registered
    // too, so a command state that names a menu switches the whole menu.
    auto addMenu = [this](QMenu* parentMenu, QMenuBar* parentBar, const char* name,
                          const char* caption, const char* hint) {
        QMenu* m = parentBar ? parentBar->addMenu(tr(caption)) : parentMenu->addMenu(tr(caption));
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        m->menuAction()->setStatusTip(tr(hint));
        m_actions.insert(QString::fromLatin1(name), m->menuAction());
        return m;
    };

    for (bool popup : {false, true}) {
        QMenuBar* b = popup ? nullptr : bar;
        QMenu* root = nullptr;
        if (popup) {
            PopupMenu1 = new QMenu(this);
            PopupMenu1->setObjectName("PopupMenu1");
            root = PopupMenu1;
        }
        // Picks the object name for the current pass: n("Print1", "Print2") gives Print1 on the
        // bar and Print2 in the pop-up. Inside the lambda, bar is a name and hides the QMenuBar
        // pointer.
        auto n = [popup](const char* bar, const char* pop) { return popup ? pop : bar; };

        QMenu* file = addMenu(root, b, n("File1", "File2"), "&File", "File related commands");
        file->addAction(makeAction(n("FileNewItem", "New1"), "&New", "Ctrl+N", "Create a new file",
                                   &TMainForm::FileNewItemClick, popup));
        file->addAction(makeAction(n("FileOpenItem", "Open1"), "&Open...", "Ctrl+O",
                                   "Open an existing file", &TMainForm::FileOpenItemClick, popup));
        file->addAction(makeAction(n("FileCloseItem", "Close1"), "&Close", nullptr,
                                   "Close current file", &TMainForm::FileCloseItemClick, popup));
        file->addAction(makeAction(n("FileSaveItem", "Save1"), "&Save", "Ctrl+S",
                                   "Save current file", &TMainForm::FileSaveItemClick, popup));
        file->addAction(makeAction(n("FileSaveAsItem", "SaveAs1"), "Save &As...", "Ctrl+A",
                                   "Save current file as...", &TMainForm::FileSaveAsItemClick,
                                   popup));
        file->addSeparator()->setObjectName(n("N2", "N6"));
        file->addAction(makeAction(n("Print1", "Print2"), "&Print...", "Ctrl+P", "Print out a file",
                                   &TMainForm::Print1Click, popup));
        file->addAction(makeAction(n("PrinterSetup1", "PrinterSetup3"), "P&rinter Setup...",
                                   nullptr, "Change printer settings",
                                   &TMainForm::PrinterSetup1Click, popup));
        file->addSeparator()->setObjectName(n("N3", "N7"));
        file->addAction(makeAction(n("Option1", "Options1"), "Op&tions...", nullptr,
                                   "Change the options for Larnowe", &TMainForm::Option1Click,
                                   popup));
        file->addSeparator()->setObjectName(n("N1", "N8"));
        file->addAction(makeAction(n("FileExitItem", "Exit1"), "E&xit", nullptr, "Exit Larnowe",
                                   &TMainForm::FileExitItemClick, popup));

        QMenu* edit = addMenu(root, b, n("Edit", "Edit1"), "&Edit", "Editing commands");
        edit->addAction(makeAction(n("Undo1", "Undo2"), "&Undo", "Ctrl+Z", "Undo last action",
                                   &TMainForm::Undo1Click, popup));
        edit->addSeparator()->setObjectName(n("N4", "N9"));
        edit->addAction(makeAction(n("Cut1", "Cut2"), "C&ut", "Ctrl+X",
                                   "Delete and copy selection to the clipboard",
                                   &TMainForm::Cut1Click, popup));
        edit->addAction(makeAction(n("Copy1", "Copy2"), "&Copy", "Ctrl+C",
                                   "Copy selection to the clipboard", &TMainForm::Copy1Click,
                                   popup));
        edit->addAction(makeAction(n("Paste1", "Paste2"), "&Paste", "Ctrl+V",
                                   "Paste from clipboard at cursor", &TMainForm::Paste1Click,
                                   popup));

        QMenu* window = addMenu(root, b, n("Window1", "Window2"), "&Window",
                                "Window related commands such as Tile and Cascade");
        window->addAction(makeAction(n("WindowCascadeItem", "Cascade1"), "&Cascade", nullptr,
                                     "Arrange windows to overlap",
                                     &TMainForm::WindowCascadeItemClick, popup));
        window->addAction(makeAction(n("WindowTileItem", "Tile1"), "&Tile", nullptr,
                                     "Arrange windows without overlap",
                                     &TMainForm::WindowTileItemClick, popup));
        window->addAction(makeAction(n("WindowMinimizeItem", "MinimizeAll1"), "&Minimize All",
                                     nullptr, "Minimize all windows",
                                     &TMainForm::WindowMinimizeItemClick, popup));
        window->addAction(makeAction(n("WindowArrangeItem", "ArrangeIcons1"), "&Arrange Icons",
                                     nullptr, "Arrange window icons at bottom of main window",
                                     &TMainForm::WindowArrangeItemClick, popup));
        // Only the menu bar's Window menu receives the list of open windows; updateWindowList
        // appends to it.
        if (!popup)
            m_windowMenu = window;

        QMenu* help = addMenu(root, b, n("Help1", "Help2"), "&Help", "Help commands");
        help->addAction(makeAction(n("HelpAboutItem", "About1"), "&About", nullptr,
                                   "About Larnowe", &TMainForm::HelpAboutItemClick, popup));
    }
}

// Adds the three view toggles, which exist only in the pop-up, below the menus buildMenus put
// there.
void TMainForm::buildPopup() {
    PopupMenu1->addSeparator()->setObjectName("N5");
    struct Toggle {
        const char* name;
        const char* caption;
        const char* hint;
        void (TMainForm::*slot)();
    };
    const Toggle toggles[] = {
        {"toolbar", "Toolbar", "Toggles the toolbar on or off", &TMainForm::toolbarClick},
        {"Hints1", "Hints", "Toggles the hints on or off", &TMainForm::Hints1Click},
        {"StatusBar1", "Status Bar", "Toggles the status bar on or off",
         &TMainForm::StatusBar1Click},
    };
    // No slot is passed to makeAction, because the handler needs the wrapper below. The marks
    // start checked, matching panels that are shown until preferences say otherwise.
    for (const Toggle& t : toggles) {
        QAction* a = makeAction(t.name, t.caption, nullptr, t.hint, nullptr, true);
        a->setCheckable(true);
        a->setChecked(true);
        // The handler decides by the mark as it was before the click.
        connect(a, &QAction::triggered, this, [this, a, slot = t.slot] {
            // Qt has already flipped the mark when triggered arrives, so flip it back. With the
            // toolbar on, a click turns the mark off, this restores it, and toolbarClick reads
            // "on" and hides the panel. setChecked does not emit triggered, so there is no
            // recursion.
            a->setChecked(!a->isChecked());
            (this->*slot)();
        });
        PopupMenu1->addAction(a);
    }
}

void TMainForm::buildToolbar() {
    for (const ToolButtonRow& row : kToolButtons) {
        auto* b = new QToolButton(SpeedPanel);
        b->setObjectName(row.name);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus); // the request must reach the field being edited
        b->setGeometry(row.left, 2, 25, 25);
        b->setIconSize(QSize(16, 16));
        b->setIcon(toolIcon(row.icon));
        b->setToolTip(tr(row.tip));
        b->setStatusTip(tr(row.status));
        b->setAccessibleName(tr(row.tip));
        connect(b, &QToolButton::clicked, this, row.slot);
        m_buttons.insert(QString::fromLatin1(row.name), b);
    }
    // The lookup yields null for an unknown name, so this line depends on the row in kToolButtons
    // keeping the name SaveBtn.
    m_buttons.value("SaveBtn")->setEnabled(false);
}

// Index 0 is the most recently active window; an index out of range gives null.
TMDIChild* TMainForm::recipeAt(int index) const {
    if (index < 0 || index >= recipeCount())
        return nullptr;
    return m_recipes[std::size_t(index)];
}

// A closing window stays in m_recipes until it is destroyed, so the front entry can be one that
// commands must no longer touch. Callers get null then, and also when no window is open.
TMDIChild* TMainForm::activeRecipe() const {
    TMDIChild* first = recipeAt(0);
    return first && !first->isClosing() ? first : nullptr;
}

// Returns false, after telling the user, when the window limit is reached; nothing has been
// created at that point.
bool TMainForm::CreateRecipeWindow(const QString& caption) {
    if (!canCreateRecipeWindow(recipeCount())) {
        m_platform.messages->error(QString::fromLatin1(kTooManyWindowsMessage));
        return false;
    }
    auto* child = new TMDIChild;
    child->setWindowTitle(caption);
    child->setWindowIcon(appIcon());
    child->setCloseHandler([this](TMDIChild* c) { m_documents->saveQuestion(c); });
    connect(child, &QObject::destroyed, this, &TMainForm::recipeDestroyed);
    // Connected after the caption is set, so only later title changes rebuild the window list.
    connect(child, &QWidget::windowTitleChanged, this, &TMainForm::updateWindowList);
    // Listed before it is added and shown, because activation signals can arrive during those
    // calls and recipeActivated reorders only windows it finds in m_recipes.
    m_recipes.insert(m_recipes.begin(), child);
    m_creationOrder.push_back(child);
    m_mdi->addSubWindow(child);
    child->show();
    m_mdi->setActiveSubWindow(child);
    child->Edit1->setFocus();
    // Harmless if the activation signal already came: the child is at the front, so the rotation
    // changes nothing, and the menus are refreshed either way.
    recipeActivated(child);
    return true;
}

void TMainForm::recipeActivated(TMDIChild* child) {
    if (child) {
        auto it = std::find(m_recipes.begin(), m_recipes.end(), child);
        // Moves the window to the front and keeps the others in order: with A, B, C, activating C
        // gives C, A, B.
        if (it != m_recipes.end())
            std::rotate(m_recipes.begin(), it, it + 1);
    }
    UpdateMenuItems();
    updateWindowList();
}

void TMainForm::recipeDestroyed(QObject* object) {
    // The object is already half destroyed: compare addresses as QObject*,
    // never cast it back down.
    const auto same = [object](TMDIChild* c) { return static_cast<QObject*>(c) == object; };
    // Must be read before the erasures, which put another window at the front.
    const bool wasActive = !m_recipes.empty() && same(m_recipes.front());
    std::erase_if(m_recipes, same);
    std::erase_if(m_creationOrder, same);
    if (wasActive) {
        // Hand activation to the previously active window that is still open.
        for (TMDIChild* next : m_recipes) {
            if (!next->isClosing()) {
                // This can re-enter recipeActivated and reorder m_recipes under the loop, so leave
                // the loop at once.
                m_mdi->setActiveSubWindow(next);
                break;
            }
        }
    }
    UpdateMenuItems();
    updateWindowList();
}

// Applies the states computed for the current window count. An action takes precedence over a
// button of the same name, and a name found in neither map is ignored.
void TMainForm::UpdateMenuItems() {
    if (!m_ruleAttached)
        return;
    for (const CommandState& s : commandStates(recipeCount())) {
        // Built from pointer and length, so the element name need not end in a null character.
        const QString name = QString::fromLatin1(s.row.element.data(), qsizetype(s.row.element.size()));
        if (QAction* a = m_actions.value(name)) {
            if (s.row.property == CommandProperty::Visible)
                a->setVisible(s.on);
            else
                a->setEnabled(s.on);
        } else if (QToolButton* b = m_buttons.value(name)) {
            // Buttons are only enabled or disabled, whichever property the row names.
            b->setEnabled(s.on);
        }
    }
}

// Rebuilds the list at the end of the Window menu from scratch, in creation order, so that a
// window keeps its relative place when activation changes.
void TMainForm::updateWindowList() {
    for (QAction* a : m_windowListActions) {
        m_windowMenu->removeAction(a);
        // Deferred because this method also runs from the triggered handler of one of these very
        // actions; deleting it at once would destroy the sender while it is still emitting.
        a->deleteLater();
    }
    m_windowListActions.clear();
    if (m_creationOrder.empty())
        return;
    QAction* sep = m_windowMenu->addSeparator();
    m_windowListActions.append(sep);
    TMDIChild* active = activeRecipe();
    int number = 0;
    for (TMDIChild* child : m_creationOrder) {
        if (child->isClosing())
            continue;
        ++number;
        QString title = child->windowTitle();
        // A single ampersand would mark a mnemonic, so "Salt & Pepper" becomes "Salt && Pepper"
        // and shows as typed.
        title.replace(u'&', QStringLiteral("&&"));
        // Windows 1 to 9 get their digit as mnemonic, such as "&3 Soup"; from the tenth on the
        // title stands alone. The title is substituted last, so a "%1" within it is left as it is.
        const QString label =
            number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title;
        QAction* a = m_windowMenu->addAction(label);
        a->setCheckable(true);
        a->setChecked(child == active);
        // Becomes null if the window is deleted before the action is used, where a raw pointer
        // would dangle.
        QPointer<TMDIChild> target(child);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target && !target->isClosing()) {
                m_mdi->setActiveSubWindow(target);
                // Choosing the window that is already active toggles its check mark without any
                // activation signal, so rebuild to restore it.
                updateWindowList();
            }
        });
        m_windowListActions.append(a);
    }
}

void TMainForm::ShowStatusHint(const QString& hint) { StatusBar->showMessage(hint); }

// Panel and mark change together, since the toggle handlers and the saved preferences go by the
// mark.
void TMainForm::setShowToolbar(bool on) {
    SpeedPanel->setVisible(on);
    action("toolbar")->setChecked(on);
}

void TMainForm::setShowHints(bool on) {
    m_toolTips.setEnabled(on);
    action("Hints1")->setChecked(on);
}

void TMainForm::setShowStatusLine(bool on) {
    StatusBar->setVisible(on);
    action("StatusBar1")->setChecked(on);
}

// isHidden tells whether the panel itself was hidden. isVisible would also be false while the main
// window is not yet shown.
bool TMainForm::showToolbar() const { return !SpeedPanel->isHidden(); }
bool TMainForm::showHints() const { return m_toolTips.enabled(); }
bool TMainForm::showStatusLine() const { return !StatusBar->isHidden(); }

// The caption is derived from the number of windows before the new one joins them.
void TMainForm::FileNewItemClick() { CreateRecipeWindow(QString::fromStdString(untitledCaption(recipeCount()))); }
void TMainForm::FileOpenItemClick() { m_documents->OpenRecipe(); }
void TMainForm::FileCloseItemClick() {
    if (TMDIChild* child = activeRecipe())
        child->close();
}
void TMainForm::FileSaveItemClick() { m_documents->SaveChanges(activeRecipe()); }
void TMainForm::FileSaveAsItemClick() { m_documents->SaveAsChanges(activeRecipe()); }
void TMainForm::Print1Click() { m_printing->Print1Click(); }
void TMainForm::PrinterSetup1Click() { m_printing->PrinterSetup1Click(); }

// Has no effect while no dialog is set; otherwise blocks until the dialog is closed.
void TMainForm::Option1Click() {
    if (m_optionsDialog)
        m_optionsDialog->exec();
}

void TMainForm::HelpAboutItemClick() {
    if (m_aboutBox)
        m_aboutBox->exec();
}

// Goes through closeEvent like the window's own close button, so a recipe that stays open can
// still stop the exit.
void TMainForm::FileExitItemClick() { close(); }

void TMainForm::closeEvent(QCloseEvent* event) {
    // FormClose: every recipe window goes, least recently active first. A
    // recipe whose save failed stays open, and so does the main window.
    if (m_documents->CloseAllRecipes())
        event->accept();
    else
        event->ignore();
}

void TMainForm::WindowCascadeItemClick() { cascadeRecipes(*this); }
void TMainForm::WindowTileItemClick() { tileRecipesHorizontally(*this); }
void TMainForm::WindowArrangeItemClick() { arrangeRecipeIcons(*this); }

// Goes from least to most recently active, so the order survives. With A, B, C the walk is C, B,
// A, and after the activations A is in front again, followed by B and C.
void TMainForm::WindowMinimizeItemClick() {
    // Minimizing a window activates it, which reorders the list: walk the
    // order as it was when the command started.
    const std::vector<TMDIChild*> order(m_recipes.rbegin(), m_recipes.rend());
    for (TMDIChild* child : order) {
        if (!child->isMinimized() && !child->isClosing())
            child->showMinimized();
    }
}

// Calls a parameterless slot by name on the focused widget, so any control with such a slot takes
// part without the form knowing its type. It relies on toolbar buttons never taking the focus. The
// direct call finishes before this returns.
void TMainForm::sendEditRequest(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // The slot lookup wants a full signature, "undo()", while invokeMethod takes the bare name,
    // "undo".
    const QByteArray signature = QByteArray(slot) + "()";
    // A control that has no use for the request ignores it.
    if (focus->metaObject()->indexOfSlot(signature.constData()) >= 0)
        QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
}

void TMainForm::Undo1Click() { sendEditRequest("undo"); }
void TMainForm::Cut1Click() { sendEditRequest("cut"); }
void TMainForm::Copy1Click() { sendEditRequest("copy"); }
void TMainForm::Paste1Click() { sendEditRequest("paste"); }

// Reads the marks, not the panels, so call it only after the setShow methods have updated them.
void TMainForm::savePreferencesFromMarks() {
    SavePreferences(*this, action("toolbar")->isChecked(), action("Hints1")->isChecked(),
                    action("StatusBar1")->isChecked());
}

// Each toggle decides by its item's mark, flips the thing, then saves the marks.
void TMainForm::toolbarClick() {
    setShowToolbar(!action("toolbar")->isChecked());
    savePreferencesFromMarks();
}

void TMainForm::Hints1Click() {
    setShowHints(!action("Hints1")->isChecked());
    savePreferencesFromMarks();
}

void TMainForm::StatusBar1Click() {
    setShowStatusLine(!action("StatusBar1")->isChecked());
    savePreferencesFromMarks();
}

} // namespace larnowe
