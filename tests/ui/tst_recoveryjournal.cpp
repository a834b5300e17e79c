// The recovery journal: what typing puts on disk, when entries go, what a
// start after a crash offers back, and which files it will not read.

#include "fakefiles.h"
#include "fakes.h"
#include "journalpieces.h"
#include "recipefields.h"
#include "repeat.h"

#include "core/journal.h"
#include "core/ovkrecord.h"
#include "core/textcodec.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "documents/recoveryjournal.h"
#include "documents/recoveryprompt.h"
#include "platform/journalfolder.h"
#include "platform/posixfiles.h"
#include "platform/qtuseractivity.h"
#include "platform/terminationsignals.h"
#include "platform/tooltips.h"
#include "shell/mainwindow.h"
#include "shell/recipewindowlist.h"
#include "views/recipewindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace larnowe;
using namespace larnowe::test;
using namespace std::string_literals;

namespace {

using Field = RecipeField;

const std::string kSoup = "1/2/97\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0"s;
const QString kDead = QStringLiteral("111-dead");

std::string entryBytes(const std::string& path, const std::string& caption,
                       const std::string& record) {
    return journalEntryBytes(path, caption, record);
}

// A main window with a journal in a private state folder, in a scratch
// current directory.
struct Scene {
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    QByteArray previousStateHome = qgetenv("XDG_STATE_HOME");
    QString recovery;
    FakePlatform fakes;
    std::unique_ptr<JournalFolder> folder;
    ToolTips toolTips;
    std::unique_ptr<MainWindow> main;

    // The system calls behind the entries' content, given the folder.
    using CallsFor = std::function<FileSyscalls(const QString& recovery)>;

    explicit Scene(const CallsFor& callsFor = {}) {
        QDir::setCurrent(dir.path());
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        recovery = QString::fromStdString(programStateFolder()) + QStringLiteral("/recovery");
        folder = std::make_unique<JournalFolder>(
            recovery.toStdString(), callsFor ? callsFor(recovery) : FileSyscalls::real());
        Platform p = fakes.services();
        p.journal = folder.get();
        main = std::make_unique<MainWindow>(p, toolTips);
    }
    ~Scene() {
        main.reset();
        folder.reset();
        qputenv("XDG_STATE_HOME", previousStateHome);
        QDir::setCurrent(previousDir);
    }

    RecoveryJournal& journal() { return *main->recoveryJournal(); }
    RecipeWindow* newRecipe() {
        main->newRecipe();
        return main->recipes().activeWindow();
    }
    RecipeWindow* open(const QString& path) {
        fakes.fileDialogs.openAnswers << path;
        main->openRecipe();
        // A large recipe is read in the background, under the busy cursor.
        if (!QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 60000))
            return nullptr;
        return main->recipes().activeWindow();
    }
    QString own(int serial) const {
        return recovery + u'/' + QString::fromStdString(entryName(folder->sessionId(), serial));
    }
    QStringList files() const {
        return QDir(recovery).entryList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // What a run that ended left behind: its entries, made as it makes them.
    QString plant(const QString& name, const QByteArray& content, time_t mtime = 1000) {
        QDir().mkpath(recovery);
        ::chmod(QFile::encodeName(recovery).constData(), 0700);
        QString path = recovery + u'/' + name;
        writeBytes(path, content);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        return path;
    }
    QString plantDead(int serial, const std::string& content, time_t mtime = 1000) {
        return plant(QString::fromStdString(entryName(kDead.toStdString(), serial)),
                     QByteArray::fromStdString(content), mtime);
    }
};

// Key presses carrying the characters, so any character can be typed.
void typeInto(QWidget* field, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

void typeSoup(RecipeWindow* c) {
    typeInto(c->lineEdit(RecipeField::Date), QStringLiteral("1/2/97"));
    typeInto(c->memo(RecipeField::Ingredients), QStringLiteral("Water"));
    QTest::keyClick(c->memo(RecipeField::Ingredients), Qt::Key_Return);
    typeInto(c->memo(RecipeField::Ingredients), QStringLiteral("Salt"));
    typeInto(c->lineEdit(RecipeField::RecipeName), QStringLiteral("Soup"));
    typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("Me"));
}

bool allModified(const RecipeWindow* c) {
    for (int f = 0; f < kRecipeFieldCount; ++f)
        if (!c->document()->isFieldModified(Field(f)))
            return false;
    return true;
}

// What an entry brings back: the recipe a start after a crash opens from it,
// and what Save then writes.
struct Recovered {
    int windows = 0;
    QStringList fields;
    QString caption;
    QString path; // empty for a recipe with no file
    QByteArray record;
    // What the document keeps of whether Windows-1252 holds each field is
    // what the whole text says.
    bool trackingHolds = true;
};

Recovered recover(const QByteArray& entry) {
    Scene s;
    s.plantDead(0, entry.toStdString());
    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    Recovered out;
    out.windows = s.main->recipes().count();
    if (out.windows != 1)
        return out;
    const RecipeWindow* c = s.main->recipes().windowAt(0);
    out.fields = fieldsOf(c);
    out.caption = c->windowTitle();
    out.path = c->document()->filePath();
    for (const RecipeField f : kRecipeFieldOrder)
        out.trackingHolds =
            out.trackingHolds && c->document()->holdsInCp1252(f) ==
                                     holdsInCp1252(c->document()->fieldText(f).toStdString());
    out.record = QByteArray::fromStdString(
        encodeRecord(encodeSnapshot(snapshotRecipe(*c->document())).views()));
    s.journal().flush();
    return out;
}

std::optional<JournalEntry> entryIn(const QString& path) {
    return decodeJournalEntry(readBytes(path).toStdString());
}

// The soup file's entry of version 2: Date, Ingredients and Recipe From
// edited, then a record cut off half-way.
JournalEntry editedSoupEntry(const std::string& path) {
    JournalEntry e{path, "Soup", kSoup};
    e.baseLengths = JournalFieldLengths{6, 4, 10, 0, 2};
    e.edits = {{0, 6, 0, "!"}, {2, 6, 4, "Pepper"}, {4, 0, 2, "Gran"}};
    return e;
}

enum class Settle { Save, SaveFails, CloseNo, CloseYesSaveFails, CloseYesSaveAsCancelled };
enum class Bad {
    Symlink,
    Fifo,
    WorldWritable,
    GroupWritable,
    OtherOwner,
    Torn,
    Empty,
    NotAJournal,
    TooBig,
    Folder,
    LiveOwner
};

// What the user does in a recipe before the crash.
enum class Typing {
    Keys,
    BreaksAndBackspace,
    DeleteSelection,
    Paste,
    UndoRedo,
    BeyondTheBasicPlane,
    EveryField,
    BackToTheBase,
    Random
};

enum class Folders {
    RecoveryWorldWritable,
    RecoveryGroupWritable,
    RecoveryOthers,
    StateWorldWritable,
    StateOthers,
    StateLinkToWorldWritable,
    RecoveryLinkToOthers,
    // Taken:
    StateLinkToPrivate,
    RecoveryReadableByOthers,
};

} // namespace

Q_DECLARE_METATYPE(Settle)
Q_DECLARE_METATYPE(Bad)
Q_DECLARE_METATYPE(Folders)
Q_DECLARE_METATYPE(Typing)
Q_DECLARE_METATYPE(larnowe::MessageBoxes::Button)

