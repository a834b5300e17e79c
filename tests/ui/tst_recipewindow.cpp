// What the recipe window's fields take from the keyboard and the clipboard,
// and the encoding their text is saved in.

#include "documents/recipefile.h"
#include "mainfixture.h"
#include "recipefields.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// Compared whole with the message texts the fixture records, so it has to match the program's
// wording to the letter.
const QString kSaveFailed = QStringLiteral("An error occurred while saving");

} // namespace

// A slot ending in _data fills a table for the slot named the same without that ending, and Qt
// Test runs that one once per row. QFETCH finds a column by its name and type, so both must match
// the addColumn call, and a row's values must follow the order of the columns. Tests that go
// through a window make a MainFixture of their own, so the queued dialog answers and recorded
// messages of one row do not reach the next.
class TestRecipeWindow : public QObject {
    Q_OBJECT
private slots:
    void typingLimitsAndLoadedText();
    void unchangedRecipeComesBackByteForByte_data();
    void unchangedRecipeComesBackByteForByte();
    void editsKeepTheRecipesEncoding_data();
    void editsKeepTheRecipesEncoding();
    void undoneEditComesBackByteForByte_data();
    void undoneEditComesBackByteForByte();
    void sameLengthEditsAreWritten_data();
    void sameLengthEditsAreWritten();
    void unchangedFieldsShareTheirBytes();
    void changedFieldWindows1252CannotHoldTurnsItAllUtf8();
    void fieldLimits_data();
    void fieldLimits();
    void longestNonAsciiDateLoadsBack_data();
    void longestNonAsciiDateLoadsBack();
    void noSwitchToUtf8ThatWouldOutgrowTheDate();
};

// Key clicks stop at the limits of the Date and the Recipe Name; the Recipe
// From has none.
void TestRecipeWindow::typingLimitsAndLoadedText() {
    MainFixture f({.window = MainSetup::Shown});
    RecipeWindow* c = f.newWindow();
    struct Case {
        QLineEdit* edit;
        int limit;
    };
    // Five characters more than the number given are typed. The Date gets 30 and keeps 25, the
    // Recipe Name gets 255 and keeps 250. For the Recipe From 400 is just a count to type, not a
    // limit, so all 405 stay.
    for (const Case& k :
         {Case{c->lineEdit(RecipeField::Date), 25}, Case{c->lineEdit(RecipeField::RecipeName), 250},
          Case{c->lineEdit(RecipeField::RecipeFrom), 400}}) {
        k.edit->setFocus();
        QTest::keyClicks(k.edit, QString(k.limit + 5, u'x'));
        QCOMPARE(k.edit->text().size(),
                 k.edit == c->lineEdit(RecipeField::RecipeFrom) ? k.limit + 5 : k.limit);
        QVERIFY(k.edit->isModified());
    }
    // Loaded text is not cut to the limit, and can still be shortened.
    c->document()->setFieldText(RecipeField::Date, QString(40, u'd'));
    QCOMPARE(c->lineEdit(RecipeField::Date)->text().size(), 40);
    // The typing above had modified this line edit, so this also shows that text set through the
    // document leaves the field unmodified.
    QVERIFY(!c->document()->isFieldModified(RecipeField::Date));
    c->lineEdit(RecipeField::Date)->setFocus();
    // The cursor goes to the end with nothing selected. A selection would be replaced by the next
    // key, and the text would shrink instead of staying at 40.
    c->lineEdit(RecipeField::Date)->end(false);
    QTest::keyClick(c->lineEdit(RecipeField::Date), Qt::Key_A);
    QCOMPARE(c->lineEdit(RecipeField::Date)->text().size(), 40);
    QTest::keyClick(c->lineEdit(RecipeField::Date), Qt::Key_Backspace);
    // 39 is still far beyond 25: a change that shortens the text has to pass even when its result
    // is over the limit.
    QCOMPARE(c->lineEdit(RecipeField::Date)->text().size(), 39);
}

