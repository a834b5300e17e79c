#include "shell/mainwindow.h"

#include "about/aboutbox.h"
#include "core/recipewindows.h"
#include "core/version.h"
#include "documents/documentcommands.h"
#include "documents/recipedocument.h"
#include "documents/recoveryjournal.h"
#include "platform/icons.h"
#include "platform/messages.h"
#include "platform/tooltips.h"
#include "preferences/optionsdialog.h"
#include "preferences/preferencesfile.h"
#include "printing/printcommands.h"
#include "shell/recipewindowlist.h"
#include "shell/shortcutprecedence.h"
#include "shell/statushints.h"
#include "shell/windowcommands.h"
#include "views/recipewindow.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <string_view>

namespace larnowe {

namespace {

QString title() {
    return QString::fromLatin1(kApplicationTitle);
}

// Whether a command is greyed (a menu: hidden) while no recipe is open.
enum class NeedsRecipe : bool { No, Yes };

struct ToolButtonRow {
    const char* name;
    int left;
    const char* tip;
    const char* status;
    const char* icon;
    void (MainWindow::*slot)();
    NeedsRecipe needsRecipe = NeedsRecipe::No;
};

constexpr ToolButtonRow kToolButtons[] = {
    {"SpeedButton1", 8, "New", "Create a new file", "document-new", &MainWindow::newRecipe},
    {"OpenBtn", 39, "Open...", "Open an existing file", "document-open", &MainWindow::openRecipe},
    {"SaveBtn", 63, "Save", "Save current file", "document-save", &MainWindow::saveRecipe,
     NeedsRecipe::Yes},
    {"SpeedButton2", 96, "Print...", "Print out a file", "document-print", &MainWindow::print,
     NeedsRecipe::Yes},
    {"SpeedButton3", 120, "Printer Setup...", "Change printer settings", "document-properties",
     &MainWindow::printerSetup},
    {"SpeedButton4", 152, "Options...", "Change the options for Larnowe", "preferences-system",
     &MainWindow::showOptions},
    {"SpeedButton5", 192, "Undo", "Undo last action", "edit-undo", &MainWindow::undo,
     NeedsRecipe::Yes},
    {"SpeedButton6", 224, "Cut", "Delete and copy selection to the clipboard", "edit-cut",
     &MainWindow::cut, NeedsRecipe::Yes},
    {"SpeedButton7", 248, "Copy", "Copy selection to the clipboard", "edit-copy", &MainWindow::copy,
     NeedsRecipe::Yes},
    {"SpeedButton8", 272, "Paste", "Paste from clipboard at cursor", "edit-paste",
     &MainWindow::paste, NeedsRecipe::Yes},
    {"SpeedButton13", 312, "About...", "About Larnowe", "help-about", &MainWindow::showAbout},
    {"ExitBtn", 352, "Exit", "Exit Larnowe", "application-exit", &MainWindow::exitProgram},
};

// The menu bar's Window menu, which lists the open recipes below its commands.
constexpr const char* kWindowMenu = "Window1";

// The menu bar and the pop-up menu's four sub-menus: the same rows, each with
// its name in the bar and in the pop-up.
struct MenuRow {
    enum Kind { Menu, Item, Separator } kind;
    const char* barName;
    const char* popupName;
    const char* caption = nullptr;
    const char* shortcut = nullptr;
    const char* hint = nullptr;
    void (MainWindow::*slot)() = nullptr;
    NeedsRecipe needsRecipe = NeedsRecipe::No;
};

constexpr MenuRow kMenuRows[] = {
    {MenuRow::Menu, "File1", "File2", "&File", nullptr, "File related commands"},
    {MenuRow::Item, "FileNewItem", "New1", "&New", "Ctrl+N", "Create a new file",
     &MainWindow::newRecipe},
    {MenuRow::Item, "FileOpenItem", "Open1", "&Open...", "Ctrl+O", "Open an existing file",
     &MainWindow::openRecipe},
    {MenuRow::Item, "FileCloseItem", "Close1", "&Close", nullptr, "Close current file",
     &MainWindow::closeRecipe, NeedsRecipe::Yes},
    {MenuRow::Item, "FileSaveItem", "Save1", "&Save", "Ctrl+S", "Save current file",
     &MainWindow::saveRecipe, NeedsRecipe::Yes},
    {MenuRow::Item, "FileSaveAsItem", "SaveAs1", "Save &As...", "Ctrl+A", "Save current file as...",
     &MainWindow::saveRecipeAs, NeedsRecipe::Yes},
    {MenuRow::Separator, "N2", "N6"},
    {MenuRow::Item, "Print1", "Print2", "&Print...", "Ctrl+P", "Print out a file",
     &MainWindow::print, NeedsRecipe::Yes},
    {MenuRow::Item, "PrinterSetup1", "PrinterSetup3", "P&rinter Setup...", nullptr,
     "Change printer settings", &MainWindow::printerSetup},
    {MenuRow::Separator, "N3", "N7"},
    {MenuRow::Item, "Option1", "Options1", "Op&tions...", nullptr, "Change the options for Larnowe",
     &MainWindow::showOptions},
    {MenuRow::Separator, "N1", "N8"},
    {MenuRow::Item, "FileExitItem", "Exit1", "E&xit", nullptr, "Exit Larnowe",
     &MainWindow::exitProgram},

    {MenuRow::Menu, "Edit", "Edit1", "&Edit", nullptr, "Editing commands", nullptr,
     NeedsRecipe::Yes},
    {MenuRow::Item, "Undo1", "Undo2", "&Undo", "Ctrl+Z", "Undo last action", &MainWindow::undo},
    {MenuRow::Separator, "N4", "N9"},
    {MenuRow::Item, "Cut1", "Cut2", "C&ut", "Ctrl+X", "Delete and copy selection to the clipboard",
     &MainWindow::cut},
    {MenuRow::Item, "Copy1", "Copy2", "&Copy", "Ctrl+C", "Copy selection to the clipboard",
     &MainWindow::copy},
    {MenuRow::Item, "Paste1", "Paste2", "&Paste", "Ctrl+V", "Paste from clipboard at cursor",
     &MainWindow::paste},

    {MenuRow::Menu, kWindowMenu, "Window2", "&Window", nullptr,
     "Window related commands such as Tile and Cascade", nullptr, NeedsRecipe::Yes},
    {MenuRow::Item, "WindowCascadeItem", "Cascade1", "&Cascade", nullptr,
     "Arrange windows to overlap", &MainWindow::cascadeWindows},
    {MenuRow::Item, "WindowTileItem", "Tile1", "&Tile", nullptr, "Arrange windows without overlap",
     &MainWindow::tileWindows},
    {MenuRow::Item, "WindowMinimizeItem", "MinimizeAll1", "&Minimize All", nullptr,
     "Minimize all windows", &MainWindow::minimizeAllWindows},
    {MenuRow::Item, "WindowArrangeItem", "ArrangeIcons1", "&Arrange Icons", nullptr,
     "Arrange window icons at bottom of main window", &MainWindow::arrangeIcons},

    {MenuRow::Menu, "Help1", "Help2", "&Help", nullptr, "Help commands"},
    {MenuRow::Item, "HelpAboutItem", "About1", "&About", nullptr, "About Larnowe",
     &MainWindow::showAbout},
};

// The rows of the menu bar's Window menu, before the list of open recipes.
constexpr qsizetype windowMenuCommands() {
    qsizetype n = 0;
    bool inWindowMenu = false;
    for (const MenuRow& row : kMenuRows) {
        if (row.kind == MenuRow::Menu)
            inWindowMenu = std::string_view(row.barName) == kWindowMenu;
        else if (inWindowMenu)
            ++n;
    }
    return n;
}

// The pop-up's display toggles, in the order larn.ini keeps them.
struct ToggleRow {
    DisplayOption option;
    const char* name;
    const char* caption;
    const char* hint;
};

// Row order is also the order of the items in the pop-up menu and in m_toggles.
constexpr ToggleRow kToggleRows[] = {
    {DisplayOption::Toolbar, "toolbar", "Toolbar", "Toggles the toolbar on or off"},
    {DisplayOption::Hints, "Hints1", "Hints", "Toggles the hints on or off"},
    {DisplayOption::StatusLine, "StatusBar1", "Status Bar", "Toggles the status bar on or off"},
};

// Checks at compile time that row i holds the option whose byte is i: Toolbar must be 0, Hints 1
// and StatusLine 2.
constexpr bool inFileOrder() {
    for (std::size_t i = 0; i < std::size(kToggleRows); ++i)
        if (byteOf(kToggleRows[i].option) != i)
            return false;
    // The loop alone would pass a table with its last row left out; the count catches that.
    return std::size(kToggleRows) == kDisplayOptionCount;
}
static_assert(inFileOrder(), "m_toggles is indexed by the preference's byte");

} // namespace

// The toolbar is a panel of tool buttons at designed places, not a QToolBar,
// which lays its buttons out itself; to a screen reader it is a toolbar all
// the same.
class ToolbarPanel final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

// Accessibility factory. Qt calls it with class names from an object's inheritance chain, and null
// lets Qt try elsewhere. The match works because ToolbarPanel has Q_OBJECT: without it the
// meta-object would be QWidget's, and the toolbar role would go to plain widgets too.
QAccessibleInterface* toolbarAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(ToolbarPanel::staticMetaObject.className()) ||
        !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolBar);
}

} // namespace