class TestRecoveryJournal : public QObject {
    Q_OBJECT
private slots:
    void typingWritesTheRecordASaveWould_data();
    void typingWritesTheRecordASaveWould();
    void entryGoesOnlyWhenTheChangesAreSettled_data();
    void entryGoesOnlyWhenTheChangesAreSettled();
    void exitLeavesNothingBehind();
    void typingAppendsOnlyTheEdits();
    void documentEditsRebuildTheText();
    void replayEqualsTyping_data();
    void replayEqualsTyping();
    void largeLogIsFoldedIntoANewBase();
    void failedJournalWriteLosesNothing();
    void tornAppendIsCutBeforeTheNext();
    void entryLostOnDiskIsWrittenWhole_data();
    void entryLostOnDiskIsWrittenWhole();
    void failingJournalIsToldWhenTheUserIsFree();
    void userIsFreeAfterQuietOutsideBoxesAndMenus();
    void foldersOthersMayChangeAreRefused_data();
    void foldersOthersMayChangeAreRefused();
    void refusedFolderIsToldAtStart();
    void terminationSignalFlushesWithoutRemoving_data();
    void terminationSignalFlushesWithoutRemoving();
    void recoveryRestoresAndAdopts();
    void recoveredEditsGoOnInTheirEntry();
    void editsThatDoNotFitTheBaseAreLeftOut();
    void pathsComeBackAsTheyAre_data();
    void pathsComeBackAsTheyAre();
    void pathNoFileNameHoldsIsLeftOut();
    void recoveryReadsEachEntryWhenItsWindowOpens();
    void changedHeadIsNeverAdopted();
    void entryOfAnOlderBuildComesBackAsANewRecipe();
    void newRecipesAreNumberedAsNewWouldNumberThem();
    void recoveryAnswers_data();
    void recoveryAnswers();
    void recoverySkipsUnsoundEntries_data();
    void recoverySkipsUnsoundEntries();
};

void TestRecoveryJournal::typingWritesTheRecordASaveWould_data() {
    QTest::addColumn<QByteArray>("file"); // empty: a new recipe
    QTest::addColumn<Field>("field");     // typed into at its end
    QTest::addColumn<QString>("typed");   // empty: the soup, into every field
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("caption");

    QTest::newRow("new recipe") << QByteArray() << RecipeField::Date << QString()
                                << QByteArray::fromStdString(kSoup) << QStringLiteral("Untitled1");
    // Untouched fields keep their bytes: the Windows-1252 name and the memo's
    // lone CR, which the widget shows as a line break.
    const QByteArray cp1252 =
        QByteArray::fromStdString("1/2/97\0\0Caf\xe9\0\0Milk\rFoam\0\0\0\0Me\0\0"s);
    QTest::newRow("opened Windows-1252 recipe")
        << cp1252 << RecipeField::Date << QStringLiteral("8")
        << QByteArray::fromStdString("1/2/978\0\0Caf\xe9\0\0Milk\rFoam\0\0\0\0Me\0\0"s)
        << QStringLiteral("Caf\u00e9");
    // Text Windows-1252 cannot hold: the whole recipe goes to UTF-8, the
    // untouched fields transcoded from their bytes, the lone CR kept.
    QTest::newRow("Windows-1252 recipe, typed beyond it")
        << cp1252 << RecipeField::RecipeFrom << QStringLiteral("\u03a9")
        << QByteArray::fromStdString("1/2/97\0\0Caf\xc3\xa9\0\0Milk\rFoam\0\0\0\0Me\xce\xa9\0\0"s)
        << QStringLiteral("Caf\u00e9");
}

void TestRecoveryJournal::typingWritesTheRecordASaveWould() {
    QFETCH(QByteArray, file);
    QFETCH(Field, field);
    QFETCH(QString, typed);
    QFETCH(QByteArray, record);
    QFETCH(QString, caption);

    Scene s;
    std::string path;
    RecipeWindow* c = nullptr;
    if (file.isEmpty()) {
        c = s.newRecipe();
    } else {
        const QString p = s.dir.filePath(QStringLiteral("cafe.txt"));
        writeBytes(p, file);
        c = s.open(p);
        path = p.toStdString();
    }
    QVERIFY(c);
    s.journal().flush();
    QVERIFY2(!QFileInfo::exists(s.recovery), "loading is no change");
    if (typed.isEmpty()) {
        typeSoup(c);
    } else {
        auto* line = qobject_cast<QLineEdit*>(c->fieldWidget(field));
        line->end(false);
        typeInto(line, typed);
    }

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.own(0)), 3000);
    const QByteArray entry = readBytes(s.own(0));
    const Recovered back = recover(entry);
    QCOMPARE(back.record, record);
    QCOMPARE(back.fields, fieldsOf(c));
    QCOMPARE(back.caption, caption);
    QCOMPARE(back.path, QString::fromStdString(path));
    // An opened recipe's base is its file as it is; what was typed follows it.
    const std::optional<JournalEntry> e = decodeJournalEntry(entry.toStdString());
    QVERIFY(e);
    if (!file.isEmpty()) {
        QCOMPARE(QByteArray::fromStdString(e->record), file);
        QCOMPARE(e->edits.size(), std::size_t(1));
    }
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(s.own(0)).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(s.recovery).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestRecoveryJournal::entryGoesOnlyWhenTheChangesAreSettled_data() {
    QTest::addColumn<Settle>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("saved") << Settle::Save << false;
    QTest::newRow("save failed") << Settle::SaveFails << true;
    QTest::newRow("closed, No") << Settle::CloseNo << false;
    QTest::newRow("closed, Yes, save failed") << Settle::CloseYesSaveFails << true;
    QTest::newRow("closed, Yes, Save As cancelled") << Settle::CloseYesSaveAsCancelled << false;
}

void TestRecoveryJournal::entryGoesOnlyWhenTheChangesAreSettled() {
    QFETCH(Settle, how);
    QFETCH(bool, kept);

    Scene s;
    RecipeWindow* c = s.newRecipe();
    typeSoup(c);
    s.journal().flush();
    const QByteArray before = readBytes(s.own(0));
    QVERIFY(!before.isEmpty());

    const QString target = s.dir.filePath(QStringLiteral("soup.txt"));
    auto& messages = s.fakes.messages;
    auto& files = s.fakes.files;
    switch (how) {
    case Settle::Save:
        s.fakes.fileDialogs.saveAnswers << target;
        s.main->saveRecipe();
        QCOMPARE(readBytes(target), QByteArray::fromStdString(kSoup));
        break;
    case Settle::SaveFails:
        s.fakes.fileDialogs.saveAnswers << target;
        files.failOpenWrite = ENOSPC;
        files.writeOpenFailures = 1;
        s.main->saveRecipe();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("An error occurred while saving")});
        break;
    case Settle::CloseNo:
        messages.answers << MessageBoxes::No;
        QVERIFY(c->close());
        break;
    case Settle::CloseYesSaveFails:
        messages.answers << MessageBoxes::Yes;
        s.fakes.fileDialogs.saveAnswers << target;
        files.failOpenWrite = ENOSPC;
        files.writeOpenFailures = 1;
        QVERIFY(!c->close());
        break;
    case Settle::CloseYesSaveAsCancelled:
        messages.answers << MessageBoxes::Yes;
        s.fakes.fileDialogs.saveAnswers << QString();
        QVERIFY(c->close());
        break;
    }
    s.journal().flush();
    QCOMPARE(QFile::exists(s.own(0)), kept);
    if (kept)
        QCOMPARE(readBytes(s.own(0)), before);

    // The next edit after a save is journaled again, now with the file as
    // its base.
    if (how == Settle::Save) {
        typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("!"));
        s.journal().flush();
        QCOMPARE(entryIn(s.own(0))->record, kSoup);
        const Recovered back = recover(readBytes(s.own(0)));
        QCOMPARE(back.record,
                 QByteArray::fromStdString("1/2/97\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me!\0\0"s));
        QCOMPARE(back.path, target);
    }
}

void TestRecoveryJournal::exitLeavesNothingBehind() {
    auto s = std::make_unique<Scene>();
    const QString recovery = s->recovery;
    typeSoup(s->newRecipe());
    typeSoup(s->newRecipe());
    s->journal().flush();
    QCOMPARE(s->files().size(), 3); // two entries and this run's lock

    s->fakes.messages.answers << MessageBoxes::No << MessageBoxes::No;
    QVERIFY(s->main->close());
    s->main.reset();
    s->folder.reset();
    QCOMPARE(QDir(recovery).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                      QDir::NoDotAndDotDot),
             QStringList());
}

