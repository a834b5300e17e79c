#pragma once

#include "core/journaldebounce.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/journalfolder.h"
#include "platform/journalwriter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

namespace larnowe {

class JournalTrouble;
class OpenRecipes;
class UserActivity;

// Keeps the unsaved changes of every open recipe in the recovery journal,
// and offers the ones a run that did not end properly left behind.
//
// A recipe's entry starts at the user's first change since it was loaded or
// saved, with a base: the recipe as it stood, taken without reading its
// text (the fields' bytes are shared with the document). From then on each
// change is appended as it is, so a journal write costs what was typed. A
// new base is taken only when the edits have grown large beside it and
// typing has paused. Encoding and disk work happen on the writer's thread.
class RecoveryJournal final : public QObject {
    Q_OBJECT
public:
    // When the journal cannot write, the user is told in a message box, but
    // only once keyboard and mouse have been left alone this long and they
    // are in the middle of nothing, so the box takes no keystroke meant for
    // a field.
    static constexpr std::chrono::milliseconds kNoticePause{2000};

    RecoveryJournal(JournalFolder& folder, UserActivity& activity, OpenRecipes& recipes,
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
    // ---- Recovery, at the start ---------------------------------------------
    // Claims what runs that have ended left behind, for this run to offer:
    // how many recipes. None: nothing is held. What is claimed is then
    // recovered, discarded or kept, once.
    int claimRecovery();
    struct Recovered {
        int opened = 0;
        int unreadable = 0; // gone or spoilt since they were claimed
        int waiting = 0;    // kept on disk for the next start: the window limit
        // Files named by entries that nothing vouches the name of (written by
        // an older build): their recipes came back as new ones.
        QStringList unvouchedFiles;
    };
    // Opens the claimed recipes, oldest first, as many as the window limit
    // allows; each goes on in its entry.
    Recovered recoverClaimed();
    void discardClaimed();
    // Lets them go untouched, for the next start.
    void keepClaimed();

signals:
    // What the user is to be told: the journal cannot keep their changes.
    void failureNotice(const QString& text);

private:
    // What an entry's base holds, kept for as long as the entry is written
    // against it (a failed write is put right by writing it again).
    struct Base {
        RecipeSnapshot fields;
        QString path; // as the recipe had it
        QString caption;
        std::size_t bytes = 0; // about what the record takes
    };
    struct Watched {
        QPointer<RecipeDocument> recipe;
        // The recipe as a plain object, to find it while it is destroyed,
        // when it may no longer be treated as a RecipeDocument.
        const QObject* key = nullptr;
        int serial = 0;
        JournalDebounce debounce;
        // The entry, from the first change of the user's until the changes
        // are settled: its base, the edits given to the writer since it, and
        // the edits not given yet (a run of keys becomes one).
        std::shared_ptr<const Base> base;
        std::vector<JournalEdit> log;
        std::size_t logBytes = 0;
        std::vector<RecipeDocument::Edit> pending;
        bool baseDue = false;  // the writer has yet to write the base
        bool retryDue = false; // the last write failed: the next one goes even with no edit
    };

    Watched* find(const RecipeDocument* recipe);
    Watched* findSerial(int serial);
    void edited(RecipeDocument* recipe, const RecipeDocument::Edit& edit);
    void startEntry(Watched& watched, const RecipeDocument::Edit& first);
    void setBase(Watched& watched, std::shared_ptr<Base> base);
    void writeDue();
    void writeEntry(Watched& watched, JournalDebounce::TimePoint now, bool mayRebase);
    void armTimer();
    // The journal worked (0) or failed (errno): tells the user of a failure
    // once it suits them.
    void journalResult(int err);
    void writeResult(const JournalWriter::Result& result);
    void noticeDue();
    enum class Restored { Opened, Unreadable, NoRoom };
    Restored restore(const JournalFolder::Orphan& orphan, Recovered& out);
    void goOnInEntry(Watched& w, const std::string& orphanFileName, const JournalTail& tail,
                     bool goesOn);

    JournalFolder& m_folder;
    UserActivity& m_activity;
    OpenRecipes& m_recipes;
    std::vector<JournalFolder::Orphan> m_claimed;
    std::vector<Watched> m_watched;
    int m_nextSerial = 0;
    // The recipe being recovered, whose text is in its entry already; while
    // an entry is read, m_preparing.
    const QObject* m_restoring = nullptr;
    QObject m_preparing;
    QTimer m_timer;
    // Behind a pointer: moc cannot parse the standard headers core/journal.h
    // brings in.
    std::unique_ptr<JournalTrouble> m_trouble;
    bool m_noticeWaits = false; // for a moment that suits the user
    JournalWriter m_writer;     // last: its jobs finish before the rest goes
};

} // namespace larnowe
