// The recipe window's side of the typing rules: what it knows of each field's
// text without looking at all of it must stay what the whole text says,
// through every kind of edit the widgets make.

#include "core/textcodec.h"
#include "documents/recipedocument.h"
#include "recipefields.h"
#include "views/recipewindow.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace larnowe;
using larnowe::test::makeRandomEdits;
using larnowe::test::RandomEdits;
using larnowe::test::type;

namespace {

using Field = RecipeField;

bool wholeTextHolds(const RecipeWindow& child, Field f) {
    return holdsInCp1252(child.document()->fieldText(f).toStdString());
}

void key(QWidget* w, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(w, &press);
}

class FieldTracking : public ::testing::Test {
protected:
    RecipeDocument document;
    std::unique_ptr<RecipeWindow> child = std::make_unique<RecipeWindow>(document);

    void openCp1252(const QString& date) {
        child->document()->setEncoding(TextEncoding::Windows1252);
        child->document()->setFieldText(RecipeField::Date, date);
        child->document()->setFieldText(RecipeField::Ingredients, QStringLiteral("flour\nsugar"));
    }
};

// Random typing, line breaks, deletions over selections, pastes, undo and
// redo in a memo: after each, the kept answer is the whole text's.
TEST_F(FieldTracking, MemoAgreesWithItsWholeTextThroughEveryKindOfEdit) {
    openCp1252(QStringLiteral("1/2/97"));
    child->document()->setFieldText(RecipeField::Ingredients,
                                    QStringLiteral("flour\n").repeated(20) +
                                        QStringLiteral("\u0142") +
                                        QStringLiteral("sugar\n").repeated(20));
    QPlainTextEdit* memo = child->memo(RecipeField::Ingredients);
    RandomEdits edits;
    edits.memo = memo;
    edits.pieces = {QStringLiteral("a"),          QStringLiteral("\u00e9"),
                    QStringLiteral("\u0142"),     QStringLiteral("\u4e2d"),
                    QStringLiteral("\U0001F36E"), QStringLiteral("\u20ac")};
    makeRandomEdits(edits, 2024, 600, [&](int step) {
        EXPECT_EQ(child->document()->holdsInCp1252(RecipeField::Ingredients),
                  wholeTextHolds(*child, RecipeField::Ingredients))
            << "step " << step << ": "
            << child->document()->fieldText(RecipeField::Ingredients).toStdString();
        if (step % 50 == 49) {
            // Take out, one by one and from the end, every character that
            // Windows-1252 cannot hold: a spot kept in the wrong place would
            // outlive them.
            const QString text = memo->document()->toRawText();
            for (qsizetype i = text.size(); i-- > 0;) {
                const qsizetype n = text[i].isLowSurrogate() && i > 0 ? 2 : 1;
                i -= n - 1;
                if (holdsInCp1252(text.mid(i, n).toStdString()) ||
                    text[i] == QChar::ParagraphSeparator || text[i] == QChar::LineSeparator)
                    continue;
                QTextCursor c(memo->document());
                c.setPosition(int(i));
                c.setPosition(int(i + n), QTextCursor::KeepAnchor);
                c.removeSelectedText();
            }
            EXPECT_TRUE(wholeTextHolds(*child, RecipeField::Ingredients));
            EXPECT_TRUE(child->document()->holdsInCp1252(RecipeField::Ingredients))
                << "step " << step;
        }
        return !::testing::Test::HasFailure();
    });
}

TEST_F(FieldTracking, SettingTextAndLineEditsAreLookedAtWhole) {
    openCp1252(QString());
    child->document()->setFieldText(RecipeField::Directions, QStringLiteral("Stir \u4e2d"));
    EXPECT_FALSE(child->document()->holdsInCp1252(RecipeField::Directions));
    child->document()->setFieldText(RecipeField::Directions, QStringLiteral("Stir"));
    EXPECT_TRUE(child->document()->holdsInCp1252(RecipeField::Directions));
    child->document()->setFieldText(RecipeField::Ingredients, QString());
    EXPECT_TRUE(child->document()->holdsInCp1252(RecipeField::Ingredients));
    // An emptied memo is tracked from its first keystroke on.
    type(child->memo(RecipeField::Ingredients), QStringLiteral("\u4e2d"));
    EXPECT_FALSE(child->document()->holdsInCp1252(RecipeField::Ingredients));

    type(child->lineEdit(RecipeField::RecipeFrom), QStringLiteral("Gran \u0142"));
    EXPECT_FALSE(child->document()->holdsInCp1252(RecipeField::RecipeFrom));
    key(child->lineEdit(RecipeField::RecipeFrom), Qt::Key_Backspace);
    EXPECT_TRUE(child->document()->holdsInCp1252(RecipeField::RecipeFrom));
    child->lineEdit(RecipeField::RecipeFrom)->undo();
    EXPECT_FALSE(child->document()->holdsInCp1252(RecipeField::RecipeFrom));
}

// A Date of 24 é takes 24 bytes in Windows-1252 and 48 in UTF-8: while the
// memo holds a character Windows-1252 cannot, the Date is measured in UTF-8
// and takes no further é; once the memo is back to Windows-1252 text, it does.
TEST_F(FieldTracking, DateIsMeasuredInTheEncodingTheOtherFieldsNeed) {
    const QString date = QStringLiteral("\u00e9").repeated(24);
    openCp1252(date);
    child->memo(RecipeField::Ingredients)->moveCursor(QTextCursor::End);
    type(child->memo(RecipeField::Ingredients), QStringLiteral("\u4e2d"));
    ASSERT_EQ(child->document()->fieldText(RecipeField::Ingredients),
              QStringLiteral("flour\nsugar\u4e2d"));
    EXPECT_EQ(child->document()->writeEncoding(RecipeField::Date), TextEncoding::Utf8);

    child->lineEdit(RecipeField::Date)->end(false);
    type(child->lineEdit(RecipeField::Date), QStringLiteral("\u00e9"));
    EXPECT_EQ(child->lineEdit(RecipeField::Date)->text(), date);

    child->memo(RecipeField::Ingredients)->undo();
    ASSERT_EQ(child->document()->fieldText(RecipeField::Ingredients),
              QStringLiteral("flour\nsugar"));
    EXPECT_EQ(child->document()->writeEncoding(RecipeField::Date), TextEncoding::Windows1252);
    type(child->lineEdit(RecipeField::Date), QStringLiteral("\u00e9"));
    EXPECT_EQ(child->lineEdit(RecipeField::Date)->text(), date + QStringLiteral("\u00e9"));
}

// A paste into a line is cut to what fits, at whole characters, with the
// cursor after what was kept.
TEST_F(FieldTracking, PasteIntoALineIsCutToFit) {
    child->document()->setFieldText(RecipeField::Date, QStringLiteral("1/97"));
    child->lineEdit(RecipeField::Date)->setCursorPosition(2);
    QApplication::clipboard()->setText(QStringLiteral("\U0001F36E").repeated(20));
    child->lineEdit(RecipeField::Date)->paste();
    const QString kept =
        QStringLiteral("1/") + QStringLiteral("\U0001F36E").repeated(11) + QStringLiteral("97");
    EXPECT_EQ(child->lineEdit(RecipeField::Date)->text(), kept); // 48 bytes in UTF-8
    EXPECT_EQ(child->lineEdit(RecipeField::Date)->cursorPosition(), 2 + 22);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
