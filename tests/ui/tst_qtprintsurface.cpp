// The Qt side of printing: the surface on a real QPrinter writing PDF, and the
// real print dialog answered from a timer. No print server is reached.

#include "core/printout.h"
#include "forwardingsurface.h"
#include "modalscript.h"
#include "qtprint/qtprintservice.h"
#include "qtprint/qtprintsurface.h"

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
#include <random>
#include <string>
#include <vector>

using namespace larnowe;
using larnowe::test::ModalScript;

// Needed for the FontStyle column of the page comparison.
Q_DECLARE_METATYPE(larnowe::FontStyle)

namespace {

// A4 at 1200 dpi with the margins a printer's unprintable border gives.
void setUpPdf(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // In points: 18 at the sides and 36 at the top and bottom, which is 300 and 600 dots at 1200
    // dpi.
    printer.setPageMargins(QMarginsF(18, 36, 18, 36), QPageLayout::Point);
}

// Gives -1 for a file that cannot be opened, which no expected page count can equal.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    // Counts page objects by what follows the word: a line feed, a blank or a slash. The node
    // "/Type /Pages", which groups the pages, has an "s" there and is left out.
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/"));
}

// The surface as plain Qt calls: every width asked of QFontMetrics, every
// string drawn by QPainter::drawText. What the cached surface must match.
class ReferenceSurface final : public PrintSurface {
public:
    // Keeps a reference, so the printer must outlive the surface.
    explicit ReferenceSurface(QPrinter& printer) : m_printer(printer) {}

    bool startJob(const std::string&) override {
        if (!m_painter.begin(&m_printer))
            return false;
        // A painter begins with the device's font, so a font selected before the job has to be set
        // again here.
        m_painter.setFont(m_font);
        return true;
    }
    // Ending the painter completes the PDF; the file must not be read before this.
    void endJob() override { m_painter.end(); }
    void newPage() override { m_printer.newPage(); }
    int pageWidth() override { return m_printer.width(); }
    int pageHeight() override { return m_printer.height(); }
    int verticalDpi() override { return m_printer.resolution(); }
    void selectFont(const std::string& face, ColorValue color, int heightDots,
                    FontStyle style) override {
        m_font = printFont(face, heightDots, style);
        // The colour is only kept here and resolved in drawText(), so a system colour follows the
        // palette at the time of drawing.
        m_color = color;
        m_painter.setFont(m_font);
    }
    Extent measure(std::string_view utf8) override {
        // The metrics are made for the printer, so widths and heights come out in its dots and not
        // in screen pixels.
        const QFontMetrics fm(m_font, &m_printer);
        return {fm.horizontalAdvance(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))),
                fm.height()};
    }
    int cellHeight() override { return QFontMetrics(m_font, &m_printer).height(); }
    int averageCharWidth() override { return QFontMetrics(m_font, &m_printer).averageCharWidth(); }
    void drawText(int x, int y, std::string_view utf8) override {
        m_painter.setPen(resolveColor(m_color));
        // Callers give the top of the character cell while QPainter wants the baseline, hence the
        // ascent added to y.
        m_painter.drawText(QPoint(x, y + QFontMetrics(m_font, &m_printer).ascent()),
                           QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }

private:
    QPrinter& m_printer;
    QPainter m_painter;
    QFont m_font;
    ColorValue m_color;
};

// Forwards to a surface and logs what reaches the page.
class PageLog final : public larnowe::test::ForwardingSurface {
public:
    using ForwardingSurface::ForwardingSurface;
    QStringList log;