// Typing into a recipe of megabytes writes each edit, never the recipe
// again: the entry grows by what was typed, in place.
void TestRecoveryJournal::typingAppendsOnlyTheEdits() {
    Scene s;
    const QString path = s.dir.filePath(QStringLiteral("big.txt"));
    std::string lines;
    while (lines.size() < (std::size_t(4) << 20))
        lines += "250 g flour, 2 eggs, a pinch of salt\r\n";
    const std::string big = encodeRecipe({"1/2/97", "Big", lines, "Stir.", "Me"});
    writeBytes(path, QByteArray::fromStdString(big));
    RecipeWindow* c = s.open(path);
    QVERIFY(c);
    QPlainTextEdit* memo = c->memo(RecipeField::Ingredients);
    memo->moveCursor(QTextCursor::Start);
    typeInto(memo, QStringLiteral("More "));
    s.journal().flush();
    const qint64 first = QFileInfo(s.own(0)).size();
    const ino_t inode = inodeOf(s.own(0));
    QVERIFY(first > qint64(big.size()));
    typeInto(memo, QStringLiteral("salt"));
    QTest::keyClick(memo, Qt::Key_Backspace);
    s.journal().flush();
    typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("!"));
    s.journal().flush();
    QCOMPARE(inodeOf(s.own(0)), inode);
    QVERIFY2(QFileInfo(s.own(0)).size() - first < 300, "more than the edits were written");

    const std::optional<JournalEntry> e = entryIn(s.own(0));
    QVERIFY(e);
    QCOMPARE(e->record, big);
    QCOMPARE(e->edits.size(), std::size_t(4)); // "More ", "salt", Backspace, "!"
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));
}

// Whatever the widgets do to a field, the edits the document tells of, made
// one after another on the text it started with, give its text.
void TestRecoveryJournal::documentEditsRebuildTheText() {
    RecipeDocument recipe;
    RecipeWindow window(recipe);
    RecipeDocument* doc = &recipe;
    const std::string loaded = times("flour\r\nsugar\r\n", 10);
    doc->setLoadedField(RecipeField::Ingredients, QStringLiteral("flour\nsugar\n").repeated(10),
                        loaded);
    doc->setFieldText(RecipeField::Date, QStringLiteral("1/2/97"));
    std::array<QString, kRecipeFieldCount> shadow;
    for (const RecipeField f : kRecipeFieldOrder)
        shadow[std::size_t(f)] = doc->fieldText(f);
    int edits = 0;
    int withBytes = 0;
    connect(doc, &RecipeDocument::fieldEdited, this, [&](const RecipeDocument::Edit& e) {
        QString& text = shadow[std::size_t(e.field)];
        if (e.before) {
            // Known without a look at the text: its length then, and the text
            // of bytes the field was loaded from.
            QCOMPARE(e.beforeLength, text.size());
            if (!e.before->empty())
                QCOMPARE(text.size(), doc->textOfBytes(e.field, *e.before, doc->encoding())
                                          .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                          .size());
            ++withBytes;
        }
        QVERIFY(e.position >= 0 && e.removed >= 0 && e.position + e.removed <= text.size());
        text.replace(e.position, e.removed, e.added);
        ++edits;
    });

    RandomEdits random;
    random.memo = window.memo(RecipeField::Ingredients);
    random.line = window.lineEdit(RecipeField::RecipeFrom);
    random.pieces = {QStringLiteral("a"), QStringLiteral("\u00e9"), QStringLiteral("\U0001F36E"),
                     QStringLiteral("x\ny")};
    // The program's own changes are edits too.
    random.other = [&](const std::function<int(int)>& pick) {
        doc->setFieldText(pick(1) ? RecipeField::Directions : RecipeField::RecipeName,
                          random.pieces[pick(3)].repeated(pick(3)));
    };
    makeRandomEdits(random, 20, 400, [&](int) {
        for (const RecipeField f : kRecipeFieldOrder)
            if (shadow[std::size_t(f)] != doc->fieldText(f))
                return false;
        return true;
    });
    for (const RecipeField f : kRecipeFieldOrder)
        QCOMPARE(shadow[std::size_t(f)], doc->fieldText(f));
    QVERIFY(edits > 300);
    QCOMPARE(withBytes > 0, true); // the first change of the loaded memo
}

void TestRecoveryJournal::replayEqualsTyping_data() {
    QTest::addColumn<QByteArray>("file"); // none: a new recipe
    QTest::addColumn<Typing>("typing");
    const QByteArray soup = QByteArray::fromStdString(kSoup);
    // A memo the window shows otherwise than its bytes: a lone CR, U+2028.
    const QByteArray oddMemo = QByteArray("a\rb\xE2\x80\xA8") + "c\r\nd";
    const QByteArray odd = record({"1/2/97", "Odd", oddMemo, "", ""});
    const QByteArray cp1252 = record({"1/2/97", "Cr\xE8me", "Cr\xE8me\r\nSucre", "", ""});
    const std::pair<const char*, Typing> typings[] = {
        {"keys", Typing::Keys},
        {"breaks and Backspace", Typing::BreaksAndBackspace},
        {"Delete over lines", Typing::DeleteSelection},
        {"paste", Typing::Paste},
        {"undo and redo", Typing::UndoRedo},
        {"beyond the basic plane", Typing::BeyondTheBasicPlane},
        {"every field", Typing::EveryField},
        {"back to the base", Typing::BackToTheBase},
        {"random", Typing::Random}};
    // Long enough to go into the window a piece at a time.
    QTest::addRow("keys, long memo")
        << record({"1/2/97", "Long", QByteArray("flour, sugar\r\n").repeated(20000), "", ""})
        << Typing::Keys;
    QTest::addRow("random, long memo")
        << record({"1/2/97", "Long", QByteArray("flour, sugar\r\n").repeated(20000), "", ""})
        << Typing::Random;
    for (const auto& [name, typing] : typings) {
        QTest::addRow("%s, soup", name) << soup << typing;
        QTest::addRow("%s, odd line ends", name) << odd << typing;
        QTest::addRow("%s, Windows-1252", name) << cp1252 << typing;
        QTest::addRow("%s, new recipe", name) << QByteArray() << typing;
    }
}

