// The real print dialogs on a private CUPS server whose one printer, the
// default, offers A4 (its default paper) and US Letter. Skipped where no such
// server can be started.

#include "core/printstream.h"
#include "modalscript.h"
#include "qtprint/printersetupdialog.h"
#include "qtprint/qtprintservice.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace larnowe;
using larnowe::test::ModalScript;

namespace {

// Checks that a paper size picked in the setup dialog reaches the print dialog, the printable area
// and the next showing of the dialog. The fixture starts a server through a shell script, points
// CUPS_SERVER at its socket and makes one printer the default, and the test builds its print
// service only after that. Each data row names an action in the print dialog and the paper
// expected afterwards. A dialog blocks its caller, so its answer is queued as a script step before
// the call that opens it. The shell script is found relative to this source's own path.
const QString kCupsd = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../e2e/cups/cupsd.sh";

// What the user does in the print dialog before pressing Print.
enum class InPrintDialog {
    Nothing,
    LookAtPropertiesAndCancel,
    LookAtPropertiesAndConfirm,
    // A4 is the printer's own default, while the test sets Letter in Printer Setup, so a lost or
    // wrongly kept choice shows as the other paper.
    ChooseA4AndCancel,
    ChooseA4AndConfirm,
};

} // namespace

// Lets QTest carry the enum in a data column; the macro has to stand at global scope.
Q_DECLARE_METATYPE(InPrintDialog)

class TestQtPrintService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void paperChosenInSetupReachesThePrintDialog_data();
    void paperChosenInSetupReachesThePrintDialog();

private:
    // The program's output, or nullopt when it failed.
    static std::optional<QString> run(const QString& program, const QStringList& args);

    QTemporaryDir m_dir;
    QString m_root;
    // True from the first attempt to start the server until cleanup, so a second cleanup does
    // nothing.
    bool m_started = false;
};