    void newPage() override {
        // Page changes go into the same list as the text, so two logs are equal only if the pages
        // break at the same places.
        log << QStringLiteral("page");
        m_real.newPage();
    }
    void drawText(int x, int y, std::string_view utf8) override {
        log << QStringLiteral("%1,%2 %3")
                   .arg(x)
                   .arg(y)
                   .arg(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        // Passed on unaltered, so the log has no effect on the PDF being written.
        m_real.drawText(x, y, utf8);
    }
};

// A PDF without its creation time, the one part that differs between runs.
QByteArray pdfContent(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty array. Two of them would compare equal, so the caller has
    // to check the size as well.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray pdf = f.readAll();
    const qsizetype at = pdf.indexOf("/CreationDate (");
    // Cuts from the key up to and including the closing bracket, which is what the + 1 is for. A
    // PDF without the entry is returned as it is.
    if (at >= 0)
        pdf.remove(at, pdf.indexOf(')', at) - at + 1);
    return pdf;
}

// Pieces of text for random strings: first Latin, with kerning pairs and
// ligature candidates; then Greek and Cyrillic; then what the cache must
// leave to Qt: combining and format characters, characters from fallback
// fonts, right-to-left text, controls (U+009C ends Qt's measuring),
// malformed UTF-8.
constexpr std::size_t kLatinPieces = 20;
// Both constants count from the front of the list below: 20 Latin pieces, then 2 more for Greek
// and Cyrillic. A piece added to one of these groups must raise the constants, and the order of
// the groups must stay.
constexpr std::size_t kCachedPieces = 22;
// Built on the first call and shared afterwards. No piece is empty, so a run of at least one piece
// has at least one byte, which the random cuts rely on.
const std::vector<std::string>& textPieces() {
    static const std::vector<std::string> pieces = {
        // Latin
        "a", "e", "i", "m", "W", "AV", "To", "fi", "ffl", " ", ".", ",", "1", "(", "\xC3\xA9",
        "\xC3\x9F", "\xC2\xA0", "\xC2\xB0", "\xE2\x82\xAC", "\xE2\x80\x94",
        // Greek, Cyrillic
        "\xCE\xB1\xCE\xB2", "\xD0\xB1\xD0\xB6",
        // left to Qt
        "\xCC\x81", "\xC2\xAD", "\xE2\x80\x8D", "\xE2\x80\x8F", "\xE4\xB8\x80", "\xF0\x9F\x98\x80",
        "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xE2\x80\xBB", "\xE4\xB8\x80\xE2\x80\xBB",
        "\xCE\xB1\xE2\x80\xBB\xF0\x9F\x98\x80", "\xC2\x9C", "\x01", "\x7F", "\xFF", "\xC3",
        "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    return pieces;
}

} // namespace

// One printer and one surface are made for each test that prints, so cached widths and counts do
// not pass from one test to another.
class TestQtPrintSurface : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void surfaceIsThePrintableAreaInDots();
    void fontHeightIsTheSizeAtThePrinterResolution();
    void colours();
    void aRecipeBecomesPdfPages();
    void cachedWidthsAreQtsWidths_data();
    void cachedWidthsAreQtsWidths();
    void pagesAreTheOnesPlainQtCallsGive_data();
    void pagesAreTheOnesPlainQtCallsGive();
    void latinTextIsMeasuredOncePerCharacter();
    void printerThatCannotStartRefusesTheJob();
    void printDialogTakesCopiesButJobsCarryOne();
};

// Qt Test runs this before the other slots, so the variable is set before any of them touches a
// printer. The dialog test depends on it when it expects no default printer.
void TestQtPrintSurface::initTestCase() {
    // Keep CUPS away: no server answers on this socket.
    qputenv("CUPS_SERVER", QByteArray("/nonexistent/larnowe-test.sock"));
}

void TestQtPrintSurface::surfaceIsThePrintableAreaInDots() {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("a.pdf"));
    QtPrintSurface surface(printer);
    QVERIFY(surface.startJob(std::string()));
    // The surface reports whole dots, so the printer's rectangle is rounded to integers before the
    // comparison.
    const QRect area = printer.pageRect(QPrinter::DevicePixel).toRect();
    QCOMPARE(surface.verticalDpi(), 1200);
    QCOMPARE(surface.pageWidth(), area.width());
    QCOMPARE(surface.pageHeight(), area.height());
    QCOMPARE(area.width(), 9317); // (595 - 2 * 18) pt at 1200 dpi
    surface.endJob();
}

void TestQtPrintSurface::fontHeightIsTheSizeAtThePrinterResolution() {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("f.pdf"));
    QtPrintSurface surface(printer);
    QVERIFY(surface.startJob(std::string()));
    // 14 points are 14 * 1200 / 72 = 233.3 dots, rounded to 233.
    const int dots = pointsToDots(14, surface.verticalDpi());
    QCOMPARE(dots, 233);
    // Bold and underline are on and italic off, so flags passed on in the wrong order would show
    // in the three checks below.
    surface.selectFont("Courier New", ColorValue::bgr(0), dots, FontStyle{true, false, true});
    QCOMPARE(surface.font().pixelSize(), dots);
    QVERIFY(surface.font().bold());
    QVERIFY(!surface.font().italic());
    QVERIFY(surface.font().underline());

    const QFontMetrics fm(surface.font(), &printer);
    QCOMPARE(surface.cellHeight(), fm.height());
    QVERIFY(surface.cellHeight() > dots); // the cell adds the internal leading
    QCOMPARE(surface.averageCharWidth(), fm.averageCharWidth());
    // The trailing blank is part of the width. The recipe text is placed right behind such a
    // heading, so a width without it would move the text.
    const PrintSurface::Extent e = surface.measure("Ingredients: ");
    QCOMPARE(e.w, fm.horizontalAdvance(QStringLiteral("Ingredients: ")));
    QCOMPARE(e.h, fm.height());
    // UTF-8 is measured as the characters it encodes.
    QCOMPARE(surface.measure("cr\xC3\xA8me").w, fm.horizontalAdvance(QString::fromUtf8("crème")));
    surface.endJob();
}