// Whatever the user did, recovery gives back the text they saw, and a field
// they brought back to what it was, its bytes.
void TestRecoveryJournal::replayEqualsTyping() {
    QFETCH(QByteArray, file);
    QFETCH(Typing, typing);
    Scene s;
    RecipeWindow* c = nullptr;
    if (file.isNull()) {
        c = s.newRecipe();
    } else {
        const QString path = s.dir.filePath(QStringLiteral("recipe.txt"));
        writeBytes(path, file);
        c = s.open(path);
    }
    QVERIFY(c);
    QPlainTextEdit* memo = c->memo(RecipeField::Ingredients);
    const auto key = [](QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w, Qt::Key(k), m);
    };
    switch (typing) {
    case Typing::Keys:
        memo->moveCursor(QTextCursor::End);
        typeInto(memo, QStringLiteral("xyz"));
        memo->moveCursor(QTextCursor::Start);
        typeInto(memo, QStringLiteral("ab"));
        break;
    case Typing::BreaksAndBackspace:
        memo->moveCursor(QTextCursor::End);
        key(memo, Qt::Key_Return);
        typeInto(memo, QStringLiteral("line"));
        key(memo, Qt::Key_Return, Qt::ShiftModifier);
        memo->moveCursor(QTextCursor::StartOfBlock);
        for (int i = 0; i < 3; ++i)
            key(memo, Qt::Key_Backspace);
        break;
    case Typing::DeleteSelection: {
        if (memo->document()->isEmpty())
            type(memo, QStringLiteral("one\ntwo\nthree"));
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(std::max(1, memo->document()->characterCount() - 2),
                           QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        key(memo, Qt::Key_Delete);
        break;
    }
    case Typing::Paste:
        memo->moveCursor(QTextCursor::Start);
        QApplication::clipboard()->setText(QStringLiteral("one\ntwo\r\nthree\n"));
        memo->paste();
        break;
    case Typing::UndoRedo:
        typeInto(memo, QStringLiteral("abc"));
        key(memo, Qt::Key_Return);
        typeInto(memo, QStringLiteral("def"));
        memo->undo();
        memo->undo();
        memo->redo();
        break;
    case Typing::BeyondTheBasicPlane:
        memo->moveCursor(QTextCursor::End);
        type(memo, QStringLiteral("\U0001F372\U0001F36E"));
        key(memo, Qt::Key_Backspace);
        type(c->lineEdit(RecipeField::RecipeName), QStringLiteral("\U0001F372"));
        break;
    case Typing::EveryField:
        for (const RecipeField f : kRecipeFieldOrder) {
            if (QPlainTextEdit* m = c->memo(f)) {
                m->moveCursor(QTextCursor::End);
                typeInto(m, QStringLiteral("+"));
            } else {
                c->lineEdit(f)->end(false);
                typeInto(c->lineEdit(f), QStringLiteral("+"));
            }
        }
        break;
    case Typing::BackToTheBase:
        memo->moveCursor(QTextCursor::End);
        typeInto(memo, QStringLiteral("x"));
        key(memo, Qt::Key_Backspace);
        typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("y"));
        break;
    case Typing::Random: {
        RandomEdits random;
        random.memo = memo;
        random.line = c->lineEdit(RecipeField::RecipeName);
        random.pieces = {QStringLiteral("a"), QStringLiteral("\u00e9"),
                         QStringLiteral("\U0001F36E"), QStringLiteral("x\ny")};
        makeRandomEdits(random, 7, 150, [](int) { return true; });
        break;
    }
    }
    s.journal().flush();
    QVERIFY(QFile::exists(s.own(0)));
    const Recovered back = recover(readBytes(s.own(0)));
    QCOMPARE(back.windows, 1);
    QCOMPARE(back.fields, fieldsOf(c));
    QVERIFY(back.trackingHolds);
    if (typing == Typing::BackToTheBase && !file.isNull()) {
        // The memo is its bytes again, odd line ends and encoding too.
        const auto memoBytes = [](const QByteArray& bytes) {
            return fieldAt(decodeRecipe(bytes.toStdString()).fields, RecipeField::Ingredients);
        };
        QCOMPARE(memoBytes(back.record), memoBytes(file));
    }
}

// Once the edits outgrow their base and typing pauses, the entry is written
// anew with everything in its base.
void TestRecoveryJournal::largeLogIsFoldedIntoANewBase() {
    Scene s;
    RecipeWindow* c = s.newRecipe();
    typeInto(c->lineEdit(RecipeField::Date), QStringLiteral("1"));
    s.journal().flush();
    QTextCursor(c->memo(RecipeField::Directions)->document())
        .insertText(QStringLiteral("Stir.\n").repeated(12000));
    typeInto(c->lineEdit(RecipeField::Date), QStringLiteral("2"));
    s.journal().flush(); // appended: flushing never takes a new base
    QCOMPARE(entryIn(s.own(0))->edits.size(), std::size_t(3));
    const ino_t appendedTo = inodeOf(s.own(0));

    typeInto(c->lineEdit(RecipeField::Date), QStringLiteral("3"));
    QTRY_VERIFY_WITH_TIMEOUT(inodeOf(s.own(0)) != appendedTo, 3000);
    s.journal().flush();
    std::optional<JournalEntry> e = entryIn(s.own(0));
    QVERIFY(e);
    QCOMPARE(e->edits.size(), std::size_t(0));
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));
    // Edits go on after the new base.
    typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("Me"));
    s.journal().flush();
    e = entryIn(s.own(0));
    QCOMPARE(e->edits.size(), std::size_t(1));
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));
}

// Each step of a write that fails, as a kill at that moment would leave it:
// what is on disk still reads, nothing is left beside it, and once the disk
// takes writes again the entry holds all that was typed, each edit once.
void TestRecoveryJournal::failedJournalWriteLosesNothing() {
    std::unique_ptr<SyscallFaults> faults;
    Scene s([&faults](const QString& recovery) {
        faults = std::make_unique<SyscallFaults>(QString(), recovery);
        return faults->calls();
    });
    RecipeWindow* c = s.newRecipe();
    // The first write, the base, fails.
    faults->fail(SyscallFaults::Write, SyscallFaults::SafetyCopy, ENOSPC, 1);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("could not write entry 0: No space")));
    typeSoup(c);
    s.journal().flush();
    QVERIFY(!QFile::exists(s.own(0)));
    QCoreApplication::processEvents(); // the writer's word
    typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("?"));
    s.journal().flush();
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));

    // Then the appends.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("could not write entry 0: No space")));
    for (const SyscallFaults::Call call :
         {SyscallFaults::Open, SyscallFaults::Write, SyscallFaults::Sync, SyscallFaults::Close}) {
        QCoreApplication::processEvents();
        faults->fail(call, SyscallFaults::SafetyCopy, ENOSPC, 1);
        typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("!"));
        s.journal().flush();
        QVERIFY(entryIn(s.own(0)));
        QCOMPARE(s.files().size(), 2); // the entry and the lock: no temporary file left
    }
    QCoreApplication::processEvents();
    typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral("?"));
    s.journal().flush();
    QCOMPARE(fieldsOf(c).last(), QStringLiteral("Me?!!!!?"));
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));
}

// An append cut off half-way leaves a torn record, which would hide every
// record after it: the next append goes in its place.
void TestRecoveryJournal::tornAppendIsCutBeforeTheNext() {
    auto tear = std::make_shared<std::atomic<bool>>(false);
    Scene s([tear](const QString&) {
        FileSyscalls calls = FileSyscalls::real();
        calls.write = [tear, real = calls.write](int fd, const void* data, std::size_t n) {
            if (!tear->exchange(false))
                return real(fd, data, n);
            real(fd, data, n / 2);
            errno = ENOSPC;
            return ssize_t(-1);
        };
        return calls;
    });
    RecipeWindow* c = s.newRecipe();
    QPlainTextEdit* memo = c->memo(RecipeField::Ingredients);
    typeInto(memo, QStringLiteral("Water"));
    s.journal().flush();
    const qint64 whole = QFileInfo(s.own(0)).size();

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("could not write entry 0: No space")));
    tear->store(true);
    typeInto(memo, QStringLiteral(" and salt"));
    s.journal().flush();
    QVERIFY(QFileInfo(s.own(0)).size() > whole); // half a record
    QCOMPARE(entryIn(s.own(0))->edits.size(), std::size_t(1));

    QCoreApplication::processEvents();
    typeInto(memo, QStringLiteral(", pepper"));
    s.journal().flush();
    QCOMPARE(entryIn(s.own(0))->edits.size(), std::size_t(3));
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));
}

void TestRecoveryJournal::entryLostOnDiskIsWrittenWhole_data() {
    QTest::addColumn<bool>("removed");
    QTest::addRow("removed") << true;
    QTest::addRow("cut short") << false;
}

// An entry gone from the disk, or shorter than the edits it was given, takes
// no more appends: the next write puts it there whole.
void TestRecoveryJournal::entryLostOnDiskIsWrittenWhole() {
    QFETCH(bool, removed);
    Scene s;
    RecipeWindow* c = s.newRecipe();
    QPlainTextEdit* memo = c->memo(RecipeField::Ingredients);
    typeInto(memo, QStringLiteral("Water"));
    s.journal().flush();
    QVERIFY(removed ? QFile::remove(s.own(0)) : QFile::resize(s.own(0), 8));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("could not write entry 0: ")));
    typeInto(memo, QStringLiteral(" and salt"));
    s.journal().flush();
    QCoreApplication::processEvents();
    typeInto(memo, QStringLiteral(", pepper"));
    s.journal().flush();
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));
}

namespace {

QString noticeFor(const QString& folder, const QString& reason) {
    return QStringLiteral("Unsaved changes cannot be kept for recovery in ") + folder +
           QStringLiteral(": ") + reason;
}

} // namespace

