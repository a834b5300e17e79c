// One keystroke in a recipe window whose Ingredients hold a large
// Windows-1252 text, through the real widgets and their typing rules: what the
// Date's check costs should not grow with the other fields.

#include "core/textcodec.h"
#include "documents/recipedocument.h"
#include "views/recipewindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QString>
#include <benchmark/benchmark.h>
#include <memory>

using namespace larnowe;

namespace {

// Ingredient lines with a few letters Windows-1252 holds and ASCII does not,
// so that every character has to be looked at.
QString memoText(qsizetype bytes) {
    const QString line = QStringLiteral("250 g flour, 2 eggs, cr\u00e8me fra\u00eeche\n");
    QString text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes)
        text += line;
    return text;
}

struct Window final {
    RecipeDocument document;
    QMdiArea area;
    RecipeWindow* child = nullptr;

    explicit Window(qsizetype memoBytes) {
        child = new RecipeWindow(document, &area);
        child->document()->setEncoding(TextEncoding::Windows1252);
        child->document()->setFieldText(RecipeField::RecipeName, QStringLiteral("Cr\u00eapes"));
        child->document()->setFieldText(RecipeField::Ingredients, memoText(memoBytes));
        child->document()->setFieldText(RecipeField::Date, QStringLiteral("1/2/97"));
        area.resize(600, 400);
        area.show();
        child->show();
    }
};

// A keystroke per iteration, typing a digit and taking it back by turns, so
// that the Date stays within its bound. Fails the run when the keys did not
// reach the text.
void typeInto(benchmark::State& state, RecipeWindow& child, RecipeField field) {
    const QString before = child.document()->fieldText(field);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QWidget* widget = child.fieldWidget(field);
    bool typed = false;
    for (auto _ : state) {
        QApplication::sendEvent(widget, typed ? &backspace : &digit);
        typed = !typed;
    }
    const QString after = child.document()->fieldText(field);
    if (after != (typed ? before + QLatin1Char('1') : before))
        state.SkipWithError("the keystrokes did not change the field as typed");
}

void BM_DateKeystroke(benchmark::State& state) {
    Window w(state.range(0));
    w.child->lineEdit(RecipeField::Date)->setFocus();
    w.child->lineEdit(RecipeField::Date)->end(false);
    typeInto(state, *w.child, RecipeField::Date);
}
BENCHMARK(BM_DateKeystroke)->Arg(0)->Arg(8 << 20)->Unit(benchmark::kMicrosecond);

// Typing in the large memo itself: keeping track of its text must not cost a
// look at all of it either.
void BM_MemoKeystroke(benchmark::State& state) {
    Window w(state.range(0));
    w.child->memo(RecipeField::Ingredients)->setFocus();
    w.child->memo(RecipeField::Ingredients)->moveCursor(QTextCursor::End);
    typeInto(state, *w.child, RecipeField::Ingredients);
}
BENCHMARK(BM_MemoKeystroke)->Arg(0)->Arg(8 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
