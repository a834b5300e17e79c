#include "documents/recoveryjournal.h"

#include "core/journal.h"
#include "core/journalreplay.h"
#include "core/ovkrecord.h"
#include "core/recipewindows.h"
#include "core/textcodec.h"
#include "documents/openrecipes.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/journalfolder.h"
#include "platform/qtutf8.h"
#include "platform/useractivity.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace larnowe {

namespace {

using Clock = std::chrono::steady_clock;

// The path's name on the file system, which is what the entry keeps; empty
// for a path no name gives back as it is, which would send Save elsewhere.
std::string pathBytes(const QString& path) {
    const QByteArray b = QFile::encodeName(path);
    if (QFile::decodeName(b) != path)
        return {};
    return std::string(b.constData(), std::size_t(b.size()));
}

QString pathFromBytes(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// A new base once the edits since the last take more than this beside it,
// and typing has paused: a quarter of the base, or more records than a
// recovery would want to replay.
constexpr std::size_t kRebaseFloorBytes = 64 << 10;
constexpr std::size_t kRebaseRecords = 20000;
// What a record takes besides its text, about.
constexpr std::size_t kRecordOverhead = 48;

// What an edit adds to the log's size, about.
std::size_t recordCost(const JournalEdit& e) {
    return e.added.size() + kRecordOverhead;
}

JournalEdit journalEdit(const RecipeDocument::Edit& e) {
    return {fieldIndex(e.field), std::uint64_t(e.position), std::uint64_t(e.removed),
            toUtf8(e.added)};
}

// Runs of keys become one edit: typing on where the last left off, or
// deleting on from where it did.
bool merge(RecipeDocument::Edit& last, const RecipeDocument::Edit& next) {
    if (last.field != next.field)
        return false;
    if (next.removed == 0 && next.position == last.position + last.added.size()) {
        last.added += next.added;
        return true;
    }
    if (!last.added.isEmpty() || !next.added.isEmpty())
        return false;
    if (next.position + next.removed == last.position) { // Backspace
        last.position = next.position;
        last.removed += next.removed;
        return true;
    }
    if (next.position == last.position) { // Delete
        last.removed += next.removed;
        return true;
    }
    return false;
}

} // namespace

RecoveryJournal::RecoveryJournal(JournalFolder& folder, UserActivity& activity,
                                 OpenRecipes& recipes, QObject* parent)
    : QObject(parent), m_folder(folder), m_activity(activity), m_recipes(recipes),
      m_trouble(std::make_unique<JournalTrouble>()),
      m_writer(folder, [this](const JournalWriter::Result& result) {
          QMetaObject::invokeMethod(
              this, [this, result] { writeResult(result); }, Qt::QueuedConnection);
      }) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryJournal::writeDue);
}

RecoveryJournal::~RecoveryJournal() {
    if (m_noticeWaits)
        m_activity.cancelWait();
}

void RecoveryJournal::writeResult(const JournalWriter::Result& result) {
    if (Watched* w = findSerial(result.serial); w && w->base) {
        if (result.needsBase)
            w->baseDue = true;
        if (result.err != 0)
            w->retryDue = true;
    }
    journalResult(result.err);
}

void RecoveryJournal::journalResult(int err) {
    m_trouble->onResult(err);
    if (m_trouble->due() == 0) {
        if (std::exchange(m_noticeWaits, false))
            m_activity.cancelWait();
        return;
    }
    if (!m_noticeWaits) {
        m_noticeWaits = true;
        m_activity.whenIdle(kNoticePause, [this] { noticeDue(); });
    }
}

void RecoveryJournal::noticeDue() {
    m_noticeWaits = false;
    const int err = m_trouble->due();
    if (err == 0)
        return;
    if (m_restoring) {
        // Not while a recipe comes back, a piece between events.
        journalResult(err);
        return;
    }
    m_trouble->told();
    const std::string text = journalFailureNotice(m_folder.path(), err);
    emit failureNotice(QFile::decodeName(QByteArray(text.data(), qsizetype(text.size()))));
}

RecoveryJournal::Watched* RecoveryJournal::find(const RecipeDocument* recipe) {
    const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                 [recipe](const Watched& w) { return w.recipe == recipe; });
    return it == m_watched.end() ? nullptr : &*it;
}