MainWindow::MainWindow(const Platform& platform, ToolTips& toolTips, QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_toolTips(toolTips) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(title());
    setWindowIcon(appIcon());
    resize(528, 333);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    static const bool toolbarRole = (QAccessible::installFactory(toolbarAccessible), true);
    Q_UNUSED(toolbarRole);
    m_toolbarPanel = new ToolbarPanel(central);
    m_toolbarPanel->setObjectName(QStringLiteral("SpeedPanel"));
    m_toolbarPanel->setAccessibleName(tr("Toolbar"));
    m_toolbarPanel->setFixedHeight(30);
    layout->addWidget(m_toolbarPanel);

    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("ClientArea"));
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    m_statusLine = new QStatusBar(this);
    m_statusLine->setObjectName(QStringLiteral("StatusBar"));
    m_statusLine->setSizeGripEnabled(false);
    // 19 pixels high, in the 11-pixel face the fixed height was measured for.
    QFont statusFont = m_statusLine->font();
    statusFont.setPixelSize(11);
    m_statusLine->setFont(statusFont);
    m_statusLine->setFixedHeight(19);
    setStatusBar(m_statusLine);

    m_recipes = new RecipeWindowList(*m_mdi, *m_platform.messages, this);
    m_documents = std::make_unique<DocumentCommands>(m_platform, *m_recipes);
    m_printing = std::make_unique<PrintCommands>(m_platform.printing, *m_platform.messages,
                                                 *m_recipes, m_printSettings);
    m_recipes->setCloseHandler(
        [this](RecipeDocument* recipe) { return m_documents->saveQuestion(recipe); });
    if (m_platform.journal) {
        Q_ASSERT(m_platform.activity);
        m_journal =
            new RecoveryJournal(*m_platform.journal, *m_platform.activity, *m_recipes, this);
        connect(m_journal, &RecoveryJournal::failureNotice, this,
                [messages = m_platform.messages](const QString& text) { messages->error(text); });
        connect(m_recipes, &RecipeWindowList::created, m_journal, &RecoveryJournal::watch);
        m_documents->setSettledHandler(
            [journal = m_journal](RecipeDocument* recipe) { journal->settled(recipe); });
    }

    buildMenus();
    buildToggles();
    buildToolbar();
    new ShortcutPrecedence(this);

    for (QWidget* surface :
         {static_cast<QWidget*>(m_mdi), m_toolbarPanel, static_cast<QWidget*>(m_statusLine)}) {
        surface->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(surface, &QWidget::customContextMenuRequested, this,
                [this, surface](QPoint p) { popupMenu()->popup(surface->mapToGlobal(p)); });
    }

    build();
}