void TestRecoveryJournal::failingJournalIsToldWhenTheUserIsFree() {
    // Every entry write fails while failing holds an errno.
    auto failing = std::make_shared<std::atomic<int>>(ENOSPC);
    Scene s([failing](const QString&) {
        FileSyscalls calls = FileSyscalls::real();
        calls.write = [failing, real = calls.write](int fd, const void* data, std::size_t n) {
            if (const int err = failing->load(); err != 0) {
                errno = err;
                return ssize_t(-1);
            }
            return real(fd, data, n);
        };
        return calls;
    });
    FakeUserActivity& user = s.fakes.activity;
    RecipeWindow* c = s.newRecipe();
    const QRegularExpression warning(QStringLiteral("could not write entry 0: No space"));
    QTest::ignoreMessage(QtWarningMsg, warning);
    QTest::ignoreMessage(QtWarningMsg, warning);
    const auto type = [&](const QString& text) {
        typeInto(c->lineEdit(RecipeField::RecipeFrom), text);
        s.journal().flush();
        QCoreApplication::processEvents(); // the writer's outcome
    };

    // The box waits for a moment that suits the user, typing on meanwhile.
    type(QStringLiteral("w"));
    QVERIFY(user.waiting);
    QCOMPARE(user.quiet, RecoveryJournal::kNoticePause);
    type(QStringLiteral("x"));
    QCOMPARE(user.waits, 1);
    QCOMPARE(s.fakes.messages.calls.size(), 0);
    const QStringList once{noticeFor(s.recovery, QStringLiteral("I/O error 28."))};
    user.idleNow();
    QCOMPARE(s.fakes.messages.texts(), once);
    QCOMPARE(s.fakes.messages.calls[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(s.fakes.messages.calls[0].buttons, MessageBoxes::Ok);

    // Failing on, nothing more is said.
    type(QStringLiteral("y"));
    QVERIFY(!user.waiting);
    QCOMPARE(s.fakes.messages.texts(), once);

    // Once it has worked, a new failure is told again.
    failing->store(0);
    type(QStringLiteral("z"));
    QVERIFY(fieldsOf(c).last().endsWith(QStringLiteral("xyz")));
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));
    failing->store(ENOSPC);
    type(QStringLiteral("!"));
    QVERIFY(user.waiting);
    // Put right before the user is free, it is not told at all.
    failing->store(0);
    type(QStringLiteral("?"));
    QVERIFY(!user.waiting);
    failing->store(ENOSPC);
    QTest::ignoreMessage(QtWarningMsg, warning);
    type(QStringLiteral("."));
    user.idleNow();
    QCOMPARE(s.fakes.messages.texts().size(), 2);
    QCOMPARE(s.fakes.messages.texts().last(), once.first());
}

// The real service: free only after the quiet asked for, and never while a
// box or a menu is open.
void TestRecoveryJournal::userIsFreeAfterQuietOutsideBoxesAndMenus() {
    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QtUserActivity activity;
    int freed = 0;
    QElapsedTimer sinceKey;
    qint64 quietWhenFreed = -1;
    const auto free = [&] {
        ++freed;
        quietWhenFreed = sinceKey.elapsed();
    };
    constexpr std::chrono::milliseconds quiet{200};

    activity.whenIdle(quiet, free);
    for (int i = 0; i < 4; ++i) {
        sinceKey.start(); // before the key, so never later than the service's clock
        typeInto(&window, QStringLiteral("k"));
        QTest::qWait(100);
    }
    QCOMPARE(freed, 0);
    QTRY_COMPARE_WITH_TIMEOUT(freed, 1, 2000);
    QVERIFY(quietWhenFreed >= quiet.count());

    QDialog box(&window);
    box.setModal(true);
    box.show();
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Item"));
    for (QWidget* open : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&menu)}) {
        if (open == &menu)
            menu.popup(window.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(activity.isBusy());
        const int before = freed;
        activity.whenIdle(std::chrono::milliseconds(10), free);
        QTest::qWait(400);
        QCOMPARE(freed, before);
        open->close();
        QTRY_COMPARE_WITH_TIMEOUT(freed, before + 1, 2000);
    }

    activity.whenIdle(std::chrono::milliseconds(10), free);
    activity.cancelWait();
    QTest::qWait(100);
    QCOMPARE(freed, 3);
}

void TestRecoveryJournal::foldersOthersMayChangeAreRefused_data() {
    QTest::addColumn<Folders>("folders");
    QTest::addColumn<bool>("used");
    QTest::newRow("recovery/ world-writable") << Folders::RecoveryWorldWritable << false;
    QTest::newRow("recovery/ group-writable") << Folders::RecoveryGroupWritable << false;
    QTest::newRow("recovery/ another user's") << Folders::RecoveryOthers << false;
    QTest::newRow("state folder world-writable") << Folders::StateWorldWritable << false;
    QTest::newRow("state folder another user's") << Folders::StateOthers << false;
    QTest::newRow("state folder a link to a world-writable one")
        << Folders::StateLinkToWorldWritable << false;
    QTest::newRow("recovery/ a link to another user's") << Folders::RecoveryLinkToOthers << false;
    QTest::newRow("state folder a link to a private one") << Folders::StateLinkToPrivate << true;
    QTest::newRow("recovery/ readable by others") << Folders::RecoveryReadableByOthers << true;
}

void TestRecoveryJournal::foldersOthersMayChangeAreRefused() {
    QFETCH(Folders, folders);
    QFETCH(bool, used);

    Scene s;
    const QString state = QFileInfo(s.recovery).path();
    const QString elsewhere = s.dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const auto mode = [](const QString& path, mode_t m) {
        return ::chmod(QFile::encodeName(path).constData(), m) == 0;
    };
    const auto give = [](const QString& path) {
        return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    };
    QVERIFY(QDir().mkpath(QFileInfo(state).path()));
    switch (folders) {
    case Folders::StateLinkToWorldWritable:
    case Folders::StateLinkToPrivate:
        QVERIFY(mode(elsewhere, folders == Folders::StateLinkToPrivate ? 0700 : 0777));
        QVERIFY(QFile::link(elsewhere, state));
        break;
    case Folders::RecoveryLinkToOthers:
        QVERIFY(QDir().mkpath(state));
        QVERIFY(mode(state, 0700));
        if (!give(elsewhere))
            QSKIP("changing a folder's owner needs root");
        QVERIFY(QFile::link(elsewhere, s.recovery));
        break;
    default:
        break;
    }
    // An entry a dead run left, written while the folder was still private.
    const QString dead = s.plantDead(0, entryBytes("", "Untitled1", "\0\0Pie\0\0\0\0\0\0\0\0"s));
    QString changed = s.recovery;
    mode_t m = 0;
    switch (folders) {
    case Folders::RecoveryWorldWritable:
        m = 0777;
        break;
    case Folders::RecoveryGroupWritable:
        m = 0770;
        break;
    case Folders::RecoveryReadableByOthers:
        m = 0755;
        break;
    case Folders::StateWorldWritable:
        changed = state;
        m = 0777;
        break;
    case Folders::RecoveryOthers:
    case Folders::StateOthers:
        if (!give(folders == Folders::StateOthers ? state : s.recovery))
            QSKIP("changing a folder's owner needs root");
        break;
    default:
        break;
    }
    if (m != 0)
        QVERIFY(mode(changed, m));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(changed).constData(), &before), 0);

    s.fakes.messages.answers << MessageBoxes::None;
    offerRecovery(s.journal(), s.fakes.messages);
    typeSoup(s.newRecipe());
    s.journal().flush();

    QCOMPARE(s.fakes.messages.texts().contains(QString::fromStdString(recoveryQuestion(1))), used);
    QCOMPARE(QFile::exists(s.own(0)), used);
    QVERIFY(QFile::exists(dead));
    QCOMPARE(s.folder->writeEntry(1, journalEntryBytes(JournalEntry{})), used ? 0 : EPERM);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(changed).constData(), &after), 0);
    // Refused, a folder is left as it is; taken, recovery/ is made private.
    QCOMPARE(after.st_mode & 0777,
             used && changed == s.recovery ? mode_t(0700) : before.st_mode & 0777);
    QCOMPARE(after.st_uid, before.st_uid);
}

