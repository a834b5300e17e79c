/*
 * Drives the Print and Printer Setup commands of the main window against fakes and checks the
 * dialogs, jobs, drawn pieces and messages that result. A test builds a fixture, opens a recipe if
 * it needs one, queues the answers its dialogs will get, and then runs the command. The answers
 * must be queued before the command, because the dialogs take them while it runs. What the fake
 * printer recorded is turned by the two describe() overloads into lines of text, which are
 * compared with literal lists. Fixtures are local to each test, so counts and queued answers start
 * afresh in each test and data row.
 */
#include "mainfixture.h"
#include "recipefields.h"

#include "documents/recipedocument.h"
#include "printing/printcommands.h"
#include "views/recipewindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace larnowe;
using namespace larnowe::test;

// Lets PrintSettings be the type of a test data column and be fetched again with QFETCH.
Q_DECLARE_METATYPE(larnowe::PrintSettings)

namespace {

// Compared as a whole with the message shown, so the two blanks after the first exclamation mark
// count.
const QString kPrinterError =
    QStringLiteral("Printer error!  Please fix the problem and try this operation again.");

// One drawn piece as "x,y height style face colour|text".
QString describe(const RecordedDraw& d) {
    // Each of the three places is a letter or a dash, so bold alone gives "b--" and underline
    // alone "--u".
    const QString style = QString("%1%2%3")
                              .arg(d.style.bold ? 'b' : '-')
                              .arg(d.style.italic ? 'i' : '-')
                              .arg(d.style.underline ? 'u' : '-');
    // A system colour is written as "windowtext" and not as a number. Other colours are six hex
    // digits filled up with zeros, in the order blue, green, red: bgr(0x0000FF), a pure red,
    // becomes "0000ff".
    const QString color = d.color.isSystem()
                              ? QStringLiteral("windowtext")
                              : QString("%1").arg(d.color.value(), 6, 16, QLatin1Char('0'));
    // The four strings go into one arg() call, which replaces their markers in a single pass. With
    // separate calls a "%" and digit inside the recipe's text could be taken for a marker.
    return QString("%1,%2 %3 %4 %5 %6|%7")
        .arg(d.x)
        .arg(d.y)
        .arg(d.heightDots)
        .arg(style, QString::fromStdString(d.face), color, QString::fromStdString(d.text));
}

// Keeps the order in which the pieces were drawn, so comparing two lists also checks the order of
// drawing. Page changes leave no entry here; tests that care look at the job's page count.
QStringList describe(const RecordedJob& job) {
    QStringList out;
    for (const RecordedDraw& d : job.draws)
        out << describe(d);
    return out;
}

// A recipe window holding a saved-looking recipe (no modified marks).
RecipeWindow* openRecipe(MainFixture& f) {
    f.main->show();
    RecipeWindow* child = f.newWindow();
    // The two memo fields are given with bare line feeds, while printedRecipe() returns them with
    // CR LF. Tests that compare the printed fields must expect the longer form.
    child->document()->setFieldText(RecipeField::Date, "12/01/99");
    child->document()->setFieldText(RecipeField::RecipeName, "Soup");
    child->document()->setFieldText(RecipeField::Ingredients, "salt\npepper");
    child->document()->setFieldText(RecipeField::Directions, "Boil.\nServe.");
    child->document()->setFieldText(RecipeField::RecipeFrom, "Gran");
    return child;
}

// The soup recipe in the default settings, on the fake printer's metrics:
// lines are the cell plus two dots high, a character half its height wide.
const QStringList kDefaultSoup = {
    "0,0 14 --- Courier New 000000|Soup (12/01/99) from: Gran",
    "0,18 12 --- Courier New 000000|Ingredients: ",
    "78,18 12 --- Courier New 000000|salt",
    "0,34 12 --- Courier New 000000|pepper",
    "0,50 12 --- Courier New 000000|Directions: ",
    "72,50 12 --- Courier New 000000|Boil.",
    "0,66 12 --- Courier New 000000|Serve.   ",
};

// The soup recipe as a file, with the ingredients given as bytes.
QByteArray soupFile(const QByteArray& ingredients) {
    // The ingredients go in exactly as given, so a test can use a lone CR or bytes that are not
    // valid UTF-8. The other fields stay fixed and give the same title and directions in each row.
    return record({"12/01/99", "Soup", ingredients, "Boil.\r\nServe.", "Gran"});
}

} // namespace

