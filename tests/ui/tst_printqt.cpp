// The Qt side of printing: the surface on a real QPrinter writing PDF, and the
// real print dialog answered from a timer. No print server is reached.

#include "core/printout.h"
#include "modalscript.h"
#include "printing/qtprintservice.h"
#include "printing/qtprintsurface.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace larnowe;
using larnowe::test::ModalScript;

namespace {

// A4 at 1200 dpi with the margins a printer's unprintable border gives.
void setUpPdf(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The side margins take 36 of A4's 595 points and leave 559; top and bottom take 72 of 842 and
    // leave 770.
    printer.setPageMargins(QMarginsF(18, 36, 18, 36), QPageLayout::Point);
}

// Counts pages by searching the raw PDF for page objects. The character after "/Page" is part of
// each pattern so that the "/Pages" tree node is not counted. A file that cannot be opened gives
// -1, which no real count can equal.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/"));
}

} // namespace

class TestPrintQt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void surfaceIsThePrintableAreaInDots();
    void fontHeightIsTheSizeAtThePrinterResolution();
    void colours();
    void aRecipeBecomesPdfPages();
    void printerThatCannotStartRefusesTheJob();
    void printDialogTakesCopiesButJobsCarryOne();
};

// Qt Test runs this before the tests, so the variable is set before the first QPrinter or print
// service exists.
void TestPrintQt::initTestCase() {
    // Keep CUPS away: no server answers on this socket.
    qputenv("CUPS_SERVER", QByteArray("/nonexistent/larnowe-test.sock"));
}

void TestPrintQt::surfaceIsThePrintableAreaInDots() {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("a.pdf"));
    QtPrintSurface surface(printer);
    QVERIFY(surface.startJob(std::string()));
    const QRect area = printer.pageRect(QPrinter::DevicePixel).toRect();
    QCOMPARE(surface.verticalDpi(), 1200);
    QCOMPARE(surface.pageWidth(), area.width());
    QCOMPARE(surface.pageHeight(), area.height());
    // 559 points * 1200 / 72 is about 9316.7 dots, which rounds to 9317.
    QCOMPARE(area.width(), 9317); // (595 - 2 * 18) pt at 1200 dpi
    surface.endJob();
}

void TestPrintQt::fontHeightIsTheSizeAtThePrinterResolution() {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("f.pdf"));
    QtPrintSurface surface(printer);
    QVERIFY(surface.startJob(std::string()));
    const int dots = pointsToDots(14, surface.verticalDpi());
    // 14 * 1200 / 72 is 233.3, and the fraction is dropped.
    QCOMPARE(dots, 233);
    // The three style flags are bold, italic and underline, in that order. The checks below tell
    // them apart because the middle one is off.
    surface.selectFont("Courier New", ColorValue::rgb(0), dots, FontStyle{true, false, true});
    QCOMPARE(surface.font().pixelSize(), dots);
    QVERIFY(surface.font().bold());
    QVERIFY(!surface.font().italic());
    QVERIFY(surface.font().underline());

    // The printer is passed as the paint device so that the reference metrics are in printer dots
    // and not in screen pixels.
    const QFontMetrics fm(surface.font(), &printer);
    QCOMPARE(surface.cellHeight(), fm.height());
    QVERIFY(surface.cellHeight() > dots); // the cell adds the internal leading
    QCOMPARE(surface.averageCharWidth(), fm.averageCharWidth());
    const PrintSurface::Extent e = surface.measure("Ingredients: ");
    QCOMPARE(e.w, fm.horizontalAdvance(QStringLiteral("Ingredients: ")));
    QCOMPARE(e.h, fm.height());
    // UTF-8 is measured as the characters it encodes.
    QCOMPARE(surface.measure("cr\xC3\xA8me").w, fm.horizontalAdvance(QString::fromUtf8("crème")));
    surface.endJob();
}

