// A save reads each memo from its document a piece at a time and encodes it
// as it writes: the file's bytes are those the whole text gives, wherever the
// pieces fall.

#include "core/ovkrecord.h"
#include "documents/memopieces.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "fakes.h"
#include "platform/files.h"
#include "platform/posixfiles.h"
#include "platform/qtutf8.h"
#include "recipefields.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>
#include <functional>
#include <string>

using namespace larnowe;

namespace {

using Edit = std::function<void(QTextDocument&)>;

std::string piecesOf(MemoPieces& pieces) {
    std::string all;
    for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next())
        all += piece;
    return all;
}

void insertAt(QTextDocument& memo, int position, const QString& text) {
    QTextCursor cursor(&memo);
    cursor.setPosition(position);
    cursor.insertText(text);
}

// A memo of n ASCII characters in lines of 76, then tail.
QString longMemo(int n, const QString& tail) {
    QString text;
    for (int i = 0; i < n; ++i)
        text += i % 77 == 76 ? QChar(u'\n') : QChar(u'a' + i % 26);
    return text + tail;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRecipeSave : public QObject {
    Q_OBJECT
private slots:
    void piecesGiveTheFieldText_data();
    void piecesGiveTheFieldText();
    void savedBytesAreTheWholeTextsBytes_data();
    void savedBytesAreTheWholeTextsBytes();
};

void TestRecipeSave::piecesGiveTheFieldText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Edit>("edit");
    const Edit none = [](QTextDocument&) {};
    QTest::addRow("empty") << QString() << none;
    QTest::addRow("lines") << QStringLiteral("flour\nsugar\n\nbutter\n") << none;
    QTest::addRow("no-break space and accents")
        << QStringLiteral("\u00a0cr\u00e8me fra\u00eeche\u00a0\n\u20ac 5") << none;
    // A surrogate pair at every place a piece could end.
    QTest::addRow("surrogate pairs")
        << QStringLiteral("a\U0001F372b\U0001F372\U0001F372\nc\U0001F372") << none;
    QTest::addRow("Shift+Enter break")
        << QStringLiteral("ab")
        << Edit([](QTextDocument& memo) { insertAt(memo, 1, QString(QChar::LineSeparator)); });
    QTest::addRow("edited in the middle")
        << longMemo(5000, QStringLiteral("\u0142\U0001F372")) << Edit([](QTextDocument& memo) {
               insertAt(memo, 2500, QStringLiteral("\nna\u00efve\n"));
           });
}

// Joined, the pieces are the field's text as UTF-8, for any piece length, and
// again after a restart.
void TestRecipeSave::piecesGiveTheFieldText() {
    QFETCH(QString, text);
    QFETCH(Edit, edit);
    RecipeDocument recipe;
    recipe.setFieldText(RecipeField::Ingredients, text);
    QTextDocument& memo = *recipe.textDocument(RecipeField::Ingredients);
    edit(memo);
    const std::string whole = toUtf8(recipe.fieldText(RecipeField::Ingredients));
    for (const int length : {2, 3, 7, 64, MemoPieces::kPieceLength}) {
        MemoPieces pieces(memo, length);
        QCOMPARE(piecesOf(pieces), whole);
        QVERIFY(pieces.sizeBound() >= whole.size());
        pieces.restart();
        QCOMPARE(piecesOf(pieces), whole);
    }
}

void TestRecipeSave::savedBytesAreTheWholeTextsBytes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("saved"); // empty: as the whole text encodes

    const auto recipe = [](const QByteArray& ingredients) {
        return QByteArray("1/2/97\0\0Soup\0\0", 14) + ingredients +
               QByteArray("\0\0Boil.\0\0Me\0\0", 13);
    };
    const Edit typeAtEnd = [](QTextDocument& memo) {
        insertAt(memo, memo.characterCount() - 1, QStringLiteral("!"));
    };
    QTest::addRow("typed at the end")
        << recipe("Water\r\nSalt") << typeAtEnd << recipe("Water\r\nSalt!");
    QTest::addRow("line break typed") << recipe("Water") << Edit([](QTextDocument& memo) {
        insertAt(memo, 2, QStringLiteral("\n"));
    }) << recipe("Wa\r\nter");
    // Typed and taken back: the text shows the file's bytes again, and they
    // go back as they were, lone CR and all.
    QTest::addRow("typed and undone") << recipe("a\rb\r\r\nc\nd") << Edit([](QTextDocument& memo) {
        QTextCursor cursor(&memo);
        cursor.setPosition(1);
        cursor.insertText(QStringLiteral("x"));
        cursor.deletePreviousChar();
    }) << recipe("a\rb\r\r\nc\nd");
    // The same where the file's CR LF straddles the bytes' 64 KiB pieces.
    const QByteArray wide = QByteArray(64 * 1024 - 1, 'w') + "\r\nz";
    QTest::addRow("undone, CR LF across pieces") << recipe(wide) << Edit([](QTextDocument& memo) {
        QTextCursor cursor(&memo);
        cursor.insertText(QStringLiteral("x"));
        cursor.deletePreviousChar();
    }) << recipe(wide);
    QTest::addRow("one character for another") << recipe("a\rb") << Edit([](QTextDocument& memo) {
        QTextCursor cursor(&memo);
        cursor.setPosition(2);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("c"));
    }) << recipe("a\r\nc");
    // Characters of two to four bytes where the memo's 64 Ki-character pieces
    // end, the pair of a four-byte one cut by the piece length.
    const QString boundary =
        longMemo(MemoPieces::kPieceLength - 2, QStringLiteral("\u00e9\U0001F372\u20ac"));
    QTest::addRow("characters across pieces")
        << recipe(QByteArray::fromStdString(
               RecipeDocument::recipeText(RecipeField::Ingredients, boundary)))
        << typeAtEnd << QByteArray();
    // Legacy 8-bit text stays 8-bit; a character it cannot hold takes the
    // recipe to UTF-8, the fields not edited too.
    QTest::addRow("Windows-1252 typed into")
        << recipe("Cr\xe8me\r\n\x80 5") << typeAtEnd << recipe("Cr\xe8me\r\n\x80 5!");
    QTest::addRow("Windows-1252 to UTF-8")
        << recipe("Cr\xe8me")
        << Edit([](QTextDocument& memo) { insertAt(memo, 0, QStringLiteral("\u0142")); })
        << recipe("\xc5\x82"
                  "Cr\xc3\xa8me");
}

// The bytes a save writes are those the recipe's whole texts encode to (the
// encoder given each text at once), and a save of them unchanged writes them
// again.
void TestRecipeSave::savedBytesAreTheWholeTextsBytes() {
    QFETCH(QByteArray, file);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    test::writeBytes(path, file);
    RecipeDocument recipe;
    QVERIFY(test::loadFile(recipe, path));
    edit(*recipe.textDocument(RecipeField::Ingredients));
    const std::string whole = encodeRecord(encodeSnapshot(snapshotRecipe(recipe)).views());

    PosixFileSystem files;
    QVERIFY(writeRecipe(files, recipe, path));
    const QByteArray written = readFile(path);
    QCOMPARE(written.toStdString(), whole);
    if (!saved.isEmpty())
        QCOMPARE(written.toHex(' '), saved.toHex(' '));

    QVERIFY(recipe.fieldContent(RecipeField::Ingredients).unchanged);
    QVERIFY(writeRecipe(files, recipe, path));
    QCOMPARE(readFile(path), written);
}

QTEST_MAIN(TestRecipeSave)
#include "tst_recipesave.moc"