class TestPrintCommands : public QObject {
    Q_OBJECT
private slots:
    void printNeedsARecipeWindow();
    void cancelPrintsNothing();
    // Qt Test calls the slot ending in _data first to fill the table, then the slot of the plain
    // name once for each row. The pair must keep matching names.
    void eachCopyIsAJobWithTheWholeRecipe_data();
    void eachCopyIsAJobWithTheWholeRecipe();
    void noDefaultPrinter_data();
    void noDefaultPrinter();
    void openFailureStopsTheRemainingCopies();
    void printsUnsavedEditsAndChangesNothing();
    void closingTheWindowWhileSpoolingIsHarmless();
    void printerSetupChangesTheNextPrintout();
    void unchangedFieldsPrintAsLoaded_data();
    void unchangedFieldsPrintAsLoaded();
};

void TestPrintCommands::printNeedsARecipeWindow() {
    MainFixture f;
    f.main->show();
    // An answer is waiting although no dialog should appear. If Print went ahead without a recipe,
    // the dialog would be answered and counted and a job would follow, so the checks below would
    // fail.
    f.fakes.printer.printAnswers = {1};
    f.main->print();
    QCOMPARE(f.fakes.printer.printDialogs, 0);
    QVERIFY(f.fakes.printer.jobs.empty());
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

void TestPrintCommands::cancelPrintsNothing() {
    MainFixture f;
    openRecipe(f);
    // An empty optional stands for Cancel. It differs from a confirmed dialog with zero copies,
    // which has a row of its own in the copies test.
    f.fakes.printer.printAnswers = {std::nullopt};
    f.main->print();
    QCOMPARE(f.fakes.printer.printDialogs, 1);
    // Attempts are counted here and not finished jobs, so a job that was started and then failed
    // would show up too.
    QCOMPARE(f.fakes.printer.startJobCalls, 0);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

void TestPrintCommands::eachCopyIsAJobWithTheWholeRecipe_data() {
    // The names and types of the columns must be the ones the QFETCH lines use, or the fetch fails
    // when the test runs.
    QTest::addColumn<PrintSettings>("settings");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QStringList>("draws");

    // The title is two dots higher than the text, 14 against 12, and a line moves down by its
    // height plus four. So the ingredients start at 14 + 4 = 18 and the next line at 18 + 16 = 34.
    // "Ingredients: " has 13 characters of 6 dots, which puts "salt" at 78.
    QTest::newRow("defaults, three copies") << PrintSettings{} << 3 << kDefaultSoup;
    // The dialog is confirmed, so it still counts as shown, but no job may start. The loop over
    // the jobs then has nothing to visit and the empty list is never compared.
    QTest::newRow("no copies") << PrintSettings{} << 0 << QStringList{};

    // The style applies to the title and the two headings only; the recipe's own text stays plain.
    // At size 10 a character is 5 dots wide, so "salt" starts at 13 * 5 = 65 and "Boil." at 12 * 5
    // = 60.
    PrintSettings bold{"Arial", ColorValue::bgr(0x0000FF), 10, {true, false, false}};
    QTest::newRow("bold red Arial 10") << bold << 1
                                       << QStringList{
                                              "0,0 12 b-- Arial 0000ff|Soup (12/01/99) from: Gran",
                                              "0,16 10 b-- Arial 0000ff|Ingredients: ",
                                              "65,16 10 --- Arial 0000ff|salt",
                                              "0,30 10 --- Arial 0000ff|pepper",
                                              "0,44 10 b-- Arial 0000ff|Directions: ",
                                              "60,44 10 --- Arial 0000ff|Boil.",
                                              "0,58 10 --- Arial 0000ff|Serve.   ",
                                          };

    // The system colour has to reach the drawing calls unresolved, which is why the expected lines
    // say "windowtext" and give no number.
    PrintSettings underline{"Times New Roman",
                            ColorValue::system(ColorValue::SystemColor::WindowText),
                            36,
                            {false, false, true}};
    // The title is 36 + 2 = 38 dots high and the next line starts at 38 + 4 = 42. Characters are
    // 18 dots wide, so the 13 of the first heading end at 234 and the 12 of the second at 216.
    QTest::newRow("underlined window-text 36")
        << underline << 1
        << QStringList{
               "0,0 38 --u Times New Roman windowtext|Soup (12/01/99) from: Gran",
               "0,42 36 --u Times New Roman windowtext|Ingredients: ",
               "234,42 36 --- Times New Roman windowtext|salt",
               "0,82 36 --- Times New Roman windowtext|pepper",
               "0,122 36 --u Times New Roman windowtext|Directions: ",
               "216,122 36 --- Times New Roman windowtext|Boil.",
               "0,162 36 --- Times New Roman windowtext|Serve.   ",
           };
}

void TestPrintCommands::eachCopyIsAJobWithTheWholeRecipe() {
    QFETCH(PrintSettings, settings);
    QFETCH(int, copies);
    QFETCH(QStringList, draws);

    MainFixture f;
    openRecipe(f);
    // printSettings() gives access to the window's own settings, so this assignment is what the
    // following print() works with.
    f.main->printSettings() = settings;
    f.fakes.printer.printAnswers = {copies};
    f.main->print();

    QCOMPARE(f.fakes.printer.printDialogs, 1);
    QCOMPARE(int(f.fakes.printer.jobs.size()), copies);
    // Every copy is compared with the whole list. A copy that carried on from the position or font
    // of the one before would differ from the second job on.
    for (const RecordedJob& job : f.fakes.printer.jobs) {
        QCOMPARE(job.docName, std::string());
        QVERIFY(job.ended);
        QCOMPARE(job.pages, 1);
        QCOMPARE(describe(job), draws);
    }
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

// There is no row for Print without a recipe, because that command ends silently before the
// printer matters, as printNeedsARecipeWindow() checks. Printer Setup needs no recipe and must
// report the missing printer either way.
void TestPrintCommands::noDefaultPrinter_data() {
    QTest::addColumn<bool>("setup");
    QTest::addColumn<bool>("recipeOpen");
    QTest::newRow("print") << false << true;
    QTest::newRow("printer setup") << true << true;
    QTest::newRow("printer setup, no recipe") << true << false;
}

void TestPrintCommands::noDefaultPrinter() {
    QFETCH(bool, setup);
    QFETCH(bool, recipeOpen);

    MainFixture f;
    f.main->show();
    if (recipeOpen)
        openRecipe(f);
    f.fakes.printer.defaultPrinter = false;
    // Both dialogs have an answer ready, so the zero counts below come from the command stopping
    // early and not from a dialog that had nothing to answer it.
    f.fakes.printer.printAnswers = {1};
    f.fakes.printer.setupAnswers = {FakePrinter{}};
    setup ? f.main->printerSetup() : f.main->print();

    // A failed QCOMPARE returns from the test, so checking the size first keeps calls[0] from
    // being read in an empty list.
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    QCOMPARE(f.fakes.messages.calls[0].type, FakeMessageBoxes::Call::General);
    // The general error box adds the full stop.
    QCOMPARE(f.fakes.messages.calls[0].text,
             QString("There is no default printer currently selected"));
    QCOMPARE(f.fakes.printer.printDialogs, 0);
    QCOMPARE(f.fakes.printer.setupDialogs, 0);
    QCOMPARE(f.fakes.printer.startJobCalls, 0);
}

void TestPrintCommands::openFailureStopsTheRemainingCopies() {
    MainFixture f;
    openRecipe(f);
    f.fakes.printer.printAnswers = {3};
    // Starts are counted from one: the first copy goes through and the second is refused. Since
    // startJobCalls ends at 2 for three copies, the third was never tried.
    f.fakes.printer.failStartJob = 2;
    f.main->print();

    QCOMPARE(f.fakes.printer.startJobCalls, 2);
    QCOMPARE(int(f.fakes.printer.jobs.size()), 1);
    QCOMPARE(describe(f.fakes.printer.jobs[0]), kDefaultSoup);
    // One message for the whole command, however many copies are left undone.
    QCOMPARE(f.fakes.messages.texts(), QStringList{kPrinterError});
    QCOMPARE(f.fakes.messages.calls[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(f.fakes.messages.calls[0].buttons, MessageBoxes::Buttons(MessageBoxes::Ok));

    // The next Print starts afresh.
    f.fakes.messages.clear();
    f.fakes.printer.printAnswers = {1};
    f.main->print();
    // The list of jobs goes on growing across commands: one from the failed run and one from this
    // run. The new start is the third call, which the fake does not refuse.
    QCOMPARE(int(f.fakes.printer.jobs.size()), 2);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

void TestPrintCommands::printsUnsavedEditsAndChangesNothing() {
    MainFixture f;
    RecipeWindow* child = openRecipe(f);
    // Typed, not saved: a second line of directions and a longer name.
    QTest::keyClicks(child->lineEdit(RecipeField::RecipeName), " du jour");
    // Keys go in at the memo's cursor, so it has to be at the end for Return and "Eat" to become a
    // third line.
    child->memo(RecipeField::Directions)->moveCursor(QTextCursor::End);
    QTest::keyClick(child->memo(RecipeField::Directions), Qt::Key_Return);
    QTest::keyClicks(child->memo(RecipeField::Directions), "Eat");
    // Taken after the typing, so the comparison at the end shows whether printing itself altered
    // the count.
    const int chngd = child->document()->changesFound();
    const PrintSettings settings{"Arial", ColorValue::bgr(0x123456), 20, {false, true, false}};
    f.main->printSettings() = settings;

    // Read straight from the document, before any job, to show that text typed but not saved is
    // already included. The Return typed in the memo comes out as CR LF like the other line ends.
    const RecipeFields recipe = printedRecipe(*child->document());
    QCOMPARE(recipe.name, std::string("Soup du jour"));
    QCOMPARE(recipe.ingredients, std::string("salt\r\npepper"));
    QCOMPARE(recipe.directions, std::string("Boil.\r\nServe.\r\nEat"));
    QCOMPARE(recipe.date, std::string("12/01/99"));
    QCOMPARE(recipe.from, std::string("Gran"));

    f.fakes.printer.printAnswers = {1};
    f.main->print();
    QCOMPARE(int(f.fakes.printer.jobs.size()), 1);
    const std::vector<RecordedDraw>& draws = f.fakes.printer.jobs[0].draws;
    QCOMPARE(draws.front().text, std::string("Soup du jour (12/01/99) from: Gran"));
    // The last piece of a recipe carries three trailing blanks, as "Serve.   " does in the other
    // lists.
    QCOMPARE(draws.back().text, std::string("Eat   "));

    // Only the two fields typed into may be marked. Printing must neither clear these marks, as a
    // save might, nor set the others.
    QVERIFY(child->document()->isFieldModified(RecipeField::RecipeName));
    QVERIFY(child->document()->isFieldModified(RecipeField::Directions));
    QVERIFY(!child->document()->isFieldModified(RecipeField::Date));
    QVERIFY(!child->document()->isFieldModified(RecipeField::Ingredients));
    QVERIFY(!child->document()->isFieldModified(RecipeField::RecipeFrom));
    QCOMPARE(child->document()->changesFound(), chngd);
    QCOMPARE(f.main->printSettings(), settings);
}

// The job lets the event loop run; what the user does meanwhile must neither
// reach freed memory nor start a second job on the busy printer.
void TestPrintCommands::closingTheWindowWhileSpoolingIsHarmless() {
    MainFixture f;
    RecipeWindow* child = openRecipe(f);
    // The 3 answers the outer Print. The 1 is there for the nested Print and must stay unused,
    // which the count of a single dialog confirms.
    f.fakes.printer.printAnswers = {3, 1};
    f.fakes.printer.setupAnswers = {FakePrinter{100, 100, 72}};
    // Called as each job ends, while the outer print() is still running. Only the first job,
    // number 0, runs the body; a second pass would use child after its window was closed.
    f.fakes.printer.onEndJob = [&](int job) {
        if (job != 0)
            return;
        f.main->print();
        f.main->printerSetup();
        // Changed between copies. The remaining two are still expected in the default size, so the
        // command has to work from settings it took at the start.
        f.main->printSettings().size = 30;
        // Closing and settling happen inside the outer command, with two copies still to come.
        // Those copies must not depend on the window or its document.
        child->close();
        MainFixture::settle();
    };
    f.main->print();

    QCOMPARE(f.main->recipes().count(), 0);
    QCOMPARE(f.fakes.printer.printDialogs, 1);
    QCOMPARE(f.fakes.printer.setupDialogs, 0);
    // One message for the nested Print and one for the nested Printer Setup, both turned away
    // while the printer is busy.
    QCOMPARE(f.fakes.messages.texts(), QStringList({kPrinterError, kPrinterError}));
    QCOMPARE(int(f.fakes.printer.jobs.size()), 3);
    for (const RecordedJob& job : f.fakes.printer.jobs) {
        QVERIFY(job.ended);
        QCOMPARE(describe(job), kDefaultSoup);
    }
    // Once the command is over the printer takes commands again.
    f.main->printerSetup();
    // The setup answer queued at the beginning was not used up by the refused command, so it
    // serves this one.
    QCOMPARE(f.fakes.printer.setupDialogs, 1);
}

void TestPrintCommands::printerSetupChangesTheNextPrintout() {
    MainFixture f;
    f.main->show();
    const FakePrinter narrow{100, 800, 72};
    // Taken in order: the first setup is cancelled, the second confirms the narrow page.
    f.fakes.printer.setupAnswers = {std::nullopt, narrow};

    // Available without a recipe window; cancelling changes nothing.
    f.main->printerSetup();
    QCOMPARE(f.fakes.printer.setupDialogs, 1);
    QCOMPARE(f.fakes.printer.current, FakePrinter{});

    f.main->printerSetup();
    QCOMPARE(f.fakes.printer.setupDialogs, 2);
    QCOMPARE(f.fakes.printer.current, narrow);
    QCOMPARE(f.fakes.printer.startJobCalls, 0);
    QVERIFY(f.fakes.messages.calls.isEmpty());

    openRecipe(f);
    f.fakes.printer.printAnswers = {1};
    f.main->print();
    QCOMPARE(int(f.fakes.printer.jobs.size()), 1);
    const QStringList draws = describe(f.fakes.printer.jobs[0]);
    // 14 characters of 7 dots fit in 100: the title breaks mid-word.
    QCOMPARE(draws.mid(0, 2), QStringList({"0,0 14 --- Courier New 000000|Soup (12/01/99",
                                           "0,18 14 --- Courier New 000000|) from: Gran"}));
}

// The memo shows a lone CR as a line break; the printout keeps it a CR, which
// does not move the position, for as long as the field is as loaded.
void TestPrintCommands::unchangedFieldsPrintAsLoaded_data() {
    QTest::addColumn<QByteArray>("ingredients"); // on disk
    QTest::addColumn<QString>("typed");          // at the end of the memo
    QTest::addColumn<QStringList>("draws");

    const QString title = "0,0 14 --- Courier New 000000|Soup (12/01/99) from: Gran";
    const QString heading = "0,18 12 --- Courier New 000000|Ingredients: ";
    // Used where the ingredients take a single line at 18, so the directions start one line of 16
    // dots lower.
    const QStringList directionsOnLine3 = {
        "0,34 12 --- Courier New 000000|Directions: ",
        "72,34 12 --- Courier New 000000|Boil.",
        "0,50 12 --- Courier New 000000|Serve.   ",
    };
    // The CR splits the text into two pieces on the same line. "ab" is 2 * 6 = 12 dots wide, so
    // "cd" follows at 78 + 12 = 90. In the next row five characters before the CR give 78 + 30 =
    // 108.
    QTest::newRow("lone CR") << QByteArray("ab\rcd") << QString()
                             << (QStringList{title, heading, "78,18 12 --- Courier New 000000|ab",
                                             "90,18 12 --- Courier New 000000|cd"} +
                                 directionsOnLine3);
    // Not UTF-8, so the recipe is Windows-1252 and prints decoded.
    QTest::newRow("lone CR, Windows-1252")
        << QByteArray("cr\xE8me\rfra\xEE"
                      "che")
        << QString()
        << (QStringList{title, heading, "78,18 12 --- Courier New 000000|cr\u00E8me",
                        "108,18 12 --- Courier New 000000|fra\u00EEche"} +
            directionsOnLine3);
    // One typed character is enough for the field to print from the memo, where the CR is a line
    // break. "cd!" therefore starts a line at 0,34 and the directions move down to 50.
    QTest::newRow("edited: prints as shown")
        << QByteArray("ab\rcd") << QString("!")
        << QStringList{title,
                       heading,
                       "78,18 12 --- Courier New 000000|ab",
                       "0,34 12 --- Courier New 000000|cd!",
                       "0,50 12 --- Courier New 000000|Directions: ",
                       "72,50 12 --- Courier New 000000|Boil.",
                       "0,66 12 --- Courier New 000000|Serve.   "};
}

void TestPrintCommands::unchangedFieldsPrintAsLoaded() {
    QFETCH(QByteArray, ingredients);
    QFETCH(QString, typed);
    QFETCH(QStringList, draws);

    MainFixture f;
    f.main->show();
    const QString path = f.dir.filePath("soup.ovk");
    writeBytes(path, soupFile(ingredients));
    // The recipe is loaded through the Open command, with the path waiting as the dialog's answer,
    // so the bytes pass through the program's own reading and decoding.
    f.fakes.fileDialogs.openAnswers << path;
    f.main->openRecipe();
    RecipeWindow* child = f.main->recipes().activeWindow();
    // Stops here if the file did not open, before the window is used.
    QVERIFY(child);
    // Rows without typed text leave the memo alone, so their field still counts as loaded.
    if (!typed.isEmpty()) {
        child->memo(RecipeField::Ingredients)->moveCursor(QTextCursor::End);
        QTest::keyClicks(child->memo(RecipeField::Ingredients), typed);
    }

    f.fakes.printer.printAnswers = {1};
    f.main->print();
    QCOMPARE(int(f.fakes.printer.jobs.size()), 1);
    QCOMPARE(describe(f.fakes.printer.jobs[0]), draws);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

// Supplies main() with a QApplication, which the windows need. The moc file has to be included
// below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
