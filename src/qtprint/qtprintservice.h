#pragma once

#include "platform/printservice.h"

#include <memory>

class QPrinter;

namespace larnowe {

// The printer service on Qt PrintSupport (CUPS underneath).
class QtPrintService final : public PrintService {
public:
    QtPrintService();
    ~QtPrintService() override;

    bool hasDefaultPrinter() override;
    std::optional<int> runPrintDialog() override;
    bool runSetupDialog() override;
    std::unique_ptr<PrintSurface> makeSurface() override;

    // The current printer: the system default until a dialog is confirmed.
    QPrinter& printer();

private:
    std::unique_ptr<QPrinter> m_printer; // made when first needed
    bool m_chosen = false;               // a dialog replaced the default
    int m_copies = 1;                    // the print dialog's copy count
};

} // namespace larnowe