std::optional<QString> TestQtPrintService::run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // waitForFinished is also false when the program cannot be started, so that ends as nullopt
    // just like a timeout or a non-zero exit.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void TestQtPrintService::initTestCase() {
    // cupsd and lpadmin are in /usr/sbin, which a normal user's PATH lacks.
    const QByteArray path = qgetenv("PATH");
    if (!path.split(':').contains("/usr/sbin"))
        qputenv("PATH", path + ":/usr/sbin");
    for (const char* tool : {"cupsd", "lpadmin", "bash"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("CUPS is not installed (bash scripts/deps.sh test)");
    QVERIFY(QFileInfo::exists(kCupsd));
    QVERIFY(m_dir.isValid());
    // Under root the filters run as lp, which must reach the server's folders.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    m_root = m_dir.filePath(QStringLiteral("srv"));
    const std::optional<QString> socket =
        run(QStringLiteral("bash"), {kCupsd, QStringLiteral("start"), m_root});
    m_started = true; // a server that never answered is stopped all the same
    if (!socket) {
        cleanupTestCase();
        QSKIP("a private cupsd could not be started here");
    }
    qputenv("CUPS_SERVER", socket->toLocal8Bit());
    QVERIFY(run(QStringLiteral("bash"),
                {kCupsd, QStringLiteral("printer"), m_root, QStringLiteral("larnowe-pdf")}));
    QVERIFY(run(QStringLiteral("lpadmin"), {"-d", "larnowe-pdf"}));
}

void TestQtPrintService::cleanupTestCase() {
    if (m_started)
        run(QStringLiteral("bash"), {kCupsd, QStringLiteral("stop"), m_root});
    m_started = false;
}

void TestQtPrintService::paperChosenInSetupReachesThePrintDialog_data() {
    QTest::addColumn<InPrintDialog>("action");
    QTest::addColumn<QString>("paper"); // as Printer Setup shows it afterwards
    // A point is 1/72 inch: Letter is 612 x 792 pt, which leaves 576 x 720 pt inside the margins,
    // or 9600 x 12000 dots.
    QTest::addColumn<int>("width");     // of the printable area at 1200 dpi
    QTest::addColumn<int>("height");

    // US Letter less the printer's 18 pt sides and 36 pt top and bottom.
    QTest::newRow("printed as it opens") << InPrintDialog::Nothing << "US Letter" << 9600 << 12000;
    QTest::newRow("properties cancelled")
        << InPrintDialog::LookAtPropertiesAndCancel << "US Letter" << 9600 << 12000;
    QTest::newRow("properties confirmed")
        << InPrintDialog::LookAtPropertiesAndConfirm << "US Letter" << 9600 << 12000;
    QTest::newRow("A4 chosen, properties cancelled")
        << InPrintDialog::ChooseA4AndCancel << "US Letter" << 9600 << 12000;
    // A4 is 595 x 842 pt, so 559 x 770 pt remain: 559 * 1200 / 72 = 9316.7, rounded to 9317, and
    // 770 pt give 12833.
    QTest::newRow("A4 chosen in properties")
        << InPrintDialog::ChooseA4AndConfirm << "A4" << 9317 << 12833;
}

void TestQtPrintService::paperChosenInSetupReachesThePrintDialog() {
    QFETCH(InPrintDialog, action);
    QFETCH(QString, paper);
    QFETCH(int, width);
    QFETCH(int, height);

    QtPrintService service;
    QVERIFY(service.hasDefaultPrinter());
    ModalScript script;
    // The properties dialog runs inside a step of the script: its own script answers it.
    ModalScript inner;
    script.add<QDialog>([](QDialog* dialog) {
        auto* setup = qobject_cast<PrinterSetupDialog*>(dialog);
        QVERIFY(setup);
        setup->paperBox()->setCurrentIndex(setup->paperBox()->findText("US Letter"));
        setup->accept();
    });
    QVERIFY(service.runSetupDialog());
    // Letter is not the printer's default, so this can only match if the setup dialog's choice was
    // stored.
    QCOMPARE(service.printer().pageLayout().pageSize().id(), QPageSize::Letter);

    QString shown;
    script.add<QDialog>([&](QDialog* print) {
        if (action != InPrintDialog::Nothing) {
            // Queued before the click below, which opens the properties dialog.
            inner.add<QDialog>(
                [&](QDialog* properties) {
                    auto* box = properties->findChild<QComboBox*>("pageSizeCombo");
                    QVERIFY(box);
                    shown = box->currentText();
                    if (action == InPrintDialog::ChooseA4AndCancel ||
                        action == InPrintDialog::ChooseA4AndConfirm)
                        box->setCurrentIndex(box->findText("A4"));
                    if (action == InPrintDialog::LookAtPropertiesAndCancel ||
                        action == InPrintDialog::ChooseA4AndCancel)
                        properties->reject();
                    else
                        properties->accept();
                },
                [print](QDialog* dialog) { return dialog != print; });
            auto* button = print->findChild<QPushButton*>("properties");
            QVERIFY(button);
            button->click();
        }
        print->accept();
    });
    // An accepted dialog returns the number of copies, here the untouched 1.
    QCOMPARE(service.runPrintDialog(), std::optional<int>(1));
    if (action != InPrintDialog::Nothing)
        QCOMPARE(shown, QString("US Letter"));

    const std::unique_ptr<PrintSurface> surface = service.makeSurface();
    QCOMPARE(surface->pageWidth(), width);
    QCOMPARE(surface->pageHeight(), height);
    // A new setup dialog, built but not shown, reads the paper back from the printer.
    QCOMPARE(PrinterSetupDialog(service.printer()).paperBox()->currentText(), paper);

    // The choice stays for the next Print.
    script.add<QDialog>([](QDialog* print) { print->accept(); });
    // Nothing is chosen this time, so a dialog that fell back to the printer's A4 would fail the
    // Letter rows.
    QCOMPARE(service.runPrintDialog(), std::optional<int>(1));
    QCOMPARE(PrinterSetupDialog(service.printer()).paperBox()->currentText(), paper);
}

// The test class is declared in this .cpp, so its moc output has to be included here as well.
QTEST_MAIN(TestQtPrintService)
#include "tst_qtprintservice.moc"
