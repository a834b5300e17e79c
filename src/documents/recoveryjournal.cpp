#include "documents/recoveryjournal.h"

#include "core/journal.h"
#include "core/recipewindows.h"
#include "documents/openrecipes.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/journalfolder.h"
#include "platform/messages.h"
#include "platform/qtutf8.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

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

constexpr std::string_view kFieldEnd("\0\0", 2);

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

RecoveryJournal::RecoveryJournal(JournalFolder& folder, OpenRecipes& recipes,
                                 MessageBoxes& messages, QObject* parent)
    : QObject(parent), m_folder(folder), m_recipes(recipes), m_messages(messages),
      m_trouble(std::make_unique<JournalTrouble>()),
      m_writer(folder, [this](const JournalWriter::Result& result) {
          QMetaObject::invokeMethod(
              this, [this, result] { writeResult(result); }, Qt::QueuedConnection);
      }) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryJournal::writeDue);
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, &RecoveryJournal::noticeDue);
}

RecoveryJournal::~RecoveryJournal() {
    watchInput(false);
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
        m_noticeTimer.stop();
        watchInput(false);
        return;
    }
    if (!m_noticeTimer.isActive()) {
        watchInput(true);
        m_noticeTimer.start(kNoticePause);
    }
}

void RecoveryJournal::watchInput(bool on) {
    if (on == m_watchingInput)
        return;
    m_watchingInput = on;
    if (on) {
        m_sinceInput.start();
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool RecoveryJournal::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        m_sinceInput.restart();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Nothing the user is in the middle of: no key or button held, no menu open
// (the menu bar holds the keyboard after a lone Alt, too), no other box up,
// and the program is the one in front.
bool RecoveryJournal::mayInterrupt() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive &&
           !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           !qobject_cast<QMenuBar*>(QApplication::focusWidget()) &&
           QGuiApplication::mouseButtons() == Qt::NoButton &&
           QGuiApplication::queryKeyboardModifiers() == Qt::NoModifier;
}

void RecoveryJournal::noticeDue() {
    const int err = m_trouble->due();
    if (err == 0)
        return;
    const auto quiet = std::chrono::milliseconds(m_sinceInput.elapsed());
    if (quiet < kNoticePause) {
        m_noticeTimer.start(kNoticePause - quiet);
        return;
    }
    if (!mayInterrupt()) {
        m_noticeTimer.start(std::chrono::milliseconds(250));
        return;
    }
    m_trouble->told();
    watchInput(false);
    const std::string text = journalFailureNotice(m_folder.path(), err);
    m_messages.error(QFile::decodeName(QByteArray(text.data(), qsizetype(text.size()))));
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
                JournalWriter::Base out;
                Xxh64 hash;
                JournalFieldLengths lengths{};
                for (std::size_t i = 0; i < record->fields.size(); ++i) {
                    out.record.push_back(*record->fields[i]);
                    out.record.push_back(kFieldEnd);
                    lengths[i] = std::uint64_t(record->shownLength[i]);
                }
                std::uint64_t size = 0;
                for (const std::string_view piece : out.record) {
                    hash.update(piece);
                    size += piece.size();
                }
                out.hash = hash.digest();
                out.head = encodeJournalHead(path, caption, size, out.hash, lengths);
                out.keep = std::move(record);
                return out;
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

void RecoveryJournal::replay(RecipeDocument& recipe, const std::vector<JournalEdit>& edits) {
    std::array<std::optional<QString>, kRecipeFieldCount> lines;
    std::array<bool, kRecipeFieldCount> undoWas{};
    for (const RecipeField f : kRecipeFieldOrder) {
        if (QTextDocument* memo = recipe.textDocument(f)) {
            // The recovered text is where undo starts, as after loading.
            undoWas[std::size_t(f)] = memo->isUndoRedoEnabled();
            memo->setUndoRedoEnabled(false);
        }
    }
    for (const JournalEdit& e : edits) {
        const auto f = RecipeField(e.field);
        const QString added = fromUtf8(e.added);
        if (QTextDocument* memo = recipe.textDocument(f)) {
            // The memo takes each edit as it took it from the user: its own
            // text structure makes that cheap however large it is.
            QTextCursor cursor(memo);
            cursor.setPosition(int(e.position));
            cursor.setPosition(int(e.position + e.removed), QTextCursor::KeepAnchor);
            if (cursor.hasSelection())
                cursor.removeSelectedText();
            if (!added.isEmpty())
                cursor.insertText(added);
            continue;
        }
        std::optional<QString>& line = lines[std::size_t(f)];
        if (!line)
            line = recipe.fieldText(f);
        line->replace(qsizetype(e.position), qsizetype(e.removed), added);
    }
    for (const RecipeField f : kRecipeFieldOrder) {
        if (QTextDocument* memo = recipe.textDocument(f))
            memo->setUndoRedoEnabled(undoWas[std::size_t(f)]);
        if (const std::optional<QString>& line = lines[std::size_t(f)])
            recipe.setFieldText(f, *line);
    }
}

void RecoveryJournal::offerRecovery() {
    int refused = 0;
    const std::vector<JournalFolder::Orphan> orphans = m_folder.claimOrphans(&refused);
    // A folder that may not be used will not take this run's entries either.
    if (refused != 0)
        journalResult(refused);
    if (orphans.empty()) {
        m_folder.releaseClaims();
        return;
    }
    const MessageBoxes::Button answer = m_messages.ask(
        MessageBoxes::Kind::Confirm, QString::fromStdString(recoveryQuestion(int(orphans.size()))),
        MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::EscapeCloses);
    if (answer == MessageBoxes::Yes) {
        for (const JournalFolder::Orphan& orphan : orphans) {
            // The rest wait on disk for the next start.
            if (!canCreateRecipeWindow(m_recipes.count()))
                break;
            // One entry in memory at a time, however many there are.
            JournalTail tail;
            std::optional<JournalEntry> entry = m_folder.readOrphan(orphan.fileName, &tail);
            if (!entry)
                continue;
            const QPointer<RecipeDocument> recipe(
                m_recipes.create(QString::fromStdString(entry->caption)));
            if (!recipe)
                break;
            m_restoring = recipe;
            // The reader let only loadable records through; should one still
            // fail, no empty window is left for it.
            const bool loaded = loadRecipeBytes(*recipe, entry->record);
            entry->record = std::string(); // the document holds it now
            if (!loaded) {
                m_restoring = nullptr;
                m_recipes.close(recipe);
                continue;
            }
            recipe->setFile(pathFromBytes(entry->filePath));
            // Just loaded, every field shares the base's bytes: this is the
            // base again, at no cost.
            auto base = std::make_shared<Base>();
            base->fields = snapshotRecipe(*recipe);
            // The edits were numbered against the text the base showed when
            // written; a base that now shows other text gets none of them.
            bool fits = entry->baseLengths.has_value();
            for (std::size_t i = 0; fits && i < base->fields.fields.size(); ++i)
                fits = std::uint64_t(base->fields.fields[i].length) == (*entry->baseLengths)[i];
            if (fits)
                replay(*recipe, entry->edits);
            m_restoring = nullptr;
            recipe->markAllModified();
            Watched* w = find(recipe);
            if (!w)
                continue;
            setBase(*w, std::move(base));
            if (fits)
                w->log = std::move(entry->edits);
            for (const JournalEdit& e : w->log)
                w->logBytes += recordCost(e);
            // The recipe is this run's now: its entry moves over as it is, and
            // goes on where it ends. If it cannot, its own entry is written
            // and the old one stays, offered again rather than lost; an entry
            // that cannot go on as it is (of version 1, or whose edits did not
            // fit) is written anew.
            const bool adopted = m_folder.adopt(orphan.fileName, w->serial) == 0;
            if (adopted && fits) {
                // The base is on disk already, in the entry taken over.
                w->baseDue = false;
                m_writer.adopted(w->serial, tail);
            } else {
                writeEntry(*w, Clock::now(), false); // setBase left the base due
            }
        }
    } else if (answer == MessageBoxes::No) {
        for (const JournalFolder::Orphan& orphan : orphans)
            m_folder.removeOrphan(orphan.fileName);
    }
    // Esc or the close button: "not now". Everything stays for the next start.
    m_folder.releaseClaims();
}

} // namespace larnowe