void TestQtPrintSurface::colours() {
    // The lowest byte is red and the highest blue: 0x0000FF is pure red, and 0x804020 has red
    // 0x20, green 0x40 and blue 0x80.
    QCOMPARE(resolveColor(ColorValue::bgr(0x0000FF)), QColor(255, 0, 0));
    QCOMPARE(resolveColor(ColorValue::bgr(0x804020)), QColor(0x20, 0x40, 0x80));
    QPalette palette = QGuiApplication::palette();
    // The palette belongs to the whole application, so the old one is kept and put back at the end
    // for the tests that follow.
    const QPalette before = palette;
    palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
    QGuiApplication::setPalette(palette);
    // Resolved when drawing, so it follows the palette of that moment.
    QCOMPARE(resolveColor(ColorValue::system(ColorValue::SystemColor::WindowText)),
             QColor(1, 2, 3));
    QGuiApplication::setPalette(before);
}

void TestQtPrintSurface::aRecipeBecomesPdfPages() {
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
        stream.close();
    }
    // One form feed gives two pages. The count is right only because close() came first and the
    // PDF is complete.
    QCOMPARE(pdfPages(path), 2);
}

void TestQtPrintSurface::cachedWidthsAreQtsWidths_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addRow("Courier New 12") << "Courier New" << 12 << false << false;
    QTest::addRow("Arial 14 bold") << "Arial" << 14 << true << false;
    QTest::addRow("Times New Roman 36 italic") << "Times New Roman" << 36 << false << true;
    QTest::addRow("DejaVu Sans 8 bold italic") << "DejaVu Sans" << 8 << true << true;
}

// Strings are measured in the order the stream asks: a run, prefixes of it,
// what is left after a break and its prefixes; then anything at all.
void TestQtPrintSurface::cachedWidthsAreQtsWidths() {
    QFETCH(QString, face);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("w.pdf"));
    QtPrintSurface surface(printer);
    QVERIFY(surface.startJob(std::string()));
    surface.selectFont(face.toStdString(), ColorValue::bgr(0),
                       pointsToDots(points, surface.verticalDpi()), FontStyle{bold, italic, false});
    // Made from the font the surface really selected, so the comparison also holds where the
    // system replaces a face it does not have.
    const QFontMetrics fm(surface.font(), &printer);
    const auto qtWidth = [&fm](const std::string& s) {
        return fm.horizontalAdvance(QString::fromUtf8(s.data(), qsizetype(s.size())));
    };

    const std::vector<std::string>& pieces = textPieces();
    // A fixed seed gives the same strings on each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    // Returns an index from 0 to n - 1. n must be at least 1, because 0 - 1 would wrap round to a
    // huge upper bound.
    const auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int round = 0; round < 400; ++round) {
        std::string run;
        const std::size_t length = 1 + pick(60);
        // Mostly plain text, so that most runs take the cached path.
        const bool plain = round % 3 != 0;
        // Every third round draws from the whole list, the others from the first 22 pieces only.
        // Over 400 rounds that is 134 mixed runs and 266 plain ones.
        for (std::size_t i = 0; i < length; ++i)
            run += pieces[plain ? pick(kCachedPieces) : pick(pieces.size())];
        // Ten strings a round: the run and four prefixes, the rest and three prefixes, and a slice
        // of up to five bytes. Cuts are made by bytes and may split a character, so broken UTF-8
        // has to be measured as Qt measures it too.
        std::vector<std::string> asked{run};
        for (int k = 0; k < 4; ++k)
            asked.push_back(run.substr(0, pick(run.size() + 1)));
        // The start lies below the run's size, so the rest keeps at least one byte and
        // pick(rest.size()) style calls stay in range.
        const std::string rest = run.substr(pick(run.size()));
        asked.push_back(rest);
        for (int k = 0; k < 3; ++k)
            asked.push_back(rest.substr(0, pick(rest.size() + 1)));
        asked.push_back(run.substr(pick(run.size()), 5));
        // All strings go to the same surface in this order, so a width left over from an earlier
        // string would show up as a wrong one here.
        for (const std::string& s : asked) {
            const PrintSurface::Extent e = surface.measure(s);
            QCOMPARE(e.w, qtWidth(s));
            QCOMPARE(e.h, fm.height());
        }
    }
    surface.endJob();
}

