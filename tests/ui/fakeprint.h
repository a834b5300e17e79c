#pragma once

// A scripted printer service whose jobs are recorded instead of printed.

#include "platform/printservice.h"
#include "recordingsurface.h"

#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace larnowe::test {

// What a job is laid out on: the printable area and the resolution.
struct FakePrinter {
    int width = 600;
    int height = 800;
    int dpi = 72; // sizes in points are then heights in dots
    friend bool operator==(const FakePrinter&, const FakePrinter&) = default;
};

class FakePrintService final : public PrintService {
public:
    // Metrics of every face: each character is half the height wide; the
    // cell is two dots taller than the character height.
    static int charWidth(int heightDots) { return heightDots / 2; }
    static constexpr int kCellExtra = 2;

    bool defaultPrinter = true;
    FakePrinter current;
    QList<std::optional<int>> printAnswers; // copies, or nullopt = cancel; cancel once used up
    QList<std::optional<FakePrinter>> setupAnswers; // nullopt = cancel; cancel once used up
    int failStartJob = 0;                           // the Nth startJob fails (1-based); 0 = never
    std::function<void(int jobIndex)> onEndJob;     // runs while a job spools

    int printDialogs = 0;
    int setupDialogs = 0;
    int startJobCalls = 0;
    std::vector<RecordedJob> jobs; // every job that started

    bool hasDefaultPrinter() override { return defaultPrinter; }
    std::optional<int> runPrintDialog() override;
    bool runSetupDialog() override;
    std::unique_ptr<PrintSurface> makeSurface() override;
};

} // namespace larnowe::test