void TestRecipeWindow::unchangedRecipeComesBackByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("UTF-8") << record(
        {"12. März", "Crème brûlée", "Sahne 🍮\r\nZucker 中", "Rühren", "Oma"});
    // Bytes such as E9 followed by a plain letter are not valid UTF-8. 81, 8D, 8F, 90 and 9D have
    // no character assigned in Windows-1252 and must survive all the same.
    QTest::addRow("Windows-1252") << record(
        {"\xe9t\xe9", "Cr\xe8me", "\x80 5\r\n\x81\x8d\x8f\x90\x9d", "\xa0\xff", "Gro\xdf"});
    // The text widget keeps a line break as the end of a block, whichever bytes made it, so these
    // memos cannot be rebuilt from the widget's text alone.
    QTest::addRow("lone CR and LF in memos") << record({"d", "n", "a\rb\nc\r\n", "\r\r\n\n", "f"});
    QTest::addRow("control characters in single-line fields")
        << record({"\x01\t", "a\r\nb\x1b", "", "", "x\ry\nz"});
    // Qt's plain text gives U+00A0 back as a blank and U+2028 and U+2029 as line feeds, so a save
    // made from that text would change these bytes.
    QTest::addRow("no-break and line separator in memos")
        << record({"", "",
                   // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the split ends a \x escape
                   "a\xc2\xa0"
                   "b",
                   "c\xe2\x80\xa8"
                   "d\xe2\x80\xa9"
                   "e",
                   ""});
    // The mark stands at the start of a field, not of the file. A decoder that drops it there
    // would lose three bytes per field.
    QTest::addRow("byte order mark") << record({"", "\xef\xbb\xbfName", "\xef\xbb\xbf", "", ""});
}

void TestRecipeWindow::unchangedRecipeComesBackByteForByte() {
    QFETCH(QByteArray, bytes);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", bytes);
    f.open("r.txt");
    f.main->saveRecipe();
    QVERIFY(f.fakes.messages.calls.isEmpty());
    // Compared as hex, so a failure prints the control characters and the bytes beyond ASCII
    // legibly.
    QCOMPARE(readBytes("r.txt").toHex(' '), bytes.toHex(' '));
    // And once more through Save As, after the first save took new bytes.
    f.fakes.fileDialogs.saveAnswers << "copy.txt";
    f.main->saveRecipeAs();
    QCOMPARE(readBytes("copy.txt").toHex(' '), bytes.toHex(' '));
}

void TestRecipeWindow::editsKeepTheRecipesEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray cp1252 = record({"\xe9t\xe9", "Cr\xe8me", "a\rb", "", ""});
    // The é of the new text takes the single byte E9, and the lone CR in the untouched Ingredients
    // stays as it was read.
    QTest::addRow("Windows-1252 stays Windows-1252")
        << cp1252 << RecipeField::RecipeFrom << "Café"
        << record({"\xe9t\xe9", "Cr\xe8me", "a\rb", "", "Caf\xe9"});
    // The untouched fields are transcoded from their bytes: the lone CR stays.
    QTest::addRow("text beyond Windows-1252 makes it all UTF-8")
        << cp1252 << RecipeField::Directions << "中"
        << record({"\xc3\xa9t\xc3\xa9", "Cr\xc3\xa8me", "a\rb", "\xe4\xb8\xad", ""});
    // Each line feed of the widget's text becomes two bytes, so the 8 characters typed here are
    // written as 10 bytes.
    QTest::addRow("an edited memo gets CR LF")
        << record({"", "", "x", "", ""}) << RecipeField::Ingredients << "one\ntwo\n"
        << record({"", "", "one\r\ntwo\r\n", "", ""});
    // Windows-1252 could hold both texts, yet the è read as C3 A8 has made this a UTF-8 recipe, so
    // the new é is written as C3 A9 and not as E9.
    QTest::addRow("UTF-8 stays UTF-8")
        << record({"", "Crème", "", "", ""}) << RecipeField::Date << "été"
        << record({"\xc3\xa9t\xc3\xa9", "Crème", "", "", ""});
}

// One field is edited in each row. The other four are expected as they were read, with their
// characters re-encoded where the recipe changes its encoding.
void TestRecipeWindow::editsKeepTheRecipesEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", bytes);
    RecipeWindow* c = f.open("r.txt");
    edit(c, field, text);
    f.main->saveRecipe();
    QVERIFY(f.fakes.messages.calls.isEmpty());
    QCOMPARE(readBytes("r.txt").toHex(' '), expected.toHex(' '));
    // The window now holds what it wrote: saving again changes nothing.
    f.main->saveRecipe();
    QCOMPARE(readBytes("r.txt").toHex(' '), expected.toHex(' '));
}