RecoveryJournal::Watched* RecoveryJournal::findSerial(int serial) {
    const auto it = std::find_if(m_watched.begin(), m_watched.end(),
                                 [serial](const Watched& w) { return w.serial == serial; });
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

    connect(recipe, &RecipeDocument::fieldEdited, this,
            [this, recipe](const RecipeDocument::Edit& edit) { edited(recipe, edit); });
    // Being destroyed removes nothing: only settled changes do. A recipe torn
    // down with the main window, not closed, keeps its entry.
    connect(recipe, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(m_watched,
                      [gone](const Watched& w) { return w.recipe.isNull() || w.key == gone; });
    });
}

void RecoveryJournal::edited(RecipeDocument* recipe, const RecipeDocument::Edit& edit) {
    Watched* w = find(recipe);
    if (!w || recipe == m_restoring || recipe->isClosing())
        return;
    if (!w->base) {
        // Text the program sets before the user's first change (loading) is
        // what the base will hold.
        if (recipe->isSettingText())
            return;
        startEntry(*w, edit);
    } else if (w->pending.empty() || !merge(w->pending.back(), edit)) {
        w->pending.push_back(edit);
        w->pending.back().before.reset();
    }
    const Clock::time_point now = Clock::now();
    w->debounce.onEdit(now);
    armTimer();
}

namespace {

std::size_t contentBytes(const RecipeSnapshot& s) {
    std::size_t n = 0;
    for (const RecipeDocument::Content& c : s.fields)
        n += c.unchanged ? c.unchanged->size() : std::size_t(c.text.size());
    return n;
}

} // namespace

// The base is the recipe as it stood before the first change: every field
// that still shows its bytes shares them, the changed one too when it did
// until now (then the change is the first edit). Only a field already apart
// from its bytes is read, which a recipe just loaded or saved has none of.
void RecoveryJournal::startEntry(Watched& w, const RecipeDocument::Edit& first) {
    const RecipeDocument& recipe = *w.recipe;
    auto base = std::make_shared<Base>();
    for (const RecipeField f : kRecipeFieldOrder) {
        if (f == first.field && first.before)
            base->fields.fields[std::size_t(f)] = {first.before, QString(), first.beforeLength};
        else
            base->fields.fields[std::size_t(f)] = recipe.fieldContent(f);
    }
    // In the recipe's own encoding, as it stood; a text that encoding cannot
    // hold takes the record to UTF-8 as a save would.
    base->fields.encoding = base->fields.writeEncoding = recipe.encoding();
    setBase(w, std::move(base));
    if (first.before) {
        w.pending.push_back(first);
        w.pending.back().before.reset();
    }
}

// A new base, the log starting again on it.
void RecoveryJournal::setBase(Watched& w, std::shared_ptr<Base> base) {
    Q_ASSERT(w.recipe);
    const RecipeDocument& recipe = *w.recipe;
    // Only a path Save would write to: a recipe not read whole comes back as
    // a new one.
    base->path = recipe.filePath();
    base->caption = recipe.caption();
    base->bytes = contentBytes(base->fields);
    w.base = std::move(base);
    w.log.clear();
    w.logBytes = 0;
    w.pending.clear();
    w.baseDue = true;
}

void RecoveryJournal::settled(RecipeDocument* recipe) {
    if (Watched* w = find(recipe)) {
        // A save gives every field new bytes on disk, and maybe an encoding:
        // the next change starts an entry on them.
        w->base.reset();
        w->log.clear();
        w->logBytes = 0;
        w->pending.clear();
        w->baseDue = w->retryDue = false;
        w->debounce.onSaved();
        m_writer.remove(w->serial);
        armTimer();
    }
}

