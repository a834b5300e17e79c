// A journal write of a 10 MiB recipe, split where the program splits it: the
// snapshot of the fields on the user-interface thread (all that typing ever
// waits for: the whole recipe the first time, then the fields edited since),
// and the encoding and the synced write of the entry on the writer's thread.

#include "core/journal.h"
#include "core/ovkrecord.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/journalfolder.h"
#include "recipetext.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

using namespace larnowe;

namespace {

constexpr int kMiB = 10;

std::string directions() {
    std::string text;
    const std::string mib = bench::recipeText();
    for (int i = 0; i < kMiB; ++i)
        text += mib;
    return text;
}

// A recipe holding the text in Directions, as typed (no bytes behind it) or
// as loaded and untouched (the file's bytes are copied with the snapshot).
struct Window {
    RecipeDocument child;
    std::string bytes = directions();
    explicit Window(bool loaded) {
        QString shown = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (loaded)
            child.setLoadedField(RecipeField::Directions, shown, bytes);
        else
            child.setFieldText(RecipeField::Directions, shown);
        child.setFieldText(RecipeField::RecipeName, QStringLiteral("Bread"));
    }
};

void BM_SnapshotOnUiThread(benchmark::State& state) {
    Window w(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotRecipe(w.child));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(w.bytes.size()));
    state.SetLabel(state.range(0) != 0 ? "loaded, unchanged" : "typed");
}
BENCHMARK(BM_SnapshotOnUiThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What later writes cost while the typing stays in a small field: only the
// fields that changed are read again.
void BM_SnapshotOfOneSmallField(benchmark::State& state) {
    Window w(true);
    RecipeSnapshot snapshot = snapshotRecipe(w.child);
    for (auto _ : state) {
        snapshotField(w.child, RecipeField::Date, snapshot);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_SnapshotOfOneSmallField)->Unit(benchmark::kMicrosecond);

void BM_EntryWriteOnWorker(benchmark::State& state) {
    Window w(false);
    const RecipeSnapshot snapshot = snapshotRecipe(w.child);
    QTemporaryDir dir;
    JournalFolder folder(dir.filePath(QStringLiteral("recovery")).toStdString());
    for (auto _ : state) {
        JournalEntry entry{"", "Bread", encodeRecipe(encodeRecipeSnapshot(snapshot).bytes)};
        if (folder.writeEntry(0, encodeJournalEntry(entry)) != 0) {
            state.SkipWithError("the entry could not be written");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(w.bytes.size()));
}
BENCHMARK(BM_EntryWriteOnWorker)->Unit(benchmark::kMillisecond);

} // namespace