// Taking the last character away and undoing that leaves the text as loaded,
// though a change has touched it: the field's bytes are compared with the
// text, which the widgets hold in their own form.
void TestRecipeWindow::undoneEditComesBackByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Field>("field");
    const auto memo = RecipeField::Ingredients;
    // The z is there for Backspace to take, so the breaks before it are not themselves removed and
    // put back.
    QTest::addRow("lone CR and LF") << record({"d", "n", "a\rb\nc\r\nz", "", ""}) << memo;
    // A lone CR, a CR LF and a lone LF in a row, which the document takes as three breaks.
    // Matching the text with the bytes has to pair the LF with the second CR, not the first.
    QTest::addRow("CR before CR LF") << record({"d", "n", "\r\r\n\nz", "", ""}) << memo;
    // Here Backspace takes the line break itself, and after the undo it must still be written as
    // CR LF.
    QTest::addRow("ends in CR LF") << record({"d", "n", "a\r\n", "", ""}) << memo;
    // U+2028, U+2029, U+FDD0 and U+FDD1 by turns. All four read back from the document as line
    // feeds, so the text alone cannot tell them apart.
    QTest::addRow("separators and frame marks") << record({"", "",
                                                           "a\xe2\x80\xa8"
                                                           "b\xe2\x80\xa9"
                                                           "c\xef\xb7\x90"
                                                           "d\xef\xb7\x91"
                                                           "e",
                                                           "", ""})
                                                << memo;
    QTest::addRow("Windows-1252 with a lone CR")
        << record({"\xe9", "",
                   // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the split ends a \x escape
                   "cr\xe8me\rfra\xee"
                   "che",
                   "", ""})
        << memo;
    QTest::addRow("byte order mark")
        << record({"", "\xef\xbb\xbfName", "", "", ""}) << RecipeField::RecipeName;
    // A line edit shows at most 32767 characters of a longer text.
    QTest::addRow("longer than a line edit shows")
        << record({"", "", "", "", QByteArray(40000, 'f')}) << RecipeField::RecipeFrom;
}

void TestRecipeWindow::undoneEditComesBackByteForByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(Field, field);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", bytes);
    RecipeWindow* c = f.open("r.txt");
    // Taken from the document rather than decoded from the file, because the widgets may show
    // other line breaks, or less text, than the file holds.
    const QString loaded = c->document()->fieldText(field);
    QWidget* w = c->fieldWidget(field);
    w->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->end(false);
        QTest::keyClick(line, Qt::Key_Backspace);
        // Makes sure the key took something away. Otherwise the undo would have nothing to do and
        // the row would pass without testing anything.
        QVERIFY(c->document()->fieldText(field) != loaded);
        line->undo();
    } else {
        auto* m = qobject_cast<QPlainTextEdit*>(w);
        // Backspace at the very start of the text would remove nothing, so the cursor has to be
        // moved first.
        m->moveCursor(QTextCursor::End);
        QTest::keyClick(m, Qt::Key_Backspace);
        QVERIFY(c->document()->fieldText(field) != loaded);
        m->undo();
    }
    QCOMPARE(c->document()->fieldText(field), loaded);
    // The undo restores the text but not the unmodified state. So the save below deals with a
    // field that counts as changed, unlike in unchangedRecipeComesBackByteForByte.
    QVERIFY(c->document()->isFieldModified(field));
    f.main->saveRecipe();
    QVERIFY(f.fakes.messages.calls.isEmpty());
    QCOMPARE(readBytes("r.txt").toHex(' '), bytes.toHex(' '));
}

// A change that keeps the text's length is a change all the same.
void TestRecipeWindow::sameLengthEditsAreWritten_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Field>("field");
    QTest::addColumn<bool>("typed"); // typed, or set as the program sets text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray soup = record({"1/2/97", "Soup", "ab\rcd", "Boil.", "Me"});
    QTest::addRow("typed into a memo") << soup << RecipeField::Directions << true << "Boil!"
                                       << record({"1/2/97", "Soup", "ab\rcd", "Boil!", "Me"});
    QTest::addRow("typed into a line") << soup << RecipeField::Date << true << "1/2/98"
                                       << record({"1/2/98", "Soup", "ab\rcd", "Boil.", "Me"});
    // "ab\rcd" and "ab cd" are both 5 characters long and differ just where the break was.
    // Comparing text with bytes may let a CR stand for a line break, but not for a blank.
    QTest::addRow("memo's lone CR made a blank")
        << soup << RecipeField::Ingredients << false << "ab cd"
        << record({"1/2/97", "Soup", "ab cd", "Boil.", "Me"});
    QTest::addRow("set by the program") << soup << RecipeField::RecipeFrom << false << "Us"
                                        << record({"1/2/97", "Soup", "ab\rcd", "Boil.", "Us"});
}