void TestQtPrintSurface::pagesAreTheOnesPlainQtCallsGive_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("points");
    QTest::addColumn<FontStyle>("titleStyle");
    QTest::addRow("Courier New 12") << "Courier New" << 12 << FontStyle{};
    QTest::addRow("Arial 10, bold title") << "Arial" << 10 << FontStyle{.bold = true};
    QTest::addRow("Times New Roman 36, underlined title")
        << "Times New Roman" << 36 << FontStyle{.underline = true};
    // A face without a bold of its own: Qt makes one up.
    QTest::addRow("Z003 14, bold title") << "Z003" << 14 << FontStyle{.bold = true};
}

// The same lines, breaks and positions as with every width asked of Qt, and
// the same PDF, byte for byte, as with every string drawn by QPainter.
void TestQtPrintSurface::pagesAreTheOnesPlainQtCallsGive() {
    QFETCH(QString, face);
    QFETCH(int, points);
    QFETCH(FontStyle, titleStyle);
    // Lines of plain text, some wider than the page, and now and then a line
    // with anything in it, tabs and form feeds.
    const std::vector<std::string>& pieces = textPieces();
    // The text is made once, before the two passes, so both surfaces print the same bytes.
    std::mt19937 rng(7);
    const auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::string text;
    while (text.size() < 40000) {
        const bool plain = pick(4) != 0;
        // n is drawn once, when the loop starts, and lies between 0 and 119. A zero leaves the
        // line empty.
        for (std::size_t i = 0, n = pick(120); i < n; ++i)
            text += pieces[plain ? pick(kLatinPieces) : pick(pieces.size())];
        // The choices are tried from left to right: one line in 30 ends in a form feed, one in
        // eight of the others in a tab, the rest in CR LF. After a tab the next pieces continue on
        // the same line, which makes some lines longer still.
        text += pick(30) == 0 ? "\f" : pick(8) == 0 ? "\t" : "\r\n";
    }
    PrintSettings settings;
    settings.fontName = face.toStdString();
    settings.size = points;
    settings.titleStyle = titleStyle;
    settings.colour = ColorValue::bgr(0x2040C0);
    // The cut at 20000 bytes may fall inside a character. That does no harm to the comparison, as
    // both passes get the same two halves.
    const RecipeFields recipe{"1/2/97", "Soup \xE2\x80\x94 cr\xC3\xA8me", text.substr(0, 20000),
                              text.substr(20000), "Gran"};

    QTemporaryDir dir;
    QStringList logs[2];
    QString paths[2];
    std::int64_t glyphRuns = 0;
    // Pass 0 prints through the cached surface and pass 1 through the plain one, each on a new
    // printer with its own file. The logs and paths use the same index.
    for (int reference = 0; reference < 2; ++reference) {
        paths[reference] = dir.filePath(QStringLiteral("p%1.pdf").arg(reference));
        QPrinter printer(QPrinter::HighResolution);
        setUpPdf(printer, paths[reference]);
        QtPrintSurface cached(printer);
        ReferenceSurface plain(printer);
        // The cast gives both branches the common type PrintSurface, without which the conditional
        // would not compile. The surface not chosen is never started.
        PageLog surface(reference ? static_cast<PrintSurface&>(plain) : cached);
        PrinterTextStream stream(surface);
        QVERIFY(stream.open());
        printRecipeCopy(stream, settings, recipe);
        stream.close();
        logs[reference] = surface.log;
        // Read here because the cached surface is gone at the end of the pass. In pass 1 it
        // printed nothing, and its count would replace the real one.
        if (!reference)
            glyphRuns = cached.counts().glyphRuns;
    }
    // Makes sure there is enough to compare; two nearly empty logs would match without proving
    // much.
    QVERIFY(logs[0].size() > 300);
    // Compared before the PDFs, since a differing log entry shows the position and text where the
    // two passes part.
    QCOMPARE(logs[0], logs[1]);
    // The log also holds the page changes, so there must be more than half as many glyph runs as
    // entries of both kinds.
    QVERIFY2(glyphRuns > logs[0].size() / 2, "most of the text goes as glyph runs");
    const QByteArray pdf = pdfContent(paths[0]);
    // Rules out the empty result pdfContent() gives for a file it could not read.
    QVERIFY(pdf.size() > 10000);
    QVERIFY(pdf == pdfContent(paths[1]));
}