void MainWindow::build() {
    // Hints go to the status line.
    m_hints = new StatusHints(this);
    connect(m_hints, &StatusHints::hintChanged, this, &MainWindow::showStatusHint);
    // The command-state rule runs on every change of the active window, and
    // on every creation and destruction of a recipe window.
    connect(m_recipes, &RecipeWindowList::changed, this, &MainWindow::updateCommandStates);
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::updateCommandStates);
    m_ruleAttached = true;
    updateCommandStates();
    // The display preferences last: they switch what the lines above built.
    loadPreferences(*this, m_toolTips, *m_platform.files, *m_platform.messages);
}

// The hashes and the command objects are destroyed before the base class deletes the child
// widgets. Deleting those can still move the focus, so the links to updateCommandStates are cut
// here, while its data is alive.
MainWindow::~MainWindow() {
    // No activation change may reach the rule from here on.
    m_ruleAttached = false;
    disconnect(qApp, nullptr, this, nullptr);
    m_recipes->detach();
}

// Makes one command for the bar or the pop-up and registers it under its name. The window owns the
// action, so it lives on whichever menu shows it.
QAction* MainWindow::makeAction(const char* name, const char* caption, const char* shortcut,
                                const char* hint, void (MainWindow::*slot)(), bool popup) {
    auto* a = new QAction(tr(caption), this);
    a->setObjectName(QString::fromLatin1(name));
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
    // The display toggles pass no slot; buildToggles connects a handler of its own.
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    m_actions.insert(QString::fromLatin1(name), a);
    return a;
}