void TestRecipeWindow::sameLengthEditsAreWritten() {
    QFETCH(QByteArray, bytes);
    QFETCH(Field, field);
    QFETCH(bool, typed);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", bytes);
    RecipeWindow* c = f.open("r.txt");
    // Guards the table: a row whose new text has another length would not test what this is about.
    QCOMPARE(c->document()->fieldText(field).size(), text.size());
    if (typed) {
        QWidget* w = c->fieldWidget(field);
        w->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->end(false);
        else
            qobject_cast<QPlainTextEdit*>(w)->moveCursor(QTextCursor::End);
        // Just the last character is replaced, so a typed row's text may differ from the loaded
        // one there and nowhere else, as 1/2/98 does from 1/2/97.
        QTest::keyClick(w, Qt::Key_Backspace);
        type(w, text.right(1));
    } else {
        edit(c, field, text);
    }
    QCOMPARE(c->document()->fieldText(field), text);
    f.main->saveRecipe();
    QVERIFY(f.fakes.messages.calls.isEmpty());
    QCOMPARE(readBytes("r.txt").toHex(' '), expected.toHex(' '));
}

// What a save or a journal entry takes of an unchanged field is the window's
// own bytes, not a copy, and a save keeps them as the field's bytes.
void TestRecipeWindow::unchangedFieldsShareTheirBytes() {
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", record({"1/2/97", "Soup", "ab\rcd", "Boil.", "Me"}));
    RecipeWindow* c = f.open("r.txt");
    // One edited field, so that the snapshot holds both kinds: the Date as text and the Directions
    // as bytes.
    edit(c, RecipeField::Date, "3/4/98");
    // Held to the end of the test. While this reference lives, the bytes cannot be freed and their
    // address used again, so equal addresses below do mean the same object.
    const RecipeDocument::FieldBytes directions =
        c->document()->fieldContent(RecipeField::Directions).unchanged;
    QVERIFY(directions);
    const RecipeSnapshot snapshot = snapshotRecipe(*c->document());
    // Addresses are compared, because a copy would have equal contents and go unnoticed.
    QCOMPARE(snapshot.fields[std::size_t(RecipeField::Directions)].unchanged.get(),
             directions.get());
    // Null, not merely empty: a field the user has emptied has an empty text too, and must not
    // look like one that is given by its bytes.
    QVERIFY(snapshot.fields[std::size_t(RecipeField::Directions)].text.isNull());
    QVERIFY(!snapshot.fields[std::size_t(RecipeField::Date)].unchanged);
    QCOMPARE(snapshot.fields[std::size_t(RecipeField::Date)].text, QString("3/4/98"));

    f.main->saveRecipe();
    QCOMPARE(c->document()->fieldContent(RecipeField::Directions).unchanged.get(),
             directions.get());
    // The save has turned the edited Date from text into unchanged bytes, so it now stands as the
    // Directions do.
    QCOMPARE(*c->document()->fieldContent(RecipeField::Date).unchanged, std::string("3/4/98"));
}