void RecoveryJournal::writeEntry(Watched& w, JournalDebounce::TimePoint now, bool mayRebase) {
    Q_ASSERT(w.recipe);
    const RecipeDocument& recipe = *w.recipe;
    w.debounce.onSnapshot(now);
    if (!w.base)
        return;
    const bool paused = w.debounce.quietAt(now);
    const bool logFull = w.logBytes > std::max(w.base->bytes / 4, kRebaseFloorBytes) ||
                         w.log.size() > kRebaseRecords;
    if (mayRebase && paused && logFull) {
        // Reading changed fields costs, but only once in a long while and
        // never while the user types.
        auto base = std::make_shared<Base>();
        base->fields = snapshotRecipe(recipe);
        setBase(w, std::move(base));
    } else if (w.base->caption != recipe.caption() || w.base->path != recipe.filePath()) {
        // The header is the base's: written again with the new one.
        auto base = std::make_shared<Base>(*w.base);
        base->path = recipe.filePath();
        base->caption = recipe.caption();
        w.base = std::move(base);
        w.baseDue = true;
    }

    std::vector<JournalEdit> edits;
    edits.reserve(w.pending.size());
    for (const RecipeDocument::Edit& e : w.pending) {
        edits.push_back(journalEdit(e));
        w.logBytes += recordCost(edits.back());
    }
    w.pending.clear();
    if (w.baseDue) {
        w.log.insert(w.log.end(), edits.begin(), edits.end());
        m_writer.writeBase(
            w.serial,
            [base = w.base, path = pathBytes(w.base->path), caption = toUtf8(w.base->caption)] {
                auto record = std::make_shared<SnapshotRecord>(encodeSnapshot(base->fields));
                JournalFieldLengths lengths{};
                for (std::size_t i = 0; i < lengths.size(); ++i)
                    lengths[i] = std::uint64_t(record->shownLength[i]);
                JournalBase bytes = encodeJournalBase(path, caption, record->views(), lengths);
                return JournalWriter::Base{std::move(bytes), std::move(record)};
            },
            w.log);
        w.baseDue = false;
    } else if (!edits.empty() || w.retryDue) {
        w.log.insert(w.log.end(), edits.begin(), edits.end());
        m_writer.append(w.serial, std::move(edits));
    }
    w.retryDue = false;
}