void MainWindow::addMenuRows(bool popup) {
    QMenu* menu = nullptr;
    for (const MenuRow& row : kMenuRows) {
        const char* name = popup ? row.popupName : row.barName;
        switch (row.kind) {
        case MenuRow::Menu:
            menu = popup ? m_popup->addMenu(tr(row.caption)) : menuBar()->addMenu(tr(row.caption));
            menu->setObjectName(QString::fromLatin1(name));
            menu->menuAction()->setObjectName(QString::fromLatin1(name));
            menu->menuAction()->setStatusTip(tr(row.hint));
            m_actions.insert(QString::fromLatin1(name), menu->menuAction());
            if (!popup && qstrcmp(name, kWindowMenu) == 0)
                m_windowMenu = menu;
            break;
        case MenuRow::Item:
            menu->addAction(makeAction(name, row.caption, row.shortcut, row.hint, row.slot, popup));
            break;
        case MenuRow::Separator:
            menu->addSeparator()->setObjectName(QString::fromLatin1(name));
            break;
        }
    }
}

// The bar pass has to come before the connection below, as it is what sets m_windowMenu.
void MainWindow::buildMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    addMenuRows(false);
    // The list of open recipes below the Window menu's commands follows
    // creations, closes, activations and captions: it is made when shown.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildWindowList);
}

// The items are registered in m_actions here, so action() finds them without making the pop-up
// menu. They are appended in table order, which makes the index in m_toggles equal to the option's
// byte.
void MainWindow::buildToggles() {
    // Made with the window: their marks are the display preferences.
    for (const ToggleRow& t : kToggleRows) {
        QAction* a = makeAction(t.name, t.caption, nullptr, t.hint, nullptr, true);
        a->setCheckable(true);
        a->setChecked(true);
        // The handler decides by the mark as it was before the click.
        connect(a, &QAction::triggered, this, [this, a, option = t.option] {
            // Qt has already flipped the mark when triggered arrives, so it is put back first.
            // Toolbar shown and marked: the click clears the mark, this line sets it again, and
            // toggle() reads it as on and hides the toolbar. setChecked does not emit triggered,
            // so the handler does not call itself.
            a->setChecked(!a->isChecked());
            toggle(option);
        });
        m_toggles.push_back(a);
    }
}

QMenu* MainWindow::popupMenu() {
    // Nothing shows it before the first paint, so it is made after that, or
    // earlier when asked for.
    if (m_popup)
        return m_popup;
    // Stored before the rows are added, because addMenuRows writes into m_popup.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    addMenuRows(true);
    m_popup->addSeparator()->setObjectName(QStringLiteral("N5"));
    m_popup->addActions(m_toggles);
    // Earlier runs of the rule skipped these items because their names were not registered yet;
    // this brings the new ones up to date.
    updateCommandStates();
    return m_popup;
}

QAction* MainWindow::action(const QString& name) {
    if (QAction* a = m_actions.value(name))
        return a;
    popupMenu();
    QAction* a = m_actions.value(name);
    Q_ASSERT_X(a, "MainWindow::action", qPrintable(name));
    return a;
}