// The window tells whether Windows-1252 holds the changed fields; should a
// text still turn out beyond it, the recipe goes to UTF-8 all the same, the
// fields already encoded included.
void TestRecipeWindow::changedFieldWindows1252CannotHoldTurnsItAllUtf8() {
    // Built by hand, without a window, to get a state that contradicts itself: the encoding to
    // write is Windows-1252 although 中 is among the texts.
    RecipeSnapshot s;
    s.encoding = s.writeEncoding = TextEncoding::Windows1252;
    const QString texts[] = {"été", "", "a\nb", "中", "Gran"};
    for (int i = 0; i < kRecipeFieldCount; ++i) {
        s.fields[std::size_t(i)].text = texts[i];
        s.fields[std::size_t(i)].length = texts[i].size();
    }
    // Replaces what the loop put here with a field given by its bytes, its text null. E8 is one
    // byte in Windows-1252, so the length is 5 in bytes and in characters alike.
    s.fields[1] = {std::make_shared<const std::string>("Cr\xe8me"), QString(), 5};
    const SnapshotRecord r = encodeSnapshot(s);
    QCOMPARE(r.encoding, TextEncoding::Utf8);
    QVERIFY(r.switchedToUtf8);
    // 中 is the fourth field, so three come before it. é goes from E9 to C3 A9, the è kept as a
    // byte becomes C3 A8, and the memo's line feed is still written as CR LF.
    QCOMPARE(
        QByteArray::fromStdString(encodeRecord(r.views())).toHex(' '),
        record({"\xc3\xa9t\xc3\xa9", "Cr\xc3\xa8me", "a\r\nb", "\xe4\xb8\xad", "Gran"}).toHex(' '));
    // The length counts the text as shown: "a\nb" is 3 characters, though its record holds the 4
    // bytes of "a\r\nb".
    QCOMPARE(r.shownLength[2], 3);
}

void TestRecipeWindow::fieldLimits_data() {
    QTest::addColumn<QByteArray>("file"); // empty: a new window
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    const QString e = "é";
    const QString pudding = "🍮";
    const auto d = RecipeField::Date;
    const auto n = RecipeField::RecipeName;
    const QByteArray cp1252 = record({"\xe9", "", "", "", ""});
    // Two limits apply to the Date, 25 characters and 48 bytes in the recipe's encoding. An x
    // takes one byte, so the characters run out first.
    QTest::addRow("Date typing stops at 25")
        << QByteArray() << d << "" << false << QString(30, 'x') << QString(25, 'x');
    // An é takes two bytes, so 24 of them fill the 48 and a 25th would need 50.
    QTest::addRow("Date é in UTF-8 stops at 48 bytes")
        << QByteArray() << d << "" << false << e.repeated(30) << e.repeated(24);
    // In Windows-1252 an é is a single byte and 25 fit. With the one already there, 24 of the 30
    // typed are taken.
    QTest::addRow("Date é in Windows-1252 goes to 25")
        << cp1252 << d << e << false << e.repeated(30) << e.repeated(25);
    // The 3 characters present leave room for 22 of the 30 pasted.
    QTest::addRow("Date paste is cut to fit")
        << QByteArray() << d << "1/2" << true << QString(30, 'y') << "1/2" + QString(22, 'y');
    QTest::addRow("Date paste into a full field is refused")
        << QByteArray() << d << QString(25, 'x') << true << "z" << QString(25, 'x');
    // The character takes 4 bytes in UTF-8 and two QChars. Twelve make 48 bytes and 24 QChars;
    // cutting at 25 QChars would leave half of a surrogate pair.
    QTest::addRow("Date paste is cut at a whole character")
        << QByteArray() << d << "" << true << pudding.repeated(20) << pudding.repeated(12);
    QTest::addRow("Recipe Name typing stops at 250")
        << QByteArray() << n << QString(248, 'n') << false << "abcd" << QString(248, 'n') + "ab";
    QTest::addRow("Recipe Name paste is cut to fit")
        << QByteArray() << n << "" << true << QString(300, 'p') << QString(250, 'p');
    QTest::addRow("Recipe From has no limit") << QByteArray() << RecipeField::RecipeFrom << ""
                                              << true << QString(1000, 'f') << QString(1000, 'f');
}

void TestRecipeWindow::fieldLimits() {
    QFETCH(QByteArray, file);
    QFETCH(Field, field);
    QFETCH(QString, before);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, after);
    MainFixture f({.window = MainSetup::Shown});
    RecipeWindow* c = nullptr;
    if (file.isEmpty()) {
        c = f.newWindow();
    } else {
        writeBytes("r.txt", file);
        c = f.open("r.txt");
    }
    // The rows name single-line fields. For a memo this cast would give null.
    auto* line = qobject_cast<QLineEdit*>(c->fieldWidget(field));
    // What the file put into the field is selected, so that typing replaces it instead of adding
    // to it.
    line->selectAll();
    type(line, before);
    // The start has to be exact, or the limit would be met sooner or later than the row expects.
    QCOMPARE(line->text(), before);
    if (paste) {
        QApplication::clipboard()->setText(input);
        line->paste();
    } else {
        type(line, input);
    }
    QCOMPARE(line->text(), after);
}

