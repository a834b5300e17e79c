/*
 * Times PrinterTextStream laying out the sample recipe text on a fake surface that draws nothing,
 * so the cost is the stream's own work plus the walk over each measured string. Each iteration
 * opens a new stream, writes the whole text and closes it. The surface outlives the iterations and
 * adds up its measure() calls, which are reported per character for both fit searches at two page
 * widths.
 */
#include "core/printstream.h"
#include "recipetext.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

using namespace larnowe;

namespace {

// Monospaced: 10 dots per character, cell 24; counts measurements. Measuring
// walks the string as a real one would, so long probes cost more.
class CountingSurface final : public PrintSurface {
public:
    explicit CountingSurface(int widthDots) : m_width(widthDots) {}

    std::int64_t measures = 0;
    std::int64_t drawn = 0;

    bool startJob(const std::string&) override { return true; }
    void endJob() override {}
    void newPage() override {}
    int pageWidth() override { return m_width; }
    int pageHeight() override { return 66 * 26; }
    int verticalDpi() override { return 144; }
    void selectFont(const std::string&, ColorValue, int, FontStyle) override {}
    Extent measure(std::string_view utf8) override {
        ++measures;
        int chars = 0;
        // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte "é" counts once and
        // measures 10 dots, not 20.
        for (char c : utf8)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return {10 * chars, 24};
    }
    int cellHeight() override { return 24; }
    int averageCharWidth() override { return 10; }
    void drawText(int, int, std::string_view utf8) override {
        // Bytes, not characters; the sum gives the timing loop a result to keep alive.
        drawn += static_cast<std::int64_t>(utf8.size());
    }

private:
    int m_width;
};

const std::string& sample() {
    // Built on the first call, which comes before the timing loop, then shared by the later runs.
    static const std::string text = bench::recipeText();
    return text;
}

std::int64_t characters(const std::string& s) {
    std::int64_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Args: fit search (0 bisect, 1 drop one at a time), printable width in characters.
void BM_LayOutRecipeText(benchmark::State& state) {
    const std::string& text = sample();
    const auto search = state.range(0) == 0 ? PrinterTextStream::FitSearch::Bisect
                                            : PrinterTextStream::FitSearch::DropLastChar;
    // At 10 dots a character, an argument of 80 gives a page 800 dots wide.
    CountingSurface surface(10 * static_cast<int>(state.range(1)));
    for (auto _ : state) {
        PrinterTextStream stream(surface);
        stream.setFitSearch(search);
        stream.open();
        stream.write(text);
        stream.close();
        benchmark::DoNotOptimize(surface.drawn);
    }
    const std::int64_t chars = characters(text);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * chars);
    // The call count spans all iterations, so the divisor must too: 1500 calls over 3 iterations
    // of 1000 characters give 0.5.
    state.counters["measures/char"] =
        static_cast<double>(surface.measures) / static_cast<double>(state.iterations() * chars);
}

BENCHMARK(BM_LayOutRecipeText)
    ->ArgNames({"dropOneAtATime", "widthChars"})
    ->ArgsProduct({{0, 1}, {80, 30}})
    ->Unit(benchmark::kMillisecond);

} // namespace
