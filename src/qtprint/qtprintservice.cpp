#include "qtprint/qtprintservice.h"

#include "qtprint/printersetupdialog.h"
#include "qtprint/qtprintsurface.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QPageLayout>
#include <QPointer>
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

// Paper sizes are the same when their ids match, or for sizes without an id
// of their own, when they have the same dimensions.
bool samePaper(const QPageSize& a, const QPageSize& b) {
    if (a.id() != QPageSize::Custom || b.id() != QPageSize::Custom)
        return a.id() == b.id();
    return a.isEquivalentTo(b);
}

// The print dialog always prints all pages: Qt's CUPS dialog offers page
// ranges and page sets whatever its options say, so that group is hidden.
//
// Qt's CUPS dialog also builds its Properties page from the printer's own
// default paper instead of the QPrinter's, and on confirmation hands that
// paper to the QPrinter, even when Properties was never opened. So whenever
// Properties is shown without the user having confirmed it, the dialog puts
// the current paper back into it; and after a confirmation the service
// restores the paper unless the user confirmed Properties, whose paper is
// then the user's choice.
class RecipePrintDialog final : public QPrintDialog {
public:
    RecipePrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
        installEventFilter(this);
    }

    // Qt makes a new Properties page when another printer is chosen, and
    // drops the old one with what was confirmed in it.
    bool propertiesConfirmed() const { return !m_confirmed.isNull(); }

    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (!visible)
            return;
        // Only the printer and the copy count are taken from the dialog.
        for (const char* name : {"gbPrintRange", "reverse"})
            if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name)))
                w->hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == this && event->type() == QEvent::ChildPolished)
            watchProperties(static_cast<QChildEvent*>(event)->child());
        else if (event->type() == QEvent::Show && watched != this && watched != m_confirmed)
            showCurrentPaper(static_cast<QWidget*>(watched));
        return QPrintDialog::eventFilter(watched, event);
    }

private:
    static QComboBox* paperBox(QObject* properties) {
        return properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    }

    // The Properties page is a dialog of its own, polished when first shown.
    void watchProperties(QObject* child) {
        auto* properties = qobject_cast<QDialog*>(child);
        if (!properties || !paperBox(properties))
            return;
        properties->installEventFilter(this);
        connect(properties, &QDialog::accepted, this,
                [this, properties] { m_confirmed = properties; });
    }

    void showCurrentPaper(QWidget* properties) {
        QComboBox* box = paperBox(properties);
        if (!box)
            return;
        const QPageSize current = printer()->pageLayout().pageSize();
        for (int i = 0; i < box->count(); ++i) {
            const QPageSize offered = box->itemData(i).value<QPageSize>();
            if (offered.isValid() && samePaper(offered, current)) {
                box->setCurrentIndex(i); // the page follows the combo box
                return;
            }
        }
    }

    QPointer<QDialog> m_confirmed;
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
    const QPageSize paper = current.pageLayout().pageSize();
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
    if (!dialog.propertiesConfirmed())
        current.setPageSize(paper);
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
