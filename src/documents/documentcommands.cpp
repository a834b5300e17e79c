#include "documents/documentcommands.h"

#include "documents/childwin.h"
#include "documents/recipefile.h"
#include "documents/recipewindows.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <vector>

namespace larnowe {

namespace {

const QString kSaveQuestion = QStringLiteral("Do you wish to save your changes?");

FileDialogs::Request openRequest(const QString& lastPath) {
    FileDialogs::Request r;
    r.title = QStringLiteral("Open File");
    r.filters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All files (*.*)")};
    r.defaultSuffix = QStringLiteral("txt");
    r.initialDir = QDir::currentPath();
    r.proposed = lastPath;
    r.mustExist = true;
    return r;
}

FileDialogs::Request saveRequest(const QString& name) {
    FileDialogs::Request r;
    r.title = QStringLiteral("Save File As...");
    r.filters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")};
    r.defaultSuffix = QStringLiteral("txt");
    r.initialDir = QDir::currentPath();
    r.proposed = name;
    r.confirmOverwrite = true;
    return r;
}

// A confirmed dialog leaves the process in the chosen file's folder. The
// absolute path is returned, so a later change of folder cannot redirect
// where the window's file is.
QString confirmChosen(const QString& chosen) {
    const QFileInfo info(chosen);
    const QString absolute = info.absoluteFilePath();
    QDir::setCurrent(info.absolutePath());
    return absolute;
}

void markSaved(TMDIChild& window) {
    window.setWindowTitle(window.fieldText(TMDIChild::RecipeName));
    window.clearModifiedMarks();
}

} // namespace

DocumentCommands::DocumentCommands(const Platform& platform, RecipeWindows& windows)
    : m_platform(platform), m_windows(windows) {}
DocumentCommands::~DocumentCommands() = default;

void DocumentCommands::OpenRecipe() {
    const QString path = m_platform.fileDialogs->openFile(openRequest(m_lastOpenPath));
    if (path.isEmpty())
        return;
    const QString absolute = confirmChosen(path);
    m_lastOpenPath = absolute;

    if (!m_windows.create(path))
        return;
    // A rejected file closes the window inside LoadRecipe.
    const QPointer<TMDIChild> window(m_windows.active());
    if (!window)
        return;
    window->HasFile = 1;
    window->filePath = absolute;
    const LoadOutcome outcome = LoadRecipe(m_platform, window, absolute);
    if (!window || window->isClosing())
        return;
    // What the window holds must never be saved over a file it does not hold
    // whole: after a failed, given-up or partial read, Save asks for a name.
    if (outcome == LoadOutcome::NotRead)
        window->filePath.clear(); // HasFile stays 1; an empty path sends Save to Save As
    if (outcome == LoadOutcome::Stopped || outcome == LoadOutcome::LoadedInPart) {
        window->HasFile = 0;
        window->filePath.clear();
    }
    if (outcome == LoadOutcome::Stopped)
        return;
    window->setWindowTitle(window->fieldText(TMDIChild::RecipeName));
}

SaveOutcome DocumentCommands::SaveChanges(TMDIChild* target) {
    if (!target)
        return SaveOutcome::Cancelled;
    if (target->HasFile != 1 || target->filePath.isEmpty())
        return SaveAsChanges(target);
    if (!WriteRecipe(m_platform, target, target->filePath))
        return SaveOutcome::Failed;
    markSaved(*target);
    settle(target);
    return SaveOutcome::Written;
}

SaveOutcome DocumentCommands::SaveAsChanges(TMDIChild* target) {
    if (!target)
        return SaveOutcome::Cancelled;
    const QString path =
        m_platform.fileDialogs->saveFile(saveRequest(target->fieldText(TMDIChild::RecipeName)));
    if (path.isEmpty())
        return SaveOutcome::Cancelled;
    const QString absolute = confirmChosen(path);
    if (!WriteRecipe(m_platform, target, absolute))
        return SaveOutcome::Failed;
    target->HasFile = 1;
    target->filePath = absolute;
    markSaved(*target);
    settle(target);
    return SaveOutcome::Written;
}

bool DocumentCommands::saveQuestion(TMDIChild* closing) {
    if (!closing)
        return true;
    const bool goes = askToSave(closing);
    if (goes)
        settle(closing);
    return goes;
}

bool DocumentCommands::askToSave(TMDIChild* closing) {
    for (TMDIChild::Field f : {TMDIChild::Date, TMDIChild::RecipeName, TMDIChild::RecipeFrom,
                               TMDIChild::Ingredients, TMDIChild::Directions})
        if (closing->isFieldModified(f))
            closing->chngd = 1;
    if (!closing->chngd)
        return true;
    if (m_platform.messages->ask(MessageBoxes::Kind::Confirm, kSaveQuestion,
                                 MessageBoxes::Yes | MessageBoxes::No) != MessageBoxes::Yes)
        return true; // the changes are dropped
    // A cancelled Save As closes the window like No. A failed write would lose
    // the recipe: the window stays, its marks set, and its next close asks again.
    if (SaveChanges(closing) == SaveOutcome::Failed) {
        closing->chngd = 0;
        return false;
    }
    return true;
}

bool DocumentCommands::CloseAllRecipes() {
    // Least recently active first. Closing changes the activation order, so
    // walk a snapshot of the list taken before the first close.
    std::vector<QPointer<TMDIChild>> order;
    for (int i = m_windows.count() - 1; i >= 0; --i)
        order.emplace_back(m_windows.at(i));
    for (const QPointer<TMDIChild>& child : order)
        if (child && !child->isClosing() && !child->close())
            return false;
    return true;
}

} // namespace larnowe
