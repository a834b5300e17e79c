/*
 * Plays the print service from lists of prepared answers, counting dialogs and job starts. A setup
 * answer replaces the current printer, whose sizes go to surfaces made afterwards. The callbacks
 * capture the service, so it must outlive its surfaces.
 */
#include "fakeprint.h"

namespace larnowe::test {

std::optional<int> FakePrintService::runPrintDialog() {
    ++printDialogs;
    return printAnswers.isEmpty() ? std::nullopt : printAnswers.takeFirst();
}

bool FakePrintService::runSetupDialog() {
    ++setupDialogs;
    const std::optional<FakePrinter> answer =
        setupAnswers.isEmpty() ? std::nullopt : setupAnswers.takeFirst();
    if (answer)
        current = *answer;
    return answer.has_value();
}

std::unique_ptr<PrintSurface> FakePrintService::makeSurface() {
    auto surface = std::make_unique<RecordingSurface>(jobs);
    surface->width = current.width;
    surface->height = current.height;
    surface->dpi = current.dpi;
    surface->charWidth = &FakePrintService::charWidth;
    surface->cellExtra = kCellExtra;
    surface->boldExtraWidth = 0;
    surface->boldExtraHeight = 0;
    // Counted across all surfaces: with failStartJob at 2, the second start fails; 0 never
    // matches, as counting begins at 1.
    surface->onStartJob = [this] { return ++startJobCalls != failStartJob; };
    surface->onEndJob = [this](int job) {
        if (onEndJob)
            onEndJob(job);
    };
    return surface;
}

} // namespace larnowe::test
