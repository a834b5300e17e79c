// Reading and writing a recipe whose Ingredients field is 64 MiB, beside a
// plain memchr over the same bytes as the floor to compare with.

#include "core/ovkrecord.h"
#include "core/textcodec.h"
#include "memorysource.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

using namespace larnowe;
using larnowe::test::MemorySource;

namespace {

constexpr std::size_t kFieldSize = 64u << 20;

const RecipeFields& bigRecipe() {
    static const RecipeFields f = [] {
        RecipeFields r{"1/2/97", "Soup", "", "Stir.\r\nServe.", "Me"};
        const std::string line = "250 g flour, 2 eggs, a pinch of salt\r\n";
        r.ingredients.reserve(kFieldSize);
        while (r.ingredients.size() + line.size() <= kFieldSize)
            r.ingredients += line;
        r.ingredients.resize(kFieldSize, 'x');
        return r;
    }();
    return f;
}

const std::string& bigFile() {
    static const std::string bytes = encodeRecipe(bigRecipe());
    return bytes;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bigFile().size()));
}

// The floor: one scan that finds nothing.
void BM_MemchrScan(benchmark::State& state) {
    const std::string& bytes = bigFile();
    for (auto _ : state) {
        const void* hit = std::memchr(bytes.data(), 26, bytes.size());
        benchmark::DoNotOptimize(hit);
    }
    setBytes(state);
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

void BM_DecodeFromMemory(benchmark::State& state) {
    const std::string& bytes = bigFile();
    for (auto _ : state) {
        LoadResult r = decodeRecipe(std::string_view(bytes));
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMillisecond);

// Through the 64 KiB chunk reader, as from a file.
void BM_DecodeFromSource(benchmark::State& state) {
    const std::string& bytes = bigFile();
    for (auto _ : state) {
        MemorySource source(bytes);
        LoadResult r = decodeRecipe(source);
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromSource)->Unit(benchmark::kMillisecond);

// Into a result whose strings already have the room: the reader's own cost,
// without the page faults of fresh memory.
void BM_DecodeFromMemoryReused(benchmark::State& state) {
    const std::string& bytes = bigFile();
    LoadResult r;
    for (auto _ : state) {
        decodeRecipe(std::string_view(bytes), r);
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromMemoryReused)->Unit(benchmark::kMillisecond);

void BM_DecodeFromSourceReused(benchmark::State& state) {
    const std::string& bytes = bigFile();
    LoadResult r;
    for (auto _ : state) {
        MemorySource source(bytes);
        decodeRecipe(source, r);
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromSourceReused)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
    const RecipeFields& f = bigRecipe();
    for (auto _ : state) {
        std::string bytes = encodeRecipe(f);
        benchmark::DoNotOptimize(bytes);
    }
    setBytes(state);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_EncodeReused(benchmark::State& state) {
    const RecipeFields& f = bigRecipe();
    std::string bytes;
    for (auto _ : state) {
        encodeRecipe(f, bytes);
        benchmark::DoNotOptimize(bytes);
    }
    setBytes(state);
}
BENCHMARK(BM_EncodeReused)->Unit(benchmark::kMillisecond);

// What opening adds after the reader: picking the encoding and the display text.
void BM_ChooseEncodingAndShow(benchmark::State& state) {
    const RecipeFields& f = bigRecipe();
    for (auto _ : state) {
        DisplayRecipe d = decodeRecipeForDisplay(f);
        benchmark::DoNotOptimize(d);
    }
    setBytes(state);
}
BENCHMARK(BM_ChooseEncodingAndShow)->Unit(benchmark::kMillisecond);

} // namespace
