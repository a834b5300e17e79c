#include "documents/documentcommands.h"

#include "core/errortext.h"
#include "documents/openrecipes.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "documents/recipeloader.h"
#include "platform/filedialogs.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <vector>

namespace larnowe {

namespace {

const QString kSaveQuestion = QStringLiteral("Do you wish to save your changes?");
const QString kSaveFailed = QStringLiteral("An error occurred while saving");
const QString kCannotRead =
    QStringLiteral("File could not be read from!  Please make sure file exists.");
const QString kInvalidFormat =
    QStringLiteral("File cannot be opened!  Invalid format (it may not be an OVK record)");

// Both dialogs offer text files, starting in the current folder. The two
// "All files" filters differ in case, as the dialogs always showed them.
FileDialogs::Request textFileRequest(const QString& title, const QString& allFiles,
                                     const QString& proposed) {
    FileDialogs::Request r;
    r.title = title;
    r.filters = {QStringLiteral("Text Files (*.txt)"), allFiles};
    r.defaultSuffix = QStringLiteral("txt");
    r.initialDir = QDir::currentPath();
    r.proposed = proposed;
    return r;
}

FileDialogs::Request openRequest(const QString& lastPath) {
    FileDialogs::Request r =
        textFileRequest(QStringLiteral("Open File"), QStringLiteral("All files (*.*)"), lastPath);
    r.mustExist = true;
    return r;
}

FileDialogs::Request saveRequest(const QString& name) {
    FileDialogs::Request r =
        textFileRequest(QStringLiteral("Save File As..."), QStringLiteral("All Files (*.*)"), name);
    r.confirmOverwrite = true;
    return r;
}

// A confirmed dialog leaves the process in the chosen file's folder. The
// absolute path is returned, so a later change of folder cannot redirect
// where the window's file is.
QString confirmChosen(const QString& chosen) {
    const QFileInfo info(chosen);
    QString absolute = info.absoluteFilePath();
    QDir::setCurrent(info.absolutePath());
    return absolute;
}

// A write that failed once the file was open is told as an input/output
// error; one in place that could not be undone, with where the old content is.
void showWriteFailure(MessageBoxes& messages, const WriteOutcome& failed) {
    Q_ASSERT(!failed);
    if (failed.kind == WriteOutcome::Refused)
        messages.error(kSaveFailed);
    else
        messages.generalError(failedWriteText(failed));
}

// A file that is not a recipe, and a read that failed part-way, are told once
// the fields read are set.
void showLoadFailure(MessageBoxes& messages, const LoadOutcome& loaded) {
    if (loaded.kind == LoadOutcome::Rejected)
        messages.error(kInvalidFormat);
    else if (loaded.kind == LoadOutcome::Stopped)
        messages.generalError(QString::fromStdString(ioErrorText(loaded.error)));
}

void markSaved(RecipeDocument& recipe) {
    recipe.setCaption(recipe.fieldText(RecipeField::RecipeName));
    recipe.clearModifiedMarks();
}

} // namespace

DocumentCommands::DocumentCommands(const Platform& platform, OpenRecipes& recipes)
    : m_platform(platform), m_recipes(recipes) {}
DocumentCommands::~DocumentCommands() = default;

void DocumentCommands::openRecipe() {
    const QString path = m_platform.fileDialogs->openFile(openRequest(m_lastOpenPath));
    if (path.isEmpty())
        return;
    const QString absolute = confirmChosen(path);
    m_lastOpenPath = absolute;
    // Only which way to go: the file is read through the platform either way.
    const bool inBackground = QFileInfo(absolute).size() > kOpenInBackgroundBytes;

    const QPointer<RecipeDocument> recipe(m_recipes.create(path));
    if (!recipe)
        return;
    recipe->setFile(absolute);
    std::unique_ptr<ReadableFile> file = openWithRetry(absolute);
    if (!file) {
        finishOpen(recipe, {LoadOutcome::NotRead}); // the user gave up
        return;
    }
    if (inBackground) {
        openInBackground(std::move(file), *recipe);
        return;
    }
    const LoadOutcome loaded = loadRecipe(*recipe, std::move(file));
    showLoadFailure(*m_platform.messages, loaded);
    finishOpen(recipe, loaded);
}

// Null once the user gave up: Retry tries the whole open again.
std::unique_ptr<ReadableFile> DocumentCommands::openWithRetry(const QString& path) {
    for (;;) {
        if (Result<std::unique_ptr<ReadableFile>> file = m_platform.files->openRead(path))
            return std::move(*file);
        if (m_platform.messages->ask(MessageBoxes::Kind::Error, kCannotRead,
                                     MessageBoxes::Abort | MessageBoxes::Retry) !=
            MessageBoxes::Retry)
            return nullptr;
    }
}

// The recipe's window is counted and active from the start, but the text goes
// in between events; the window takes no edits until it is all in, and
// closing it gives the open up.
void DocumentCommands::openInBackground(std::unique_ptr<ReadableFile> file,
                                        RecipeDocument& recipe) {
    recipe.setLoading(true);
    RecipeLoader* loader =
        m_loading.emplace_back(std::make_unique<RecipeLoader>(std::move(file), recipe)).get();
    loader->start([this, loader] {
        if (loader->outcome().kind == LoadOutcome::Rejected || !loader->recipe()) {
            filled(loader);
            return;
        }
        loader->fill([this, loader] { filled(loader); });
    });
}

void DocumentCommands::filled(RecipeLoader* loader) {
    const QPointer<RecipeDocument> recipe(loader->recipe());
    const LoadOutcome loaded = loader->outcome();
    dropLoader(loader);
    if (!recipe || recipe->isClosing())
        return; // its window was closed meanwhile: nothing is told
    recipe->setLoading(false);
    showLoadFailure(*m_platform.messages, loaded);
    finishOpen(recipe, loaded);
}

void DocumentCommands::finishOpen(const QPointer<RecipeDocument>& recipe,
                                  const LoadOutcome& loaded) {
    if (!recipe || recipe->isClosing())
        return;
    const LoadOutcome::Kind outcome = loaded.kind;
    if (outcome == LoadOutcome::Rejected) {
        // No field is marked modified, so this close asks nothing.
        m_recipes.close(recipe);
        return;
    }
    // What the recipe holds must never be saved over a file it does not hold
    // whole: after a failed, given-up or partial read, Save asks for a name.
    if (outcome == LoadOutcome::NotRead || outcome == LoadOutcome::Stopped ||
        outcome == LoadOutcome::LoadedInPart)
        recipe->setFile({});
    if (outcome == LoadOutcome::Stopped)
        return;
    recipe->setCaption(recipe->fieldText(RecipeField::RecipeName));
}

void DocumentCommands::cancelOpening() {
    // A recipe still going in has nothing to lose yet: its window closes
    // asking nothing.
    std::vector<QPointer<RecipeDocument>> opening;
    for (const std::unique_ptr<RecipeLoader>& loader : m_loading)
        opening.emplace_back(loader->recipe());
    m_loading.clear();
    for (const QPointer<RecipeDocument>& recipe : opening)
        if (recipe && !recipe->isClosing())
            m_recipes.close(recipe);
}

// A loader is let go of from within its own call: it goes once that is over.
void DocumentCommands::dropLoader(RecipeLoader* loader) {
    for (auto it = m_loading.begin(); it != m_loading.end(); ++it) {
        if (it->get() == loader) {
            it->release()->deleteLater();
            m_loading.erase(it);
            return;
        }
    }
}

SaveOutcome DocumentCommands::save(RecipeDocument* target) {
    if (!target || target->isLoading())
        return SaveOutcome::Cancelled;
    if (!target->savesToFile())
        return saveAs(target);
    if (const WriteOutcome written = writeRecipe(*m_platform.files, *target, target->filePath());
        !written) {
        showWriteFailure(*m_platform.messages, written);
        return SaveOutcome::Failed;
    }
    markSaved(*target);
    settle(target);
    return SaveOutcome::Written;
}

// A recipe whose text is still going in is not the recipe on disk: written
// now, it would cut the file short. Save and Save As wait for the text.
SaveOutcome DocumentCommands::saveAs(RecipeDocument* target) {
    if (!target || target->isLoading())
        return SaveOutcome::Cancelled;
    const QString path =
        m_platform.fileDialogs->saveFile(saveRequest(target->fieldText(RecipeField::RecipeName)));
    if (path.isEmpty())
        return SaveOutcome::Cancelled;
    const QString absolute = confirmChosen(path);
    if (const WriteOutcome written = writeRecipe(*m_platform.files, *target, absolute); !written) {
        showWriteFailure(*m_platform.messages, written);
        return SaveOutcome::Failed;
    }
    target->setFile(absolute);
    markSaved(*target);
    settle(target);
    return SaveOutcome::Written;
}

bool DocumentCommands::saveQuestion(RecipeDocument* closing) {
    if (!closing)
        return true;
    const bool goes = askToSave(*closing);
    if (goes)
        settle(closing);
    return goes;
}

bool DocumentCommands::askToSave(RecipeDocument& closing) {
    if (closing.isModified())
        closing.setChangesFound(true);
    if (!closing.changesFound())
        return true;
    if (m_platform.messages->ask(MessageBoxes::Kind::Confirm, kSaveQuestion,
                                 MessageBoxes::Yes | MessageBoxes::No) != MessageBoxes::Yes)
        return true; // the changes are dropped
    // A cancelled Save As closes the window like No. A failed write would lose
    // the recipe: the window stays, its marks set, and its next close asks again.
    if (save(&closing) == SaveOutcome::Failed) {
        closing.setChangesFound(false);
        return false;
    }
    return true;
}

bool DocumentCommands::closeAll() {
    // Least recently active first. Closing changes the activation order, so
    // walk a snapshot of the list taken before the first close.
    std::vector<QPointer<RecipeDocument>> order;
    for (int i = m_recipes.count() - 1; i >= 0; --i)
        order.emplace_back(m_recipes.at(i));
    for (const QPointer<RecipeDocument>& recipe : order)
        if (recipe && !recipe->isClosing() && !m_recipes.close(recipe))
            return false;
    return true;
}

} // namespace larnowe
