#pragma once

#include "core/journaldebounce.h"
#include "documents/recipefile.h"
#include "platform/journalwriter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace larnowe {

class JournalFolder;
class JournalTrouble;
class MessageBoxes;
class OpenRecipes;
class RecipeDocument;

// Keeps the unsaved changes of every open recipe in the recovery journal,
// and offers the ones a run that did not end properly left behind. The
// fields are read on the user-interface thread when an entry is due; the
// encoding and the disk work happen on the writer's thread.
class RecoveryJournal final : public QObject {
    Q_OBJECT
public:
    // When the journal cannot write, the user is told in a message box, but
    // only once keyboard and mouse have been left alone this long, so the box
    // takes no keystroke meant for a field.
    static constexpr std::chrono::milliseconds kNoticePause{2000};

    RecoveryJournal(JournalFolder& folder, OpenRecipes& recipes, MessageBoxes& messages,
                    QObject* parent = nullptr);
    // Waits for the writes still under way.
    ~RecoveryJournal() override;

    // A new recipe: from now on its edits are journaled.
    void watch(RecipeDocument* recipe);
    // The recipe's changes need no copy any more: they were saved, or its
    // close went ahead. Its entry goes.
    void settled(RecipeDocument* recipe);
    // Writes the latest changes of every recipe at once and waits until they
    // are on disk; removes nothing.
    void flush();
    // Asks once whether to recover what runs that have ended left behind, and
    // opens those recipes (as many as the window limit allows) on Yes, or
    // drops them on No; Esc or the box's close button keeps them all for the
    // next start.
    void offerRecovery();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        QPointer<RecipeDocument> recipe;
        // The recipe as a plain object, to find it while it is destroyed,
        // when it may no longer be treated as a RecipeDocument.
        const QObject* key = nullptr;
        int serial = 0;
        JournalDebounce debounce;
        // The fields as last taken, and which have changed since: reading a
        // large memo is the costly part, and typing changes one field.
        std::optional<RecipeSnapshot> last;
        std::array<bool, kRecipeFieldCount> stale{};
    };

    Watched* find(const RecipeDocument* recipe);
    void edited(RecipeDocument* recipe, RecipeField field);
    void writeDue();
    void writeSnapshot(Watched& watched, JournalDebounce::TimePoint now);
    void armTimer();
    // The journal worked (0) or failed (errno): tells the user of a failure
    // once it suits them.
    void journalResult(int err);
    void noticeDue();
    bool mayInterrupt() const;
    void watchInput(bool on);

    JournalFolder& m_folder;
    OpenRecipes& m_recipes;
    MessageBoxes& m_messages;
    std::vector<Watched> m_watched;
    int m_nextSerial = 0;
    QTimer m_timer;
    // Behind a pointer: moc cannot parse the standard headers core/journal.h
    // brings in.
    std::unique_ptr<JournalTrouble> m_trouble;
    QTimer m_noticeTimer;
    QElapsedTimer m_sinceInput; // since the last key or mouse button, while a notice waits
    bool m_watchingInput = false;
    JournalWriter m_writer; // last: its jobs finish before the rest goes
};

} // namespace larnowe