// A folder that may not be used is told of at the start, before any typing,
// and only once.
void TestRecoveryJournal::refusedFolderIsToldAtStart() {
    Scene s;
    s.plantDead(0, entryBytes("", "Untitled1", "\0\0Pie\0\0\0\0\0\0\0\0"s));
    QVERIFY(::chmod(QFile::encodeName(s.recovery).constData(), 0777) == 0);
    offerRecovery(s.journal(), s.fakes.messages);
    QVERIFY(s.fakes.messages.calls.isEmpty());
    s.fakes.activity.idleNow();
    const QStringList once{noticeFor(s.recovery, QStringLiteral("File access denied."))};
    QCOMPARE(s.fakes.messages.texts(), once);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "could not write entry 0: Operation not permitted")));
    typeSoup(s.newRecipe());
    s.journal().flush();
    QCoreApplication::processEvents();
    QVERIFY(!s.fakes.activity.waiting);
    QCOMPARE(s.fakes.messages.texts(), once);
}

void TestRecoveryJournal::terminationSignalFlushesWithoutRemoving_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGQUIT") << SIGQUIT;
}

void TestRecoveryJournal::terminationSignalFlushesWithoutRemoving() {
    QFETCH(int, signal);
    // Started from a script's background job, the test may have inherited
    // SIGINT and SIGQUIT ignored, which the program leaves so.
    std::signal(signal, SIG_DFL);
    Scene s;
    RecipeWindow* c = s.newRecipe();
    typeSoup(c);
    s.journal().flush();
    typeInto(c->lineEdit(RecipeField::RecipeFrom), QStringLiteral(" too"));

    TerminationSignals endings;
    int received = 0;
    connect(&endings, &TerminationSignals::received, this, [&](int got) {
        QCOMPARE(got, signal);
        ++received;
        s.journal().flush(); // what main() does before it ends the process
    });
    ::kill(::getpid(), signal);
    QTRY_COMPARE(received, 1);
    // The latest text at once, not when the edit's delay is up.
    const Recovered back = recover(readBytes(s.own(0)));
    QCOMPARE(back.record,
             QByteArray::fromStdString("1/2/97\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me too\0\0"s));
    QCOMPARE(back.caption, QStringLiteral("Untitled1"));
}

void TestRecoveryJournal::recoveryRestoresAndAdopts() {
    if (!OtherProgramLock::available())
        QSKIP("flock(1) is not installed");
    Scene s;
    const QString original = s.dir.filePath(QStringLiteral("soup.txt"));
    const std::string edited = "1/2/98\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0"s;
    // Two runs that ended, the newer entry first in name order.
    s.plant(QStringLiteral("222-a.0.entry"),
            QByteArray::fromStdString(entryBytes(original.toStdString(), "Soup", edited)), 2000);
    s.plant(QStringLiteral("111-b.4.entry"),
            QByteArray::fromStdString(entryBytes("", "Untitled1", "\0\0Pie\0\0\0\0\0\0\0\0"s)),
            1000);
    s.plant(QStringLiteral("111-b.5.entry.tmp"), QByteArray("larnowe-journal 2\npath"));
    s.plant(QStringLiteral("session-111-b.lock"), QByteArray());
    // A run still going: its lock is held, its entry is not ours to offer.
    const QString live =
        s.plant(QStringLiteral("333-c.0.entry"),
                QByteArray::fromStdString(entryBytes("", "Untitled1", "\0\0\0\0\0\0\0\0\0\0"s)));
    const QString liveLock = s.plant(QStringLiteral("session-333-c.lock"), QByteArray());
    OtherProgramLock running(liveLock, QStringLiteral("-x"));
    QVERIFY(running.holding());

    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    QCOMPARE(s.fakes.messages.texts(),
             QStringList{QStringLiteral(
                 "Larnowe was not closed properly. Do you wish to recover 2 unsaved recipes?")});
    QCOMPARE(s.fakes.messages.calls[0].kind, MessageBoxes::Kind::Confirm);
    // Esc does not answer No here: it would throw the recipes away.
    QCOMPARE(s.fakes.messages.calls[0].buttons,
             MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::EscapeCloses);

    // Oldest first, so the newest is the active one.
    RecipeWindowList& windows = s.main->recipes();
    QCOMPARE(windows.count(), 2);
    RecipeWindow* pie = windows.windowAt(1);
    RecipeWindow* soup = windows.windowAt(0);
    QCOMPARE(pie->windowTitle(), QStringLiteral("Untitled1"));
    QCOMPARE(fieldsOf(pie), (QStringList{"", "Pie", "", "", ""}));
    QVERIFY(!pie->document()->savesToFile());
    QCOMPARE(soup->windowTitle(), QStringLiteral("Soup"));
    QCOMPARE(fieldsOf(soup), (QStringList{"1/2/98", "Soup", "Water\nSalt", "", "Me"}));
    QVERIFY(soup->document()->savesToFile());
    QCOMPARE(soup->document()->filePath(), original);
    QVERIFY(allModified(pie));
    QVERIFY(allModified(soup));

    // Both are this run's entries now; the dead run's leftovers are gone and
    // the running copy's files are as they were.
    s.journal().flush();
    QStringList expected{"333-c.0.entry", "session-333-c.lock", QFileInfo(s.own(0)).fileName(),
                         QFileInfo(s.own(1)).fileName(),
                         QString::fromStdString(sessionLockName(s.folder->sessionId()))};
    expected.sort();
    QCOMPARE(s.files(), expected);
    QCOMPARE(recover(readBytes(s.own(1))).record, QByteArray::fromStdString(edited));
    QCOMPARE(readBytes(live),
             QByteArray::fromStdString(entryBytes("", "Untitled1", "\0\0\0\0\0\0\0\0\0\0"s)));

    // Save goes back to the recipe's own file, byte for byte; its entry goes.
    s.main->saveRecipe();
    QCOMPARE(readBytes(original), QByteArray::fromStdString(edited));
    s.journal().flush();
    QVERIFY(!QFile::exists(s.own(1)));
    // Closing the other asks the save question.
    s.fakes.messages.answers << MessageBoxes::No;
    QVERIFY(pie->close());
    QCOMPARE(s.fakes.messages.texts().last(), QStringLiteral("Do you wish to save your changes?"));
    s.journal().flush();
    QVERIFY(!QFile::exists(s.own(0)));
}

// An entry's edits come back on its base, up to a record cut off by the
// kill; the entry becomes this run's and goes on where its good records end.
void TestRecoveryJournal::recoveredEditsGoOnInTheirEntry() {
    Scene s;
    const QString original = s.dir.filePath(QStringLiteral("soup.txt"));
    writeBytes(original, QByteArray::fromStdString(kSoup));
    std::string entry = journalEntryBytes(editedSoupEntry(original.toStdString()));
    const std::size_t good = entry.size();
    entry += "edit 4 1 0 0 4 0123";
    s.plantDead(3, entry);
    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    QCOMPARE(s.main->recipes().count(), 1);
    RecipeWindow* c = s.main->recipes().windowAt(0);
    QCOMPARE(fieldsOf(c), (QStringList{"1/2/97!", "Soup", "Water\nPepper", "", "Gran"}));
    QCOMPARE(c->windowTitle(), QStringLiteral("Soup"));
    QCOMPARE(c->document()->filePath(), original);
    QVERIFY(allModified(c));
    // The recovered text is where undo starts.
    QVERIFY(!c->memo(RecipeField::Ingredients)->document()->isUndoAvailable());

    // Adopted as it is, then appended to: the torn record goes.
    QCOMPARE(QFileInfo(s.own(0)).size(), qint64(entry.size()));
    const ino_t inode = inodeOf(s.own(0));
    typeInto(c->lineEdit(RecipeField::RecipeName), QStringLiteral("!"));
    s.journal().flush();
    QCOMPARE(inodeOf(s.own(0)), inode);
    QCOMPARE(readBytes(s.own(0)).left(qsizetype(good)),
             QByteArray::fromStdString(entry.substr(0, good)));
    QCOMPARE(entryIn(s.own(0))->edits.size(), std::size_t(4));
    QCOMPARE(recover(readBytes(s.own(0))).fields, fieldsOf(c));

    // Save writes the text; the Recipe Name no edit touched before stays the
    // file's own bytes.
    s.main->saveRecipe();
    QCOMPARE(readBytes(original),
             QByteArray::fromStdString("1/2/97!\0\0Soup!\0\0Water\r\nPepper\0\0\0\0Gran\0\0"s));
}

