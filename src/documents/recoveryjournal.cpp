#include "documents/recoveryjournal.h"

#include "core/journal.h"
#include "core/recipewindows.h"
#include "documents/openrecipes.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/journalfolder.h"
#include "platform/messages.h"
#include "platform/qtutf8.h"

#include <algorithm>
#include <chrono>

namespace larnowe {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

RecoveryJournal::RecoveryJournal(JournalFolder& folder, OpenRecipes& recipes,
                                 MessageBoxes& messages, QObject* parent)
    : QObject(parent), m_folder(folder), m_recipes(recipes), m_messages(messages),
      m_writer(folder) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryJournal::writeDue);
}

RecoveryJournal::~RecoveryJournal() = default;

RecoveryJournal::Watched* RecoveryJournal::find(const RecipeDocument* recipe) {
    const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                 [recipe](const Watched& w) { return w.recipe == recipe; });
    return it == m_watched.end() ? nullptr : &*it;
}

void RecoveryJournal::watch(RecipeDocument* recipe) {
    if (!recipe || find(recipe))
        return;
    Watched w;
    w.recipe = recipe;
    w.key = recipe;
    w.serial = m_nextSerial;
    m_watched.push_back(std::move(w));
    m_nextSerial = (m_nextSerial + 1) % kEntrySerialLimit;

    connect(recipe, &RecipeDocument::fieldChanged, this,
            [this, recipe](RecipeField f) { edited(recipe, f); });
    // Being destroyed removes nothing: only settled changes do. A recipe torn
    // down with the main window, not closed, keeps its entry.
    connect(recipe, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(m_watched,
                      [gone](const Watched& w) { return w.recipe.isNull() || w.key == gone; });
    });
}

void RecoveryJournal::edited(RecipeDocument* recipe, RecipeField field) {
    Watched* w = find(recipe);
    if (!w)
        return;
    w->stale[std::size_t(field)] = true;
    // Text the program sets (loading, recovering) is no change of the user's.
    if (recipe->isSettingText() || recipe->isClosing())
        return;
    w->debounce.onEdit(Clock::now());
    armTimer();
}

void RecoveryJournal::settled(RecipeDocument* recipe) {
    if (Watched* w = find(recipe)) {
        // A save gives every field new bytes on disk, and maybe an encoding.
        w->last.reset();
        w->debounce.onSaved();
        m_writer.remove(w->serial);
        armTimer();
    }
}

void RecoveryJournal::writeSnapshot(Watched& watched, JournalDebounce::TimePoint now) {
    const RecipeDocument& recipe = *watched.recipe;
    JournalEntry entry;
    // Only a path Save would write to: a recipe not read whole comes back as
    // a new one.
    if (recipe.hasFile())
        entry.filePath = toUtf8(recipe.filePath());
    entry.caption = toUtf8(recipe.caption());
    if (!watched.last) {
        watched.last = snapshotRecipe(recipe);
    } else {
        for (const RecipeField f : kRecipeFieldOrder)
            if (watched.stale[std::size_t(f)])
                snapshotField(recipe, f, *watched.last);
    }
    watched.stale.fill(false);
    m_writer.write(watched.serial, [snapshot = *watched.last, entry = std::move(entry)]() mutable {
        entry.record = encodeRecord(encodeSnapshot(snapshot).views());
        return encodeJournalEntry(entry);
    });
    watched.debounce.onSnapshot(now);
}

void RecoveryJournal::writeDue() {
    const Clock::time_point now = Clock::now();
    for (Watched& w : m_watched) {
        const std::optional<Clock::time_point> due = w.debounce.dueAt();
        if (w.recipe && due && *due <= now)
            writeSnapshot(w, now);
    }
    armTimer();
}

void RecoveryJournal::armTimer() {
    std::optional<Clock::time_point> next;
    for (const Watched& w : m_watched)
        if (const std::optional<Clock::time_point> due = w.debounce.dueAt())
            next = next ? std::min(*next, *due) : *due;
    if (!next) {
        m_timer.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    m_timer.start(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
}

void RecoveryJournal::flush() {
    const Clock::time_point now = Clock::now();
    for (Watched& w : m_watched)
        if (w.recipe && w.debounce.pending())
            writeSnapshot(w, now);
    m_timer.stop();
    m_writer.waitForDone();
}

void RecoveryJournal::offerRecovery() {
    const std::vector<JournalFolder::Orphan> orphans = m_folder.claimOrphans();
    if (orphans.empty()) {
        m_folder.releaseClaims();
        return;
    }
    const MessageBoxes::Button answer = m_messages.ask(
        MessageBoxes::Kind::Confirm, QString::fromStdString(recoveryQuestion(int(orphans.size()))),
        MessageBoxes::Yes | MessageBoxes::No);
    if (answer == MessageBoxes::Yes) {
        for (const JournalFolder::Orphan& orphan : orphans) {
            // The rest wait on disk for the next start.
            if (!canCreateRecipeWindow(m_recipes.count()))
                break;
            const QPointer<RecipeDocument> recipe(
                m_recipes.create(QString::fromStdString(orphan.entry.caption)));
            if (!recipe)
                break;
            // The reader let only loadable records through; should one still
            // fail, no empty window is left for it.
            if (!loadRecipeBytes(*recipe, orphan.entry.record)) {
                m_recipes.close(recipe);
                continue;
            }
            recipe->setFilePath(QString::fromStdString(orphan.entry.filePath));
            recipe->setHasFile(!recipe->filePath().isEmpty());
            recipe->markAllModified();
            // The recipe is this run's now: its entry moves over as it is. If
            // it cannot, its own entry is written and the old one stays,
            // offered again rather than lost.
            if (Watched* w = find(recipe); w && m_folder.adopt(orphan.fileName, w->serial) != 0)
                writeSnapshot(*w, Clock::now());
        }
    } else if (answer == MessageBoxes::No) {
        for (const JournalFolder::Orphan& orphan : orphans)
            m_folder.removeOrphan(orphan.fileName);
    }
    // A box closed without an answer keeps everything for the next start.
    m_folder.releaseClaims();
}

} // namespace larnowe