void TestRecipeWindow::longestNonAsciiDateLoadsBack_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addRow("é, two bytes each") << QString("é").repeated(40) << QString("é").repeated(24);
    // 16 characters of three bytes make 48, and one more would need 51. The byte limit stops the
    // typing well before 25 characters.
    QTest::addRow("€, three bytes each") << QString("€").repeated(40) << QString("€").repeated(16);
}

void TestRecipeWindow::longestNonAsciiDateLoadsBack() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    MainFixture f({.window = MainSetup::Shown});
    RecipeWindow* c = f.newWindow();
    type(c->lineEdit(RecipeField::Date), typed);
    QCOMPARE(c->lineEdit(RecipeField::Date)->text(), kept);
    type(c->lineEdit(RecipeField::Date), "1"); // not even one byte more
    QCOMPARE(c->lineEdit(RecipeField::Date)->text(), kept);
    edit(c, RecipeField::RecipeName, "Cake");
    f.fakes.fileDialogs.saveAnswers << "cake.txt";
    f.main->saveRecipe();
    // The Date comes first in the file and a NUL ends it, so the position of the first NUL is the
    // Date's length in bytes.
    QCOMPARE(readBytes("cake.txt").indexOf('\0'), 48);
    f.main->closeRecipe();
    RecipeWindow* back = f.open("cake.txt");
    QVERIFY(f.fakes.messages.calls.isEmpty());
    QCOMPARE(back->document()->fieldText(RecipeField::Date), kept);
}

// A Windows-1252 recipe whose Date of 25 é takes 25 bytes would need 50 in
// UTF-8, past what the reader takes: nothing may force it into UTF-8.
void TestRecipeWindow::noSwitchToUtf8ThatWouldOutgrowTheDate() {
    MainFixture f({.window = MainSetup::Shown});
    const QByteArray file = record({QByteArray(25, '\xe9'), "n", "", "", ""});
    writeBytes("r.txt", file);
    RecipeWindow* c = f.open("r.txt");
    type(c->memo(RecipeField::Ingredients), "a中");
    QApplication::clipboard()->setText("b中");
    c->memo(RecipeField::Ingredients)->paste();
    type(c->lineEdit(RecipeField::RecipeFrom), "c中");
    // Typing is judged by the character: the a went in and 中 was refused. The paste was refused as
    // a whole, or the b would be here too.
    QCOMPARE(c->document()->fieldText(RecipeField::Ingredients), QString("a"));
    QCOMPARE(c->document()->fieldText(RecipeField::RecipeFrom), QString("c"));

    // Should an undo bring such text back, the save refuses rather than
    // write a file that cannot be opened.
    edit(c, RecipeField::Directions, "中");
    f.main->saveRecipe();
    QCOMPARE(f.fakes.messages.texts(), QStringList{kSaveFailed});
    // The refused save must leave the file on disk as it was.
    QCOMPARE(readBytes("r.txt"), file);
    // With 中 gone, Windows-1252 holds every field again and the recipe can be saved.
    edit(c, RecipeField::Directions, "");

    // One é less and UTF-8 fits: the edit goes through and the file loads.
    c->lineEdit(RecipeField::Date)->setFocus();
    c->lineEdit(RecipeField::Date)->end(false);
    // Leaves 24 é, which take exactly 48 bytes in UTF-8, so the same character refused above is
    // now let in.
    QTest::keyClick(c->lineEdit(RecipeField::Date), Qt::Key_Backspace);
    type(c->memo(RecipeField::Ingredients), "中");
    QCOMPARE(c->document()->fieldText(RecipeField::Ingredients), QString("a中"));
    f.main->saveRecipe();
    // The document takes on the encoding the save has written, so later edits are measured in
    // UTF-8.
    QCOMPARE(c->document()->encoding(), TextEncoding::Utf8);
    f.main->closeRecipe();
    // The message of the refused save is still recorded and would fail the check after the open.
    f.fakes.messages.clear();
    RecipeWindow* back = f.open("r.txt");
    QVERIFY(f.fakes.messages.calls.isEmpty());
    QCOMPARE(back->document()->fieldText(RecipeField::Date), QString("é").repeated(24));
    QCOMPARE(back->document()->fieldText(RecipeField::Ingredients), QString("a中"));
}

// QTEST_MAIN makes the QApplication the widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRecipeWindow)
#include "tst_recipewindow.moc"
