#pragma once

#include <memory>
#include <optional>

namespace larnowe {

class PrintSurface; // core/printstream.h

// The printer service: the current printer, which lives for the whole run and
// starts as the system's default, the two printer dialogs, and print jobs on
// the current printer.
class PrintService {
public:
    virtual ~PrintService() = default;

    // False when the system has no default printer (none installed, none made
    // the default, or the print server cannot be reached).
    virtual bool hasDefaultPrinter() = 0;
    // The print dialog, starting from the current printer and the copy count
    // last confirmed. On confirmation the printer chosen there becomes current
    // and the copy count is returned; jobs on it still carry one copy each.
    // std::nullopt when cancelled.
    virtual std::optional<int> runPrintDialog() = 0;
    // The printer set-up dialog (printer, paper, orientation). True when
    // confirmed: the choice then replaces the current printer.
    virtual bool runSetupDialog() = 0;
    // A surface for one job on the current printer; the job starts when the
    // surface's startJob is called.
    virtual std::unique_ptr<PrintSurface> makeSurface() = 0;
};

// The print module's entry: makes the service; the caller owns it.
using MakePrintService = PrintService* (*)();
inline constexpr char kMakePrintServiceEntry[] = "larnowe_make_print_service";

} // namespace larnowe
