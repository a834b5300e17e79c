// 1 MiB of recipe text laid out by the printer text stream onto a real QPrinter
// writing PDF, the way Print draws a job. print_vs_paps.sh compares the whole
// run against paps turning the same text into PostScript:
//   bench_printpdf --write-text FILE                  writes the text and exits
//   bench_printpdf --print-file FILE OUT [--qt-widths] prints FILE once to OUT (PDF)
//   bench_printpdf [benchmark flags]                  the in-process benchmarks
// --qt-widths asks Qt's font metrics for every width, as the surface did
// before it cached advances: the reference the cache is compared with.

#include "core/printstream.h"
#include "forwardingsurface.h"
#include "qtprint/qtprintsurface.h"
#include "recipetext.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace larnowe;

namespace {

// Characters as the stream counts them: lead and single bytes.
std::int64_t countChars(std::string_view text) {
    std::int64_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

enum class Widths { Cached, QtMetrics };

// Forwards to the Qt surface, counting the characters handed to measure() and
// those drawn; with Widths::QtMetrics every width comes from QFontMetrics.
class CountingSurface final : public larnowe::test::ForwardingSurface {
public:
    CountingSurface(QtPrintSurface& real, QPrinter& printer, Widths widths)
        : ForwardingSurface(real), m_qt(real), m_printer(printer), m_widths(widths) {}
    std::int64_t measureCalls = 0;
    std::int64_t measuredChars = 0;
    std::int64_t printedChars = 0;
    int pages = 1;

    void newPage() override {
        ++pages;
        m_real.newPage();
    }
    void selectFont(const std::string& face, ColorValue color, int heightDots,
                    FontStyle style) override {
        m_real.selectFont(face, color, heightDots, style);
        m_metrics.reset();
    }
    Extent measure(std::string_view utf8) override {
        ++measureCalls;
        measuredChars += countChars(utf8);
        if (m_widths == Widths::Cached)
            return m_real.measure(utf8);
        if (!m_metrics)
            m_metrics.emplace(m_qt.font(), &m_printer);
        return {
            m_metrics->horizontalAdvance(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))),
            m_metrics->height()};
    }
    void drawText(int x, int y, std::string_view utf8) override {
        printedChars += countChars(utf8);
        m_real.drawText(x, y, utf8);
    }

private:
    QtPrintSurface& m_qt;
    QPrinter& m_printer;
    Widths m_widths;
    std::optional<QFontMetrics> m_metrics;
};

// A4 with the margins of the test printer: what Print lays out on. The narrow
// page leaves 30 columns of Courier New 12 (Liberation Mono, 7.2 pt a column).
void setUpPdf(QPrinter& printer, const QString& path, bool narrow) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(false);
    const qreal side = narrow ? 189 : 18;
    printer.setPageMargins(QMarginsF(side, 36, side, 36), QPageLayout::Point);
}

struct RunResult {
    std::int64_t measureCalls = 0;
    std::int64_t measuredChars = 0; // handed to measure() by the stream
    std::int64_t summedChars = 0;   // added up from the surface's cached advances
    std::int64_t qtChars = 0;       // measured by Qt's font metrics
    std::int64_t printedChars = 0;
    int pages = 0;
    bool ok = false;

    double perPrinted(std::int64_t n) const { return double(n) / double(printedChars); }
};

RunResult printText(const std::string& text, const QString& pdfPath,
                    PrinterTextStream::FitSearch search, Widths widths, bool narrow = false) {
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdfPath, narrow);
    QtPrintSurface qt(printer);
    CountingSurface surface(qt, printer, widths);
    RunResult result;
    {
        PrinterTextStream stream(surface);
        stream.setFitSearch(search);
        if (!stream.open())
            return result;
        stream.setFont(DrawingFont{});
        stream.write(text);
        stream.close();
    }
    result.measureCalls = surface.measureCalls;
    result.measuredChars = surface.measuredChars;
    result.summedChars = qt.counts().summed;
    result.qtChars = widths == Widths::Cached ? qt.counts().byQt : surface.measuredChars;
    result.printedChars = surface.printedChars;
    result.pages = surface.pages;
    result.ok = true;
    return result;
}

void BM_PrintPdf(benchmark::State& state, PrinterTextStream::FitSearch search, Widths widths,
                 bool narrow) {
    const std::string text = bench::recipeText();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    RunResult last;
    for (auto _ : state) {
        last = printText(text, path, search, widths, narrow);
        if (!last.ok) {
            state.SkipWithError("the PDF printer did not open");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    // Per printed character: characters the stream hands to measure(), those
    // whose advances the surface adds up, those Qt's font metrics measure.
    state.counters["measured"] = last.perPrinted(last.measuredChars);
    state.counters["summed"] = last.perPrinted(last.summedChars);
    state.counters["by_qt"] = last.perPrinted(last.qtChars);
    state.counters["calls"] = last.perPrinted(last.measureCalls);
    state.counters["pages"] = last.pages;
    state.counters["pdf_bytes"] = double(QFile(path).size());
}

using Search = PrinterTextStream::FitSearch;
BENCHMARK_CAPTURE(BM_PrintPdf, bisect, Search::Bisect, Widths::Cached, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PrintPdf, bisect_30_columns, Search::Bisect, Widths::Cached, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PrintPdf, bisect_qt_widths, Search::Bisect, Widths::QtMetrics, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PrintPdf, bisect_qt_widths_30_columns, Search::Bisect, Widths::QtMetrics, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PrintPdf, drop_last_char, Search::DropLastChar, Widths::Cached, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int writeText(const char* path) {
    const std::string text = bench::recipeText();
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}

int printFile(const char* in, const char* out, Widths widths) {
    QFile file(QString::fromLocal8Bit(in));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", in);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const RunResult r =
        printText(bytes.toStdString(), QString::fromLocal8Bit(out), Search::Bisect, widths);
    if (!r.ok)
        return 1;
    std::printf("pages %d; per printed character: measured %.3f, summed %.3f, by Qt %.4f, "
                "calls %.3f\n",
                r.pages, r.perPrinted(r.measuredChars), r.perPrinted(r.summedChars),
                r.perPrinted(r.qtChars), r.perPrinted(r.measureCalls));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-text") == 0)
        return writeText(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--print-file") == 0) {
        const bool qtWidths = argc == 5 && std::strcmp(argv[4], "--qt-widths") == 0;
        if (argc == 5 && !qtWidths)
            return 2;
        return printFile(argv[2], argv[3], qtWidths ? Widths::QtMetrics : Widths::Cached);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