QToolButton* MainWindow::button(const QString& name) const {
    QToolButton* b = m_buttons.value(name);
    Q_ASSERT_X(b, "MainWindow::button", qPrintable(name));
    return b;
}

void MainWindow::buildToolbar() {
    for (const ToolButtonRow& row : kToolButtons) {
        auto* b = new QToolButton(m_toolbarPanel);
        b->setObjectName(QString::fromLatin1(row.name));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus); // the request must reach the field being edited
        b->setGeometry(row.left, 2, 25, 25);
        b->setIconSize(QSize(16, 16));
        b->setIcon(bundledIcon(row.icon));
        b->setToolTip(tr(row.tip));
        b->setStatusTip(tr(row.status));
        b->setAccessibleName(tr(row.tip));
        b->setEnabled(row.needsRecipe == NeedsRecipe::No); // none is open yet
        connect(b, &QToolButton::clicked, this, row.slot);
        m_buttons.insert(QString::fromLatin1(row.name), b);
    }
    // The desktop theme's glyphs replace the bundled ones once the window has
    // been painted: looking them up costs more than building the toolbar.
    m_toolbarPanel->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_toolbarPanel && event->type() == QEvent::Paint) {
        m_toolbarPanel->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            for (const ToolButtonRow& row : kToolButtons)
                button(QString::fromLatin1(row.name))->setIcon(themedIcon(row.icon));
            popupMenu();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::updateCommandStates() {
    if (!m_ruleAttached)
        return;
    // One test, is any recipe open: a menu that needs one is hidden without
    // it, an item or a button greyed. The pop-up's rows wait until it is made.
    const bool open = m_recipes->count() > 0;
    for (const MenuRow& row : kMenuRows) {
        if (row.needsRecipe == NeedsRecipe::No)
            continue;
        for (const char* name : {row.barName, m_popup ? row.popupName : nullptr}) {
            if (!name)
                continue;
            QAction* a = action(QString::fromLatin1(name));
            if (row.kind == MenuRow::Menu)
                a->setVisible(open);
            else
                a->setEnabled(open);
        }
    }
    for (const ToolButtonRow& row : kToolButtons)
        if (row.needsRecipe == NeedsRecipe::Yes)
            button(QString::fromLatin1(row.name))->setEnabled(open);
}

void MainWindow::rebuildWindowList() {
    // Everything after the menu's commands is the list of the last showing.
    const QList<QAction*> items = m_windowMenu->actions();
    for (qsizetype i = windowMenuCommands(); i < items.size(); ++i) {
        m_windowMenu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    RecipeWindow* active = m_recipes->activeWindow();
    int number = 0;
    for (RecipeWindow* child : m_recipes->creationOrder()) {
        if (child->isClosing())
            continue;
        if (number == 0)
            m_windowMenu->addSeparator();
        ++number;
        QString caption = child->windowTitle();
        caption.replace(u'&', QStringLiteral("&&"));
        const QString label =
            number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption) : caption;
        QAction* a = m_windowMenu->addAction(label);
        // Only the active entry is checkable: an unchecked one would draw an empty box.
        a->setCheckable(child == active);
        a->setChecked(child == active);
        QPointer<RecipeWindow> target(child);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target && !target->isClosing())
                m_mdi->setActiveSubWindow(target);
        });
    }
}

// No timeout is given, so the hint stays until another message replaces it; an empty hint clears
// the line.
void MainWindow::showStatusHint(const QString& hint) {
    m_statusLine->showMessage(hint);
}

// Applies a preference and sets its mark, but writes nothing to the file; saving is left to
// toggle().
void MainWindow::setShown(DisplayOption option, bool on) {
    switch (option) {
    case DisplayOption::Toolbar:
        m_toolbarPanel->setVisible(on);
        break;
    case DisplayOption::Hints:
        m_toolTips.setEnabled(on);
        break;
    case DisplayOption::StatusLine:
        m_statusLine->setVisible(on);
        break;
    }
    m_toggles[qsizetype(byteOf(option))]->setChecked(on);
}

