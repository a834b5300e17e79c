// The recovery journal's cost on a recipe whose Ingredients hold 8 or 64 MiB
// and are being typed into, split where the program splits it:
//   - the user-interface thread's share of a journal write: its CPU time
//     (CLOCK_THREAD_CPUTIME_ID) while the edits of two seconds of typing (a
//     dozen keys) are handed to the writer, and of the first write after the
//     recipe was loaded or saved, which starts the entry with a base that
//     shares the document's bytes (target: under 1 ms at 64 MiB, whatever the
//     size);
//   - a keystroke with the journal watching, beside one without;
//   - the whole write with the writer's part (encoding, appending, syncing),
//     for the edits and for a base;
//   - the snapshot a new base takes on the user-interface thread once the
//     edits have outgrown the base (a quarter of it, or 20000 records) and
//     typing has paused: the one journal cost that still follows the size.

#include "documents/openrecipes.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "documents/recoveryjournal.h"
#include "platform/journalfolder.h"
#include "platform/useractivity.h"
#include "views/recipewindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>

using namespace larnowe;

namespace {

class NoRecipes final : public OpenRecipes {
public:
    int count() const override { return 0; }
    RecipeDocument* at(int) const override { return nullptr; }
    RecipeDocument* active() const override { return nullptr; }
    RecipeDocument* create(const QString&) override { return nullptr; }
    bool close(RecipeDocument*) override { return false; }
};

class NeverIdle final : public UserActivity {
public:
    void whenIdle(std::chrono::milliseconds, Idle) override {}
    void cancelWait() override {}
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A recipe as loaded from a file of `mib` MiB into a window on screen (the
// memo's layout wraps its lines as the window's does), its journal in a
// scratch folder.
struct Recipe {
    QTemporaryDir dir;
    JournalFolder folder{dir.filePath(QStringLiteral("recovery")).toStdString()};
    NoRecipes recipes;
    NeverIdle activity;
    RecoveryJournal journal{folder, activity, recipes};
    RecipeDocument doc;
    QMdiArea area;
    RecipeWindow* window = new RecipeWindow(doc, &area);
    RecipeDocument::FieldBytes bytes;
    qsizetype shown = 0;
    bool typed = false;

    explicit Recipe(int mib, bool journaled = true) {
        area.resize(600, 400);
        area.show();
        window->show();
        std::string text;
        const std::string line = "250 g flour, 2 eggs, a pinch of salt\r\n";
        while (text.size() + line.size() <= std::size_t(mib) << 20)
            text += line;
        QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown = s.size();
        doc.setLoadedField(RecipeField::Ingredients, s, std::move(text));
        bytes = doc.fieldContent(RecipeField::Ingredients).unchanged;
        if (journaled)
            journal.watch(&doc);
    }

    // A key at the end of the first line, as the user types: a letter, or
    // every other time a BackSpace, so the line stays as long.
    void key() {
        QPlainTextEdit* memo = window->memo(RecipeField::Ingredients);
        if (memo->textCursor().position() != 37) {
            QTextCursor c = memo->textCursor();
            c.setPosition(37);
            memo->setTextCursor(c);
        }
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(memo, typed ? &backspace : &letter);
        typed = !typed;
    }

    // As after a save: the entry goes, the text shows the bytes again.
    void saved() {
        if (typed)
            key();
        journal.settled(&doc);
        journal.flush();
        doc.rememberWrittenBytes(RecipeField::Ingredients, bytes, shown);
    }
};

// Made once for all the benchmarks that use it (loading 64 MiB takes a few
// seconds), and gone before the application is.
Recipe& recipe(int mib, bool journaled = true) {
    static std::map<int, std::unique_ptr<Recipe>> made;
    static const bool cleanedUp = [] {
        qAddPostRoutine([] { made.clear(); });
        return true;
    }();
    (void)cleanedUp;
    std::unique_ptr<Recipe>& r = made[journaled ? mib : -mib];
    if (!r)
        r = std::make_unique<Recipe>(mib, journaled);
    return *r;
}

void BM_JournalWriteUiShare(benchmark::State& state) {
    Recipe& r = recipe(int(state.range(0)));
    r.key();
    r.journal.flush(); // the entry has started
    double wall = 0;
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i)
            r.key();
        const double w0 = wallMs();
        const double t0 = threadCpuMs();
        r.journal.flush();
        state.SetIterationTime((threadCpuMs() - t0) / 1e3);
        wall += wallMs() - w0;
    }
    state.counters["with_writer_ms"] = wall / double(state.iterations());
    state.SetLabel("12 keys' edits handed over; target < 1 ms");
}
BENCHMARK(BM_JournalWriteUiShare)
    ->Arg(8)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

void BM_FirstJournalWriteUiShare(benchmark::State& state) {
    Recipe& r = recipe(int(state.range(0)));
    double wall = 0;
    for (auto _ : state) {
        r.saved();
        const double w0 = wallMs();
        const double t0 = threadCpuMs();
        r.key(); // starts the entry
        r.journal.flush();
        state.SetIterationTime((threadCpuMs() - t0) / 1e3);
        wall += wallMs() - w0;
    }
    state.counters["with_writer_ms"] = wall / double(state.iterations());
    state.SetLabel("the first key and the base handed over; target < 1 ms");
}
BENCHMARK(BM_FirstJournalWriteUiShare)
    ->Arg(8)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// A key's own cost, with the journal watching (1) or none (0).
void BM_Keystroke(benchmark::State& state) {
    Recipe& r = recipe(64, state.range(0) != 0);
    for (auto _ : state)
        r.key();
    r.journal.flush();
    state.SetLabel(state.range(0) ? "journal on, 64 MiB" : "journal off, 64 MiB");
}
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a new base reads on the user-interface thread once the typed-into
// memo no longer shows its bytes.
void BM_NewBaseSnapshotOnUiThread(benchmark::State& state) {
    Recipe& r = recipe(int(state.range(0)));
    r.key();
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotRecipe(r.doc));
    r.journal.flush();
    state.SetLabel("only once the edits outgrow the base, and typing has paused");
}
BENCHMARK(BM_NewBaseSnapshotOnUiThread)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