// Each character is looked up about once per line it is fitted on, and Qt
// measures each distinct character once per font.
void TestQtPrintSurface::latinTextIsMeasuredOncePerCharacter() {
    std::string text;
    std::mt19937 rng(3);
    // With the blank these words hold 18 distinct characters, just under the limit of 20 checked
    // at the end. New words with other letters may need a higher limit.
    static const char* const words[] = {"flour", "sugar,", "eggs", "and", "stir", "cr\xC3\xA8me"};
    std::int64_t printed = 0;
    while (printed < 40000) {
        const std::string word = words[std::uniform_int_distribution<int>(0, 5)(rng)];
        text += word + ' ';
        // Counts characters and not bytes: the last word is five characters and a blank, so 6,
        // although its UTF-8 takes 7 bytes with the blank. The limits below are per character.
        printed += std::int64_t(QString::fromStdString(word).size()) + 1;
    }
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("l.pdf"));
    QtPrintSurface surface(printer);
    {
        PrinterTextStream stream(surface);
        QVERIFY(stream.open());
        // The text holds no line breaks, so each new line comes from the stream fitting words to
        // the page width.
        stream.write(text);
        stream.close();
    }
    const QtPrintSurface::Counts& c = surface.counts();
    QVERIFY2(c.asked > 2 * printed, "the stream asks about each character several times");
    // Allows a fifth more than one lookup per character, for those looked at again after a line
    // break: 48000 for 40000 characters. Multiplying first keeps the integer division exact
    // enough.
    QVERIFY2(c.summed <= printed * 12 / 10, qPrintable(QString::number(c.summed)));
    QVERIFY2(c.byQt <= 20, qPrintable(QString::number(c.byQt)));
}

void TestQtPrintSurface::printerThatCannotStartRefusesTheJob() {
    QPrinter printer(QPrinter::HighResolution);
    // The folder does not exist, so the painter cannot begin on this file and the refusal has to
    // come back through open().
    setUpPdf(printer, "/nonexistent/folder/out.pdf");
    QtPrintSurface surface(printer);
    PrinterTextStream stream(surface);
    QVERIFY(!stream.open());
    // Writing and closing after a refused open must still return normally, since a caller may do
    // both without looking at the result.
    stream.write("nothing");
    stream.close();
}

void TestQtPrintSurface::printDialogTakesCopiesButJobsCarryOne() {
    QtPrintService service;
    QVERIFY(!service.hasDefaultPrinter());
    ModalScript script;
    // These start with values the checks below reject, so the test fails if the dialog's script
    // never ran.
    int shownCopies = -1;
    bool rangeOffered = true;
    bool toFileOffered = true;
    // Queued before runPrintDialog(), which does not return until the dialog is closed.
    script.add<QDialog>([&](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        QVERIFY(print);
        QCOMPARE(print->objectName(), QString("PrintDialog1"));
        toFileOffered = print->testOption(QAbstractPrintDialog::PrintToFile);
        const QWidget* range = print->findChild<QWidget*>("gbPrintRange");
        const QWidget* reverse = print->findChild<QWidget*>("reverse");
        // A missing widget counts as not offered. isHidden() tells whether the widget itself was
        // hidden, whereas isVisible() would also be false for one on a tab that is not in front.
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
    // The count goes back to the caller, who starts a job for each copy. Left on the printer as
    // well, it would multiply: three jobs of three copies make nine.
    QCOMPARE(service.printer().copyCount(), 1);

    // The next showing starts from the confirmed count; cancelling keeps it.
    script.add<QDialog>([&](QDialog* dialog) {
        shownCopies = dialog->findChild<QSpinBox*>("copies")->value();
        dialog->findChild<QSpinBox*>("copies")->setValue(5);
        dialog->reject();
    });
    // The 5 entered before the cancel must be lost, so the next showing begins with 3 again.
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

// The tests need a QApplication for fonts, the palette and the dialog, and this macro creates it.
QTEST_MAIN(TestQtPrintSurface)
#include "tst_qtprintsurface.moc"