// A base that no longer shows the text its edits were counted in (here its
// lengths say otherwise) comes back without them, rather than with them in
// the wrong places; the entry is written anew to match.
void TestRecoveryJournal::editsThatDoNotFitTheBaseAreLeftOut() {
    Scene s;
    JournalEntry e = editedSoupEntry("");
    e.baseLengths[2] = 11;
    s.plantDead(0, journalEntryBytes(e));
    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    QCOMPARE(s.main->recipes().count(), 1);
    RecipeWindow* c = s.main->recipes().windowAt(0);
    QCOMPARE(fieldsOf(c), (QStringList{"1/2/97", "Soup", "Water\nSalt", "", "Me"}));
    s.journal().flush();
    const std::optional<JournalEntry> now = entryIn(s.own(0));
    QVERIFY(now);
    QCOMPARE(now->edits.size(), std::size_t(0));
    QCOMPARE(now->baseLengths, (JournalFieldLengths{6, 4, 10, 0, 2}));
}

void TestRecoveryJournal::pathsComeBackAsTheyAre_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("newline") << QStringLiteral("Pea\nsoup.txt");
    QTest::newRow("newlines only") << QStringLiteral("\n\n");
    QTest::newRow("control characters") << QStringLiteral("\x01\t\r\x7f.txt");
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u03a9 \U0001F372.txt");
    QTest::newRow("header words") << QStringLiteral("x\ncaption 4\nSoup\nrecord 1 ");
}

// A recipe opened from any file name comes back after a crash with that
// name, so Save writes it back.
void TestRecoveryJournal::pathsComeBackAsTheyAre() {
    QFETCH(QString, name);
    QByteArray entry;
    const std::string edited = "1/2/97!\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0"s;
    QString path;
    {
        Scene crashed;
        path = crashed.dir.filePath(name);
        writeBytes(path, QByteArray::fromStdString(kSoup));
        RecipeWindow* c = crashed.open(path);
        QVERIFY(c);
        QCOMPARE(c->document()->filePath(), path);
        typeInto(c->lineEdit(RecipeField::Date), QStringLiteral("!"));
        crashed.journal().flush();
        entry = readBytes(crashed.own(0));
        QVERIFY(entry.contains(QFile::encodeName(path)));
        // The folder outlives the run.
        crashed.dir.setAutoRemove(false);
    }
    Scene s;
    s.plantDead(0, entry.toStdString());
    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    QCOMPARE(s.main->recipes().count(), 1);
    RecipeWindow* c = s.main->recipes().windowAt(0);
    QCOMPARE(c->document()->filePath(), path);
    QVERIFY(c->document()->savesToFile());
    s.main->saveRecipe();
    QCOMPARE(s.fakes.fileDialogs.saveRequests.size(), 0);
    QCOMPARE(readBytes(path), QByteArray::fromStdString(edited));
    QDir(QFileInfo(path).path()).removeRecursively();
}

// Text that no file name gives back as it is (a lone surrogate) would send
// Save to another file: the recipe comes back as a new one instead.
void TestRecoveryJournal::pathNoFileNameHoldsIsLeftOut() {
    Scene s;
    RecipeWindow* c = s.newRecipe();
    c->document()->setFile(s.dir.path() + u'/' + QChar(0xD800) + QStringLiteral(".txt"));
    typeSoup(c);
    s.journal().flush();
    const Recovered back = recover(readBytes(s.own(0)));
    QCOMPARE(back.path, QString());
    QCOMPARE(back.record, QByteArray::fromStdString(kSoup));
}

void TestRecoveryJournal::recoveryReadsEachEntryWhenItsWindowOpens() {
    Scene s;
    s.plantDead(0, entryBytes("", "Untitled1", "\0\0Pie\0\0\0\0\0\0\0\0"s), 1000);
    const QString second =
        s.plantDead(1, entryBytes("", "Untitled1", "\0\0Tart\0\0\0\0\0\0\0\0"s), 2000);
    // Once the first window is open, the second entry changes on disk: read
    // only now, it comes back as it now is.
    connect(&s.main->recipes(), &RecipeWindowList::created, this, [&] {
        if (s.main->recipes().count() == 1)
            writeBytes(second, QByteArray::fromStdString(
                                   entryBytes("", "Untitled1", "\0\0Flan\0\0\0\0\0\0\0\0"s)));
    });
    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    QCOMPARE(s.main->recipes().count(), 2);
    QCOMPARE(s.main->recipes().at(1)->fieldText(RecipeField::RecipeName), QStringLiteral("Pie"));
    QCOMPARE(s.main->recipes().at(0)->fieldText(RecipeField::RecipeName), QStringLiteral("Flan"));
}

// An entry the program wrote for an opened file, each byte of its head
// changed in turn: none is ever taken for a file, neither the one it named
// nor another.
void TestRecoveryJournal::changedHeadIsNeverAdopted() {
    QByteArray entry;
    QString path;
    {
        Scene crashed;
        path = crashed.dir.filePath(QStringLiteral("soup.txt"));
        writeBytes(path, QByteArray::fromStdString(kSoup));
        RecipeWindow* c = crashed.open(path);
        QVERIFY(c);
        typeInto(c->lineEdit(RecipeField::Date), QStringLiteral("!"));
        crashed.journal().flush();
        entry = readBytes(crashed.own(0));
        crashed.dir.setAutoRemove(false);
    }
    const qsizetype recordAt = entry.indexOf(QByteArray::fromStdString(kSoup));
    QVERIFY(recordAt > 0);
    QVERIFY(decodeJournalEntry(entry.toStdString()));
    for (qsizetype i = 0; i < recordAt; ++i) {
        QByteArray changed = entry;
        changed[i] = char(changed[i] ^ 0x01);
        Scene s;
        s.plantDead(0, changed.toStdString());
        s.fakes.messages.answers << MessageBoxes::Yes;
        offerRecovery(s.journal(), s.fakes.messages);
        QVERIFY2(s.fakes.messages.calls.isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(s.main->recipes().count(), 0);
    }
    QDir(QFileInfo(path).path()).removeRecursively();
}

// An entry of version 2 (a released build's), whose hash vouches for its
// record but not for its path: the text comes back, as a new recipe, and
// the user is told which file it named.
void TestRecoveryJournal::entryOfAnOlderBuildComesBackAsANewRecipe() {
    Scene s;
    const QString path = s.dir.filePath(QStringLiteral("soup.txt"));
    const std::string pathBytes = QFile::encodeName(path).toStdString();
    const std::string record = kSoup;
    const std::string hash = [&] {
        char t[17];
        std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(xxh64(record)));
        return std::string(t);
    }();
    std::string v2 = "larnowe-journal 2\npath " + std::to_string(pathBytes.size()) + "\n" +
                     pathBytes + "\ncaption 4\nSoup\nbase " + std::to_string(record.size()) + " " +
                     hash + " 6 4 10 0 2\n" + record;
    JournalTail tail{v2.size(), 1, xxh64(record)};
    appendJournalEdit(v2, {0, 6, 0, "!"}, tail);
    s.plantDead(0, v2);
    s.main->newRecipe();
    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);

    QCOMPARE(s.main->recipes().count(), 2);
    const RecipeWindow* c = s.main->recipes().windowAt(0);
    QCOMPARE(fieldsOf(c), (QStringList{"1/2/97!", "Soup", "Water\nSalt", "", "Me"}));
    QVERIFY(!c->document()->savesToFile());
    QVERIFY(c->document()->filePath().isEmpty());
    QCOMPARE(c->windowTitle(), QStringLiteral("Untitled2"));
    QCOMPARE(s.fakes.messages.texts().last(),
             QStringLiteral("The file name of a recovered recipe could not be checked, so it "
                            "comes back as a new recipe: ") +
                 path);
    // It goes on in an entry of this run's version, which vouches for all.
    s.journal().flush();
    const std::optional<JournalEntry> own = entryIn(s.own(1));
    QVERIFY(own);
    QVERIFY(own->headVouched);
    QCOMPARE(own->filePath, std::string());
}

