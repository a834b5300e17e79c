// The recipe window's side of the typing rules: what it knows of each field's
// text without looking at all of it must stay what the whole text says,
// through every kind of edit the widgets make.

#include "core/textcodec.h"
#include "documents/childwin.h"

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

namespace {

using Field = TMDIChild::Field;

bool wholeTextHolds(const TMDIChild& child, Field f) {
    return holdsInCp1252(child.fieldText(f).toStdString());
}

void type(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(w, &press);
        i += n - 1;
    }
}

void key(QWidget* w, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(w, &press);
}

class FieldTracking : public ::testing::Test {
protected:
    std::unique_ptr<TMDIChild> child = std::make_unique<TMDIChild>();

    void openCp1252(const QString& date) {
        child->encoding = TextEncoding::Windows1252;
        child->setFieldText(TMDIChild::Date, date);
        child->setFieldText(TMDIChild::Ingredients, QStringLiteral("flour\nsugar"));
    }
};

// Random typing, line breaks, deletions over selections, pastes, undo and
// redo in a memo: after each, the kept answer is the whole text's.
TEST_F(FieldTracking, MemoAgreesWithItsWholeTextThroughEveryKindOfEdit) {
    openCp1252(QStringLiteral("1/2/97"));
    child->setFieldText(TMDIChild::Ingredients, QStringLiteral("flour\n").repeated(20) +
                                                    QStringLiteral("\u0142") +
                                                    QStringLiteral("sugar\n").repeated(20));
    QPlainTextEdit* memo = child->Memo1;
    const QString pieces[] = {QStringLiteral("a"),          QStringLiteral("\u00e9"),
                              QStringLiteral("\u0142"),     QStringLiteral("\u4e2d"),
                              QStringLiteral("\U0001F36E"), QStringLiteral("\u20ac")};
    std::mt19937 rng(2024);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
    // Where the user can put the cursor: never inside a surrogate pair.
    const auto boundary = [memo](int position) {
        const QString text = memo->document()->toRawText();
        return position > 0 && position < text.size() && text[position].isLowSurrogate()
                   ? position - 1
                   : position;
    };
    for (int step = 0; step < 600; ++step) {
        QTextCursor cursor = memo->textCursor();
        const int size = memo->document()->characterCount() - 1;
        cursor.setPosition(boundary(pick(size)));
        cursor.setPosition(boundary(std::min(size, cursor.position() + pick(3))),
                           QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        switch (pick(9)) {
        case 0:
            key(memo, Qt::Key_Return);
            break;
        case 1:
            key(memo, Qt::Key_Return, Qt::ShiftModifier); // a line break inside the block
            break;
        case 2:
            key(memo, Qt::Key_Backspace);
            break;
        case 3:
            key(memo, Qt::Key_Delete);
            break;
        case 4:
            QApplication::clipboard()->setText(pieces[pick(5)] + QStringLiteral("\nxy\n") +
                                               pieces[pick(5)]);
            memo->paste();
            break;
        case 5:
            memo->undo();
            break;
        case 6:
            memo->redo();
            break;
        default:
            type(memo, pieces[pick(5)]);
            break;
        }
        ASSERT_EQ(child->holdsInCp1252(TMDIChild::Ingredients),
                  wholeTextHolds(*child, TMDIChild::Ingredients))
            << "step " << step << ": " << child->fieldText(TMDIChild::Ingredients).toStdString();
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
            ASSERT_TRUE(wholeTextHolds(*child, TMDIChild::Ingredients));
            ASSERT_TRUE(child->holdsInCp1252(TMDIChild::Ingredients)) << "step " << step;
        }
    }
}

TEST_F(FieldTracking, SettingTextAndLineEditsAreLookedAtWhole) {
    openCp1252(QString());
    child->setFieldText(TMDIChild::Directions, QStringLiteral("Stir \u4e2d"));
    EXPECT_FALSE(child->holdsInCp1252(TMDIChild::Directions));
    child->setFieldText(TMDIChild::Directions, QStringLiteral("Stir"));
    EXPECT_TRUE(child->holdsInCp1252(TMDIChild::Directions));
    child->setFieldText(TMDIChild::Ingredients, QString());
    EXPECT_TRUE(child->holdsInCp1252(TMDIChild::Ingredients));
    // An emptied memo is tracked from its first keystroke on.
    type(child->Memo1, QStringLiteral("\u4e2d"));
    EXPECT_FALSE(child->holdsInCp1252(TMDIChild::Ingredients));

    type(child->Edit3, QStringLiteral("Gran \u0142"));
    EXPECT_FALSE(child->holdsInCp1252(TMDIChild::RecipeFrom));
    key(child->Edit3, Qt::Key_Backspace);
    EXPECT_TRUE(child->holdsInCp1252(TMDIChild::RecipeFrom));
    child->Edit3->undo();
    EXPECT_FALSE(child->holdsInCp1252(TMDIChild::RecipeFrom));
}

// A Date of 24 é takes 24 bytes in Windows-1252 and 48 in UTF-8: while the
// memo holds a character Windows-1252 cannot, the Date is measured in UTF-8
// and takes no further é; once the memo is back to Windows-1252 text, it does.
TEST_F(FieldTracking, DateIsMeasuredInTheEncodingTheOtherFieldsNeed) {
    const QString date = QStringLiteral("\u00e9").repeated(24);
    openCp1252(date);
    child->Memo1->moveCursor(QTextCursor::End);
    type(child->Memo1, QStringLiteral("\u4e2d"));
    ASSERT_EQ(child->fieldText(TMDIChild::Ingredients), QStringLiteral("flour\nsugar\u4e2d"));
    EXPECT_EQ(child->writeEncoding(TMDIChild::Date), TextEncoding::Utf8);

    child->Edit1->end(false);
    type(child->Edit1, QStringLiteral("\u00e9"));
    EXPECT_EQ(child->Edit1->text(), date);

    child->Memo1->undo();
    ASSERT_EQ(child->fieldText(TMDIChild::Ingredients), QStringLiteral("flour\nsugar"));
    EXPECT_EQ(child->writeEncoding(TMDIChild::Date), TextEncoding::Windows1252);
    type(child->Edit1, QStringLiteral("\u00e9"));
    EXPECT_EQ(child->Edit1->text(), date + QStringLiteral("\u00e9"));
}

// A paste into a line is cut to what fits, at whole characters, with the
// cursor after what was kept.
TEST_F(FieldTracking, PasteIntoALineIsCutToFit) {
    child->setFieldText(TMDIChild::Date, QStringLiteral("1/97"));
    child->Edit1->setCursorPosition(2);
    QApplication::clipboard()->setText(QStringLiteral("\U0001F36E").repeated(20));
    child->Edit1->paste();
    const QString kept =
        QStringLiteral("1/") + QStringLiteral("\U0001F36E").repeated(11) + QStringLiteral("97");
    EXPECT_EQ(child->Edit1->text(), kept); // 48 bytes in UTF-8
    EXPECT_EQ(child->Edit1->cursorPosition(), 2 + 22);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