void TestPrintQt::colours() {
    QCOMPARE(resolveColor(ColorValue::rgb(0x0000FF)), QColor(255, 0, 0));
    // The lowest byte is red and the highest blue: 0x804020 is red 0x20, green 0x40, blue 0x80.
    QCOMPARE(resolveColor(ColorValue::rgb(0x804020)), QColor(0x20, 0x40, 0x80));
    QPalette palette = QGuiApplication::palette();
    // The palette belongs to the whole application, so it is kept here and put back for the tests
    // that follow.
    const QPalette before = palette;
    palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
    QGuiApplication::setPalette(palette);
    // Resolved when drawing, so it follows the palette of that moment.
    QCOMPARE(resolveColor(ColorValue::system(ColorValue::SystemColor::WindowText)),
             QColor(1, 2, 3));
    QGuiApplication::setPalette(before);
}

void TestPrintQt::aRecipeBecomesPdfPages() {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, path);
    QtPrintSurface surface(printer);
    {
        PrinterTextStream stream(surface);
        QVERIFY(stream.open());
        // A form feed in the directions starts page 2.
        printRecipeCopy(stream, PrintSettings{},
                        {"12/01/99", "Soup", "salt\r\npepper", "Boil.\fServe.", "Gran"});
        // Closing ends the job and completes the PDF, so the pages can only be counted after this.
        stream.close();
    }
    QCOMPARE(pdfPages(path), 2);
}

void TestPrintQt::printerThatCannotStartRefusesTheJob() {
    QPrinter printer(QPrinter::HighResolution);
    // The folder does not exist, so the output file cannot be created and the job has no way to
    // start.
    setUpPdf(printer, "/nonexistent/folder/out.pdf");
    QtPrintSurface surface(printer);
    PrinterTextStream stream(surface);
    QVERIFY(!stream.open());
    // Writing to and closing a stream that never opened must pass quietly; reaching the end of the
    // test is the check.
    stream.write("nothing");
    stream.close();
}

void TestPrintQt::printDialogTakesCopiesButJobsCarryOne() {
    QtPrintService service;
    QVERIFY(!service.hasDefaultPrinter());
    ModalScript script;
    // These start at values the checks below reject, so a dialog step that did not run cannot pass
    // for a good result.
    int shownCopies = -1;
    bool rangeOffered = true;
    bool toFileOffered = true;
    // The step is queued before runPrintDialog() because that call blocks until the dialog is
    // closed.
    script.add<QDialog>([&](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        QVERIFY(print);
        QCOMPARE(print->objectName(), QString("PrintDialog1"));
        toFileOffered = print->testOption(QAbstractPrintDialog::PrintToFile);
        // These object names come from Qt's own print dialog. A control that is absent counts as
        // not offered, the same as a hidden one.
        const QWidget* range = print->findChild<QWidget*>("gbPrintRange");
        const QWidget* reverse = print->findChild<QWidget*>("reverse");
        rangeOffered = (range && !range->isHidden()) || (reverse && !reverse->isHidden());
        auto* copies = print->findChild<QSpinBox*>("copies");
        QVERIFY(copies);
        shownCopies = copies->value();
        copies->setValue(3);
        print->accept();
    });
    QCOMPARE(service.runPrintDialog(), std::optional<int>(3));
    QCOMPARE(shownCopies, 1);
    QVERIFY(!rangeOffered);
    QVERIFY(!toFileOffered);
    // The count goes back to the caller and the printer stays at one copy. If it carried the count
    // too, three jobs of three copies would give nine.
    QCOMPARE(service.printer().copyCount(), 1);

    // The next showing starts from the confirmed count; cancelling keeps it.
    script.add<QDialog>([&](QDialog* dialog) {
        shownCopies = dialog->findChild<QSpinBox*>("copies")->value();
        dialog->findChild<QSpinBox*>("copies")->setValue(5);
        dialog->reject();
    });
    // The 5 entered before cancelling is dropped, so the showing after this one starts from 3
    // again.
    QCOMPARE(service.runPrintDialog(), std::nullopt);
    QCOMPARE(shownCopies, 3);
    QCOMPARE(service.printer().copyCount(), 1);
    script.add<QDialog>([&](QDialog* dialog) {
        shownCopies = dialog->findChild<QSpinBox*>("copies")->value();
        dialog->accept();
    });
    QCOMPARE(service.runPrintDialog(), std::optional<int>(3));
    QCOMPARE(shownCopies, 3);
}

QTEST_MAIN(TestPrintQt)
#include "tst_printqt.moc"