void RecoveryJournal::writeDue() {
    const Clock::time_point now = Clock::now();
    for (Watched& w : m_watched) {
        const std::optional<Clock::time_point> due = w.debounce.dueAt();
        if (w.recipe && due && *due <= now)
            writeEntry(w, now, true);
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
        if (w.recipe && (w.debounce.pending() || w.baseDue || w.retryDue))
            writeEntry(w, now, false);
    m_timer.stop();
    m_writer.waitForDone();
}

int RecoveryJournal::claimRecovery() {
    Q_ASSERT(m_claimed.empty());
    Result<std::vector<JournalFolder::Orphan>> claimed = m_folder.claimOrphans();
    // A folder that may not be used will not take this run's entries either.
    if (claimed)
        m_claimed = std::move(*claimed);
    else
        journalResult(claimed.error());
    if (m_claimed.empty())
        m_folder.releaseClaims();
    return int(m_claimed.size());
}

RecoveryJournal::Recovered RecoveryJournal::recoverClaimed() {
    // Busy until every recipe is back, as an Open of a recipe is.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Recovered out;
    const std::vector<JournalFolder::Orphan> claimed = std::exchange(m_claimed, {});
    for (std::size_t i = 0; i < claimed.size(); ++i) {
        const Restored r = restore(claimed[i], out);
        if (r == Restored::NoRoom) {
            // The rest wait on disk for the next start.
            out.waiting = int(claimed.size() - i);
            break;
        }
        ++(r == Restored::Opened ? out.opened : out.unreadable);
    }
    m_folder.releaseClaims();
    QGuiApplication::restoreOverrideCursor();
    return out;
}

void RecoveryJournal::discardClaimed() {
    for (const JournalFolder::Orphan& orphan : std::exchange(m_claimed, {}))
        m_folder.removeOrphan(orphan.fileName);
    m_folder.releaseClaims();
}

void RecoveryJournal::keepClaimed() {
    m_claimed.clear();
    m_folder.releaseClaims();
}

namespace {

// An entry read and its edits made on its base's text, ready for a window.
struct Prepared {
    std::optional<JournalEntry> entry; // its record taken apart into `base`
    JournalTail tail;
    RecipeSnapshot base;
    std::array<QString, kRecipeFieldCount> texts;
    std::array<bool, kRecipeFieldCount> edited{};
    bool fit = false; // the edits were numbered against the text the base shows
};

// Reads the entry and makes its edits in the core; touches nothing of the
// user-interface thread's.
void prepare(JournalFolder& folder, const std::string& fileName, Prepared& p) {
    p.entry = folder.readOrphan(fileName, &p.tail);
    if (!p.entry)
        return;
    // The reader let only loadable records through.
    LoadResult loaded = decodeRecipe(p.entry->record);
    p.entry->record = std::string();
    if (loaded.outcome != LoadResult::Loaded) {
        p.entry.reset();
        return;
    }
    RecipeSnapshot& base = p.base;
    base.encoding = base.writeEncoding = chooseEncoding(loaded.fields);
    FieldTexts texts;
    p.fit = true;
    for (const RecipeField f : kRecipeFieldOrder) {
        const std::size_t i = std::size_t(f);
        auto bytes = std::make_shared<const std::string>(std::move(fieldAt(loaded.fields, f)));
        const QString text = RecipeDocument::shownText(f, *bytes, base.encoding);
        base.fields[i] = {std::move(bytes), QString(), text.size()};
        p.fit = p.fit && std::uint64_t(text.size()) == p.entry->baseLengths[i];
        texts[i] = text.toStdU16String();
    }
    if (p.fit && !replayJournalEdits(texts, p.entry->edits, p.edited)) {
        // The log reader lets only edits that fit through; should one not,
        // the base comes back alone.
        Q_ASSERT(false);
        p.fit = false;
        p.edited.fill(false);
        for (const RecipeField f : kRecipeFieldOrder)
            texts[std::size_t(f)] =
                RecipeDocument::shownText(f, *base.fields[std::size_t(f)].unchanged, base.encoding)
                    .toStdU16String();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        p.texts[i] = QString::fromStdU16String(texts[i]);
        texts[i] = std::u16string();
    }
}

// Runs work on a thread of its own while the event loop turns, so the
// window repaints and answers; what the user types waits until it is done.
void runAside(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

} // namespace

// The base's text and the edits made on it meet in the core, off the
// user-interface thread, and the window is given each field once, as an
// Open gives it: no edit is laid out.
RecoveryJournal::Restored RecoveryJournal::restore(const JournalFolder::Orphan& orphan,
                                                   Recovered& out) {
    if (!canCreateRecipeWindow(m_recipes.count()))
        return Restored::NoRoom;
    // One entry in memory at a time, however many there are.
    Prepared p;
    m_restoring = &m_preparing; // no notice meanwhile
    runAside([&] { prepare(m_folder, orphan.fileName, p); });
    m_restoring = nullptr;
    std::optional<JournalEntry>& entry = p.entry;
    if (!entry)
        return Restored::Unreadable;
    // Never a file the entry does not vouch for: Save would write there.
    if (!entry->headVouched && !entry->filePath.empty()) {
        out.unvouchedFiles << pathFromBytes(entry->filePath);
        entry->filePath.clear();
    }
    auto base = std::make_shared<Base>();
    base->fields = std::move(p.base);
    const bool fit = p.fit;
    const std::array<bool, kRecipeFieldCount>& edited = p.edited;
    const JournalTail& tail = p.tail;

    // A new recipe is numbered as New would number it now, so no two windows
    // share a caption.
    const QString caption = QString::fromStdString(
        entry->filePath.empty() ? untitledCaption(m_recipes.count()) : entry->caption);
    const QPointer<RecipeDocument> recipe(m_recipes.create(caption));
    if (!recipe)
        return Restored::NoRoom;
    m_restoring = recipe;
    recipe->setEncoding(base->fields.encoding);
    for (const RecipeField f : kRecipeFieldOrder) {
        const std::size_t i = std::size_t(f);
        const QString text = std::exchange(p.texts[i], QString());
        const RecipeDocument::Content& b = base->fields.fields[i];
        // Between pieces of a long memo the window repaints and answers; what
        // the user types waits until it is whole.
        recipe->setRecoveredField(f, text, b.unchanged, b.length, fit && edited[i], [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    m_restoring = nullptr;
    if (!recipe)
        return Restored::Unreadable; // its window went while the events had their turn
    recipe->setFile(pathFromBytes(entry->filePath));
    recipe->markAllModified();
    Watched* w = find(recipe);
    Q_ASSERT(w); // every recipe the window list makes is watched
    if (!w)
        return Restored::Opened;
    setBase(*w, std::move(base));
    if (fit)
        w->log = std::move(entry->edits);
    for (const JournalEdit& e : w->log)
        w->logBytes += recordCost(e);
    // An entry whose head nothing vouches for is written anew in one that does.
    goOnInEntry(*w, orphan.fileName, tail, fit && entry->headVouched);
    return Restored::Opened;
}

// The recipe is this run's now: its entry moves over as it is, and goes on
// where it ends. If it cannot, its own entry is written and the old one
// stays, offered again rather than lost; one that cannot go on as it is is
// written anew.
void RecoveryJournal::goOnInEntry(Watched& w, const std::string& orphanFileName,
                                  const JournalTail& tail, bool goesOn) {
    const bool adopted = m_folder.adopt(orphanFileName, w.serial) == 0;
    if (adopted && goesOn) {
        // The base is on disk already, in the entry taken over.
        w.baseDue = false;
        m_writer.adopted(w.serial, tail);
    } else {
        writeEntry(w, Clock::now(), false); // setBase left the base due
    }
}

} // namespace larnowe