// Two new recipes of two runs, both Untitled1 then, come back as New would
// number them now.
void TestRecoveryJournal::newRecipesAreNumberedAsNewWouldNumberThem() {
    Scene s;
    s.plant(QStringLiteral("111-a.0.entry"),
            QByteArray::fromStdString(entryBytes("", "Untitled1", "\0\0Pie\0\0\0\0\0\0\0\0"s)),
            1000);
    s.plant(QStringLiteral("222-b.0.entry"),
            QByteArray::fromStdString(entryBytes("", "Untitled1", "\0\0Tart\0\0\0\0\0\0\0\0"s)),
            2000);
    s.main->newRecipe();
    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    RecipeWindowList& windows = s.main->recipes();
    QCOMPARE(windows.count(), 3);
    QCOMPARE(windows.windowAt(2)->windowTitle(), QStringLiteral("Untitled1"));
    QCOMPARE(windows.windowAt(1)->windowTitle(), QStringLiteral("Untitled2"));
    QCOMPARE(fieldsOf(windows.windowAt(1))[1], QStringLiteral("Pie"));
    QCOMPARE(windows.windowAt(0)->windowTitle(), QStringLiteral("Untitled3"));
    QCOMPARE(fieldsOf(windows.windowAt(0))[1], QStringLiteral("Tart"));
}

void TestRecoveryJournal::recoveryAnswers_data() {
    QTest::addColumn<int>("planted");
    QTest::addColumn<MessageBoxes::Button>("answer");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("left"); // the dead run's entries still on disk

    QTest::newRow("nothing to recover") << 0 << MessageBoxes::None << 0 << 0;
    QTest::newRow("No drops them") << 3 << MessageBoxes::No << 0 << 0;
    QTest::newRow("box closed keeps them") << 3 << MessageBoxes::None << 0 << 3;
    QTest::newRow("Yes, ten at most") << 12 << MessageBoxes::Yes << 10 << 2;
}

void TestRecoveryJournal::recoveryAnswers() {
    QFETCH(int, planted);
    QFETCH(MessageBoxes::Button, answer);
    QFETCH(int, windows);
    QFETCH(int, left);

    Scene s;
    for (int i = 0; i < planted; ++i)
        s.plantDead(i, entryBytes("", "Untitled1", "\0\0Pie\0\0\0\0\0\0\0\0"s), 1000 + i);
    s.fakes.messages.answers << answer;
    offerRecovery(s.journal(), s.fakes.messages);

    const QStringList asked = s.fakes.messages.texts();
    if (planted == 0) {
        QCOMPARE(asked, QStringList());
        QVERIFY2(!QFileInfo::exists(s.recovery), "a start with nothing to recover makes nothing");
        return;
    }
    // One question for them all, the window limit's box never.
    QCOMPARE(asked, QStringList{QString::fromStdString(recoveryQuestion(planted))});
    QCOMPARE(s.main->recipes().count(), windows);
    int dead = 0;
    for (const QString& name : s.files())
        if (name.startsWith(kDead + u'.'))
            ++dead;
    QCOMPARE(dead, left);
    // What stays on disk is offered again at the next start.
    if (left > 0) {
        Scene next;
        for (const QString& name : s.files())
            if (name.startsWith(kDead + u'.'))
                next.plant(name, readBytes(s.recovery + u'/' + name));
        offerRecovery(next.journal(), next.fakes.messages);
        QCOMPARE(next.fakes.messages.texts(),
                 QStringList{QString::fromStdString(recoveryQuestion(left))});
    }
}

void TestRecoveryJournal::recoverySkipsUnsoundEntries_data() {
    QTest::addColumn<Bad>("bad");
    QTest::newRow("symlink to an entry elsewhere") << Bad::Symlink;
    QTest::newRow("FIFO") << Bad::Fifo;
    QTest::newRow("world-writable") << Bad::WorldWritable;
    QTest::newRow("group-writable") << Bad::GroupWritable;
    QTest::newRow("another user's") << Bad::OtherOwner;
    QTest::newRow("torn") << Bad::Torn;
    QTest::newRow("empty") << Bad::Empty;
    QTest::newRow("not a journal") << Bad::NotAJournal;
    QTest::newRow("too big") << Bad::TooBig;
    QTest::newRow("a folder") << Bad::Folder;
    QTest::newRow("owner still running") << Bad::LiveOwner;
}

void TestRecoveryJournal::recoverySkipsUnsoundEntries() {
    QFETCH(Bad, bad);

    Scene s;
    const std::string good = entryBytes("", "Untitled1", "\0\0Pie\0\0\0\0\0\0\0\0"s);
    s.plantDead(0, good);
    QString name = QString::fromStdString(entryName(kDead.toStdString(), 1));
    const QString elsewhere = s.dir.filePath(QStringLiteral("elsewhere.entry"));
    std::unique_ptr<OtherProgramLock> running;
    QString path = s.recovery + u'/' + name;
    const QByteArray encodedPath = QFile::encodeName(path);
    switch (bad) {
    case Bad::Symlink:
        writeBytes(elsewhere, QByteArray::fromStdString(good));
        QVERIFY(QFile::link(elsewhere, path));
        break;
    case Bad::Fifo:
        QCOMPARE(::mkfifo(encodedPath.constData(), 0600), 0);
        break;
    case Bad::WorldWritable:
    case Bad::GroupWritable:
        s.plantDead(1, good);
        ::chmod(encodedPath.constData(), bad == Bad::WorldWritable ? 0602 : 0620);
        break;
    case Bad::OtherOwner:
        s.plantDead(1, good);
        if (::chown(encodedPath.constData(), 65534, 65534) != 0)
            QSKIP("changing a file's owner needs root");
        break;
    case Bad::Torn:
        s.plantDead(1, good.substr(0, good.size() - 3));
        break;
    case Bad::Empty:
        s.plantDead(1, "");
        break;
    case Bad::NotAJournal:
        s.plantDead(1, kSoup);
        break;
    case Bad::TooBig:
        s.plantDead(1, good);
        QCOMPARE(::truncate(encodedPath.constData(), off_t(JournalFolder::kMaxEntryBytes) + 1), 0);
        break;
    case Bad::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Bad::LiveOwner:
        if (!OtherProgramLock::available())
            QSKIP("flock(1) is not installed");
        name = QStringLiteral("333-beef.0.entry");
        path = s.plant(name, QByteArray::fromStdString(good));
        running = std::make_unique<OtherProgramLock>(
            s.plant(QStringLiteral("session-333-beef.lock"), QByteArray()), QStringLiteral("-x"));
        QVERIFY(running->holding());
        break;
    }
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    s.fakes.messages.answers << MessageBoxes::Yes;
    offerRecovery(s.journal(), s.fakes.messages);
    QCOMPARE(s.fakes.messages.texts(), QStringList{QString::fromStdString(recoveryQuestion(1))});
    QCOMPARE(s.main->recipes().count(), 1);
    QCOMPARE(s.main->recipes().at(0)->fieldText(RecipeField::RecipeName), QStringLiteral("Pie"));
    // Left exactly as it was, and nothing followed out of the folder.
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    if (bad == Bad::Symlink)
        QCOMPARE(readBytes(elsewhere), QByteArray::fromStdString(good));
}

QTEST_MAIN(TestRecoveryJournal)
#include "tst_recoveryjournal.moc"
