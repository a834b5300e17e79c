// 1 MiB of recipe text laid out by the printer text stream onto a real QPrinter
// writing PDF, the way Print draws a job. print_vs_paps.sh compares the whole
// run against paps turning the same text into PostScript:
//   bench_printpdf --write-text FILE        writes the text and exits
//   bench_printpdf --print-file FILE OUT    prints FILE once to OUT (PDF)
//   bench_printpdf [benchmark flags]        the in-process benchmarks

#include "core/printstream.h"
#include "printing/qtprintsurface.h"
#include "recipetext.h"

#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace larnowe;

namespace {

// Forwards to the Qt surface, counting the width measurements.
class CountingSurface final : public PrintSurface {
public:
    explicit CountingSurface(PrintSurface& real) : m_real(real) {}
    std::int64_t measures = 0;
    int pages = 1;

    bool startJob(const std::string& docName) override { return m_real.startJob(docName); }
    void endJob() override { m_real.endJob(); }
    void newPage() override {
        ++pages;
        m_real.newPage();
    }
    int pageWidth() override { return m_real.pageWidth(); }
    int pageHeight() override { return m_real.pageHeight(); }
    int verticalDpi() override { return m_real.verticalDpi(); }
    void selectFont(const std::string& face, ColorValue color, int heightDots,
                    FontStyle style) override {
        m_real.selectFont(face, color, heightDots, style);
    }
    Extent measure(std::string_view utf8) override {
        ++measures;
        return m_real.measure(utf8);
    }
    int cellHeight() override { return m_real.cellHeight(); }
    int averageCharWidth() override { return m_real.averageCharWidth(); }
    void drawText(int x, int y, std::string_view utf8) override { m_real.drawText(x, y, utf8); }

private:
    PrintSurface& m_real;
};

// A4 with the margins of the test printer: what Print lays out on.
void setUpPdf(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(18, 36, 18, 36), QPageLayout::Point);
}

struct RunResult {
    std::int64_t measures = 0;
    int pages = 0;
    bool ok = false;
};

RunResult printText(const std::string& text, const QString& pdfPath,
                    PrinterTextStream::FitSearch search) {
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdfPath);
    QtPrintSurface qt(printer);
    CountingSurface surface(qt);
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
    result.measures = surface.measures;
    result.pages = surface.pages;
    result.ok = true;
    return result;
}

std::int64_t countChars(const std::string& text) {
    std::int64_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void BM_PrintPdf(benchmark::State& state, PrinterTextStream::FitSearch search) {
    const std::string text = bench::recipeText();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    RunResult last;
    for (auto _ : state) {
        last = printText(text, path, search);
        if (!last.ok) {
            state.SkipWithError("the PDF printer did not open");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["measures_per_char"] = double(last.measures) / double(countChars(text));
    state.counters["pages"] = last.pages;
    state.counters["pdf_bytes"] = double(QFile(path).size());
}

BENCHMARK_CAPTURE(BM_PrintPdf, bisect, PrinterTextStream::FitSearch::Bisect)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PrintPdf, drop_last_char, PrinterTextStream::FitSearch::DropLastChar)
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

int printFile(const char* in, const char* out) {
    QFile file(QString::fromLocal8Bit(in));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", in);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const RunResult r = printText(bytes.toStdString(), QString::fromLocal8Bit(out),
                                  PrinterTextStream::FitSearch::Bisect);
    if (!r.ok)
        return 1;
    std::printf("pages %d, measures per char %.3f\n", r.pages,
                double(r.measures) / double(countChars(bytes.toStdString())));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-text") == 0)
        return writeText(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--print-file") == 0)
        return printFile(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
