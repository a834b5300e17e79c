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
#include <algorithm>
#include <chrono>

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

} // namespace

RecoveryJournal::RecoveryJournal(JournalFolder& folder, OpenRecipes& recipes,
                                 MessageBoxes& messages, QObject* parent)
    : QObject(parent), m_folder(folder), m_recipes(recipes), m_messages(messages),
      m_trouble(std::make_unique<JournalTrouble>()), m_writer(folder, [this](int err) {
          QMetaObject::invokeMethod(
              this, [this, err] { journalResult(err); }, Qt::QueuedConnection);
      }) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryJournal::writeDue);
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, &RecoveryJournal::noticeDue);
}

RecoveryJournal::~RecoveryJournal() {
    watchInput(false);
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
        entry.filePath = pathBytes(recipe.filePath());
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
            std::optional<JournalEntry> entry = m_folder.readOrphan(orphan.fileName);
            if (!entry)
                continue;
            const QPointer<RecipeDocument> recipe(
                m_recipes.create(QString::fromStdString(entry->caption)));
            if (!recipe)
                break;
            // The reader let only loadable records through; should one still
            // fail, no empty window is left for it.
            const bool loaded = loadRecipeBytes(*recipe, entry->record);
            entry->record = std::string(); // the document holds it now
            if (!loaded) {
                m_recipes.close(recipe);
                continue;
            }
            recipe->setFilePath(pathFromBytes(entry->filePath));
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
    // Esc or the close button: "not now". Everything stays for the next start.
    m_folder.releaseClaims();
}

} // namespace larnowe