// Asks isHidden rather than isVisible, because a child of a window not yet on screen is not
// visible even when it is switched on.
bool MainWindow::shown(DisplayOption option) const {
    switch (option) {
    case DisplayOption::Toolbar:
        return !m_toolbarPanel->isHidden();
    case DisplayOption::Hints:
        return m_toolTips.enabled();
    case DisplayOption::StatusLine:
        return !m_statusLine->isHidden();
    }
    return false;
}

void MainWindow::newRecipe() {
    // The caption is worked out from the number of windows before the new one is added.
    m_recipes->create(QString::fromStdString(untitledCaption(m_recipes->count())));
}
void MainWindow::openRecipe() {
    m_documents->openRecipe();
}
void MainWindow::closeRecipe() {
    // With no active recipe the command does nothing.
    if (RecipeDocument* recipe = m_recipes->active())
        m_recipes->close(recipe);
}
void MainWindow::saveRecipe() {
    m_documents->save(m_recipes->active());
}
void MainWindow::saveRecipeAs() {
    m_documents->saveAs(m_recipes->active());
}
void MainWindow::print() {
    m_printing->print();
}
void MainWindow::printerSetup() {
    m_printing->printerSetup();
}

void MainWindow::showOptions() {
    // The dialog is handed over after construction; until then the command does nothing. showAbout
    // works the same way.
    if (m_optionsDialog)
        m_optionsDialog->exec();
}

void MainWindow::showAbout() {
    if (m_aboutBox)
        m_aboutBox->exec();
}

void MainWindow::exitProgram() {
    // Goes through closeEvent, so Exit and the window's own close button follow the same path.
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every recipe window goes, least recently active first. A
    // recipe whose save failed stays open, and so does the main window. A
    // recipe still being opened has nothing to lose yet: it is given up.
    m_documents->cancelOpening();
    // closeAll reports whether the main window may go. Ignoring the event keeps it open.
    if (m_documents->closeAll())
        event->accept();
    else
        event->ignore();
}

void MainWindow::cascadeWindows() {
    cascadeRecipes(m_recipes->windows(), *m_mdi);
}
void MainWindow::tileWindows() {
    tileRecipesHorizontally(m_recipes->windows(), *m_mdi);
}
void MainWindow::arrangeIcons() {
    arrangeRecipeIcons(m_recipes->windows(), *m_mdi);
}
void MainWindow::minimizeAllWindows() {
    minimizeAllRecipes(m_recipes->windows());
}

// Serves the menu items, shortcuts and toolbar buttons alike. The lambda is generic because
// QLineEdit and QPlainTextEdit have the same four methods but no common base that declares them.
// With no focused widget both casts give null and nothing is sent.
void MainWindow::sendEditRequest(EditRequest request) {
    // The request goes to the control that holds the focus; one that has no
    // use for it (the main window itself) ignores it.
    const auto send = [request](auto* edit) {
        switch (request) {
        case EditRequest::Undo:
            edit->undo();
            break;
        case EditRequest::Cut:
            edit->cut();
            break;
        case EditRequest::Copy:
            edit->copy();
            break;
        case EditRequest::Paste:
            edit->paste();
            break;
        }
    };
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        send(line);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(focus))
        send(memo);
}

void MainWindow::undo() {
    sendEditRequest(EditRequest::Undo);
}
void MainWindow::cut() {
    sendEditRequest(EditRequest::Cut);
}
void MainWindow::copy() {
    sendEditRequest(EditRequest::Copy);
}
void MainWindow::paste() {
    sendEditRequest(EditRequest::Paste);
}

// Writes all the preferences together, taken from the marks and not from the widgets' state.
void MainWindow::savePreferencesFromMarks() {
    DisplayPreferences marks;
    for (const DisplayOption option : kDisplayOptions)
        marks[option] = m_toggles[qsizetype(byteOf(option))]->isChecked();
    savePreferences(*m_platform.files, *m_platform.messages, marks);
}

// A toggle decides by its item's mark, flips the thing, then saves the marks.
void MainWindow::toggle(DisplayOption option) {
    // setShown also flips the mark, so it has to come before the save: the other way round, the
    // file would get the old value.
    setShown(option, !m_toggles[qsizetype(byteOf(option))]->isChecked());
    savePreferencesFromMarks();
}

} // namespace larnowe

#include "mainwindow.moc"
