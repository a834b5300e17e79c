#include "printing/qtprintservice.h"

#include "printing/printersetupdialog.h"
#include "printing/qtprintsurface.h"

#include <QApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace larnowe {

namespace {

// Text starts at the top-left corner of the printable area: no margin beyond
// what the printer cannot reach.
void useWholePrintableArea(QPrinter& printer) {
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

// The print dialog always prints all pages: Qt's CUPS dialog offers page
// ranges and page sets whatever its options say, so that group is hidden.
class RecipePrintDialog final : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;

    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (!visible)
            return;
        // Only the printer and the copy count are taken from the dialog.
        for (const char* name : {"gbPrintRange", "reverse"})
            if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name)))
                w->hide();
    }
};

} // namespace

QtPrintService::QtPrintService() = default;
QtPrintService::~QtPrintService() = default;

bool QtPrintService::hasDefaultPrinter() {
    return !QPrinterInfo::defaultPrinter().isNull();
}

QPrinter& QtPrintService::printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!m_chosen) {
        // Until the user picks one, the current printer follows the default.
        const QPrinterInfo system = QPrinterInfo::defaultPrinter();
        if (!system.isNull() && m_printer->printerName() != system.printerName())
            m_printer->setPrinterName(system.printerName());
    }
    useWholePrintableArea(*m_printer);
    return *m_printer;
}

std::optional<int> QtPrintService::runPrintDialog() {
    QPrinter& current = printer();
    current.setCopyCount(m_copies);
    current.setPrintRange(QPrinter::AllPages);

    RecipePrintDialog dialog(&current, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    // Printer, its properties and the copy count; always all pages, never to a
    // file. One copy per job, so collating means nothing.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    if (confirmed)
        m_copies = current.copyCount();
    // Every job carries one copy; the command prints the count as separate jobs.
    current.setCopyCount(1);
    if (!confirmed)
        return std::nullopt;
    m_chosen = true;
    current.setPrintRange(QPrinter::AllPages);
    useWholePrintableArea(current);
    return m_copies;
}

bool QtPrintService::runSetupDialog() {
    QPrinter& current = printer();
    PrinterSetupDialog dialog(current, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.apply(current);
    m_chosen = true;
    useWholePrintableArea(current);
    return true;
}

std::unique_ptr<PrintSurface> QtPrintService::makeSurface() {
    return std::make_unique<QtPrintSurface>(printer());
}

} // namespace larnowe
