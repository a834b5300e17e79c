/*
 * Drives the options dialog next to a real main window, with files and message boxes faked by the
 * fixture, and compares what the dialog shows, what the main window has taken over and which bytes
 * stand in the ini file. The tests start from withOptions() and showDialog(), which shows the
 * dialog without blocking, so they can act on it step by step. When the dialog is activated it
 * reads the display options back from the main window and takes a baseline; changes against that
 * baseline enable OK and Apply. Much therefore depends on which window was active last, and
 * several tests move the focus on purpose to cause or avoid a new baseline.
 */
#include "mainfixture.h"

#include "core/fontlist.h"
#include "core/optionsmodel.h"
#include "preferences/optionsdialog.h"
#include "shell/statushints.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolTip>
#include <cerrno>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// A reference to the system's colour, not a fixed value. It is a different setting from Black even
// on a desktop where both look the same.
const ColorValue kWindowText = ColorValue::system(ColorValue::SystemColor::WindowText);

// The main window with its options dialog, over a larn.ini of all ones
// unless told otherwise.
MainSetup withOptions(const QByteArray& ini = "111") {
    // The three bytes are the toolbar, the hints and the status line, in this order, with 1 for
    // on: "101" has the hints off.
    return {.ini = ini, .toolTips = true, .optionsDialog = true, .window = MainSetup::Active};
}

// The modal showing without its loop, so the test can act meanwhile.
bool showDialog(OptionsDialog& dialog) {
    // Waiting for the activation is essential, as the dialog loads its boxes and takes its
    // baseline then; a test that clicked earlier could have its change overwritten. The result is
    // false if the window does not become active in time, so the callers wrap it in QVERIFY.
    dialog.show();
    return QTest::qWaitForWindowActive(&dialog);
}

// Searches the whole tree below the dialog by object name. A missing name ends the whole test
// program through qFatal(), which is why callers use the result without a check for null.
template <typename T> T* control(const OptionsDialog& dialog, const char* name) {
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// OK and Apply always move together; "mixed" would be a fault.
QString buttons(const OptionsDialog& dialog) {
    // Three outcomes in one string: a comparison with "enabled" or "disabled" also fails when the
    // two buttons disagree.
    const bool ok = dialog.okButton()->isEnabled();
    const bool apply = dialog.applyButton()->isEnabled();
    return ok != apply ? "mixed" : ok ? "enabled" : "disabled";
}

// A user's pick from a combo box's list.
// "#n" picks the nth entry.
void pick(QComboBox* box, const QString& entry) {
    // findText() wants the exact text and gives -1 if no entry has it. "#0" is the first entry,
    // whatever fonts are installed. A failed check here leaves only this helper; the calling test
    // is marked as failed but runs on.
    const int index = entry.startsWith('#') ? entry.mid(1).toInt() : box->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices by the user, so it
    // is emitted by hand. That also makes picking the entry already shown count as a choice.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void typeInto(QComboBox* box, const QString& text) {
    // The field is emptied in one go, but the letters arrive one by one, so the dialog also sees
    // the texts in between: "Bold" passes through "Bol".
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
}

// Another of the program's windows takes the focus and gives it back.
void visitOtherWindow(QWidget* main) {
    // The dialog flag makes this a window of its own although it has a parent. It lives on the
    // stack and is gone when the helper returns.
    QWidget other(main, Qt::Dialog);
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.hide();
    // Lets events already waiting be handled. The dialog may become active again only later, so
    // callers poll for that with QTRY_VERIFY.
    QTest::qWait(0);
}

// The named controls in the order Tab visits them, starting from the dialog.
QStringList tabOrder(QWidget& dialog) {
    QStringList order;
    // The focus chain is a ring that leads back to the dialog, which ends the loop.
    for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        // Climbs to the dialog's direct child, because part of a control can have a place of its
        // own in the chain, such as the line edit inside an editable combo box.
        QWidget* control = w;
        while (control->parentWidget() != &dialog)
            control = control->parentWidget();
        // Neighbours with the same name are merged, so ComboBox1 and its line edit count as one
        // stop and the later numbers do not shift.
        if (order.isEmpty() || order.last() != control->objectName())
            order << control->objectName();
    }
    return order;
}

} // namespace

class TestOptionsDialog : public QObject {
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void fieldLabelsCentreOnTheirFields_data();
    void fieldLabelsCentreOnTheirFields();
    void window();
    void firstShowing();
    void fontListNamesEachFamilyOnce();
    void enterPressesOnlyTheFocusedButton_data();
    void enterPressesOnlyTheFocusedButton();
    void changesEnableOkAndApply_data();
    void changesEnableOkAndApply();
    void okCopiesTheSampleNotTheComboTexts();
    void stylesNeverCombine();
    void sizeMovesOnlyByItsArrows();
    void cancelKeepsTheControls();
    void applyKeepsTheDialogOpen();
    void activationRunsOnlyForOwnWindows();
    void abortAfterCreateFailureReactivates_data();
    void abortAfterCreateFailureReactivates();
    void writeFailureLeavesButtonsEnabled_data();
    void writeFailureLeavesButtonsEnabled();
    void hintsReachTheStatusLineWithoutToolTips();
};

void TestOptionsDialog::controls_data() {
    QTest::addColumn<QString>("name");
    // The designed place. How strictly it is compared depends on the control: labels keep only
    // their y, check boxes keep position and height but may be wider, and the rest must match
    // exactly.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("tab"); // -1: takes no focus
    struct Row {
        const char* name;
        int x, y, w, h;
        const char* text;
        const char* hint;
        int tab;
    };
    // The last number is the index in the list from tabOrder(): Apply is 0, Cancel 1, OK 2, and
    // the check boxes follow with 3 to 5. The order on the screen is a different one.
    const Row rows[] = {
        {"Label1", 8, 8, 32, 13, "Main:", "", -1},
        {"CheckBox1", 24, 24, 89, 17, "Show toolbar",
         "Clicking here will toggle the toolbar on or off", 3},
        {"CheckBox2", 24, 48, 89, 17, "Show hints", "Clicking here will toggle the hints on or off",
         4},
        {"CheckBox3", 24, 72, 97, 17, "Show status line",
         "Clicking here will toggle the status bar on or off", 5},
        {"Bevel2", 136, 8, 9, 121, "", "", -1},
        {"Label2", 144, 8, 48, 13, "Printing:", "", -1},
        // A field's label is as tall as its field (see fieldLabelsCentreOnTheirFields).
        {"Label3", 152, 24, 24, 21, "Font:", "", -1},
        {"ComboBox1", 184, 24, 233, 21, "Courier New", "", 6},
        {"Label4", 152, 48, 27, 21, "Color:", "", -1},
        {"ComboBox2", 184, 48, 233, 21, "Black", "", 7},
        {"Label5", 152, 72, 23, 22, "Size:", "", -1},
        {"SpinEdit1", 184, 72, 41, 22, "12", "", 8},
        {"Label6", 232, 72, 49, 21, "Title Style:", "", -1},
        {"ComboBox3", 288, 72, 129, 21, "Normal", "", 9},
        {"Panel1", 152, 96, 265, 33, "", "", -1},
        {"Bevel1", 8, 128, 409, 9, "", "", -1},
        {"Button3", 8, 144, 75, 25, "OK", "Click here to apply your changes and close this dialog",
         2},
        {"Button2", 96, 144, 75, 25, "Cancel", "", 1},
        {"Button1", 184, 144, 75, 25, "Apply", "Click here to apply your changes", 0},
    };
    // QTest turns the char pointers into QString values when they are streamed, which is what the
    // QString columns need.
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.name << QRect(r.x, r.y, r.w, r.h) << r.text << r.hint << r.tab;
}

void TestOptionsDialog::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(int, tab);
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    QWidget* w = f.options->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), f.options.get());
    // The hint belongs in the status tip alone. A tool tip with the same text would pop up over
    // the dialog as well.
    QCOMPARE(w->statusTip(), hint);
    QCOMPARE(w->toolTip(), QString());

    if (auto* label = qobject_cast<QLabel*>(w)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().bold(), name == "Label1" || name == "Label2");
        // Sized to its text; it may move left but never runs into a neighbour.
        QCOMPARE(label->y(), geometry.y());
        // Wide enough for the text in whatever font is in use, so nothing is cut off; the designed
        // width is not compared.
        QVERIFY(label->width() >= label->sizeHint().width());
        // (A separator's box is mostly empty: it draws one line along an edge.)
        for (QWidget* other : f.options->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != w && other->isVisible() && !qobject_cast<QLabel*>(other) &&
                !other->objectName().startsWith("Bevel"))
                QVERIFY2(!label->geometry().intersects(other->geometry()),
                         qPrintable(other->objectName()));
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QCOMPARE(check->text(), text);
        QCOMPARE(check->pos(), geometry.topLeft());
        QCOMPARE(check->height(), geometry.height());
        QVERIFY(check->width() >= geometry.width());
        // 136 is the x of Bevel2 in the table. right() is the last column inside the box, so 135
        // still passes.
        QVERIFY(check->geometry().right() < 136); // clear of the separator
        // Wide enough for its text in the desktop's face.
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        // The part of the check box left for its text once the indicator has its share. A box
        // merely as wide as the text would cut the end off, so this part is measured and not the
        // whole width.
        const QRect textRect =
            check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        QVERIFY(textRect.width() >= check->fontMetrics().horizontalAdvance(check->text()));
    } else {
        QCOMPARE(w->geometry(), geometry);
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(button->text(), text);
            // In a QDialog, Enter in some other control presses the default button. Neither flag
            // may be set, or Enter in a combo box could apply the changes.
            QVERIFY(!button->autoDefault() && !button->isDefault());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QCOMPARE(combo->currentText(), text);
            QVERIFY(combo->isEditable());
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            QCOMPARE(spin->text(), text);
        }
    }

    if (tab < 0) {
        QCOMPARE(w->focusPolicy() & Qt::TabFocus, 0);
        return;
    }
    // A control missing from the chain gives -1 here and fails, as the rows without focus have
    // already returned.
    QCOMPARE(tabOrder(*f.options).indexOf(name), tab);
}

void TestOptionsDialog::fieldLabelsCentreOnTheirFields_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::newRow("Font") << "Label3"
                          << "ComboBox1";
    QTest::newRow("Color") << "Label4"
                           << "ComboBox2";
    QTest::newRow("Size") << "Label5"
                          << "SpinEdit1";
    QTest::newRow("Title Style") << "Label6"
                                 << "ComboBox3";
}

// The middle of the label's line of text and of the field's, in dialog
// coordinates: the same face, so the same middle puts them on one baseline.
// Each line is as tall as the face (the field's cursor reaches into the line
// gap below it); each is centred to whole pixels, so with any face the two
// middles may be a pixel apart, and no more.
void TestOptionsDialog::fieldLabelsCentreOnTheirFields() {
    QFETCH(QString, label);
    QFETCH(QString, field);
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    auto* l = control<QLabel>(*f.options, qPrintable(label));
    auto* edit = control<QWidget>(*f.options, qPrintable(field))->findChild<QLineEdit*>();
    QVERIFY(edit);
    QCOMPARE(l->font(), edit->font());
    const qreal lineHeight = l->fontMetrics().height();

    // Works out where the label draws its line: a strip as tall as the font, placed by the label's
    // alignment. With a font 13 high, centred in a label 21 high, the strip starts at y 4 and its
    // middle is at 10.5.
    const QRect text = QStyle::alignedRect(
        Qt::LeftToRight, QStyle::visualAlignment(Qt::LeftToRight, l->alignment()),
        QSize(l->contentsRect().width(), l->fontMetrics().height()), l->contentsRect());
    const qreal labelMiddle = l->mapTo(f.options.get(), text.topLeft()).y() + lineHeight / 2;
    // A line edit does not say where its text is drawn, but it does report its cursor. Only the
    // top of the cursor is used; the height comes from the font, as for the label, so that both
    // middles are worked out alike.
    const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const qreal fieldMiddle = edit->mapTo(f.options.get(), cursor.topLeft()).y() + lineHeight / 2;
    QVERIFY2(qAbs(labelMiddle - fieldMiddle) <= 1,
             qPrintable(QString("label %1, field %2").arg(labelMiddle).arg(fieldMiddle)));
}

void TestOptionsDialog::window() {
    MainFixture f(withOptions());
    OptionsDialog& d = *f.options;
    QVERIFY(showDialog(*f.options));
    QCOMPARE(d.windowTitle(), QString("Options for Larnowe"));
    QCOMPARE(d.size(), QSize(427, 177));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!d.windowIcon().isNull());
    QCOMPARE(d.font().pixelSize(), 11);

    // The sample sits in the clipping panel, in its designed font.
    QCOMPARE(d.sampleLabel()->parentWidget(), d.panel());
    QCOMPARE(d.sampleLabel()->pos(), QPoint(0, 0));
    QCOMPARE(d.sampleLabel()->text(), QString("Sample of font"));
    // The label has the size its text needs, not that of the panel. A larger font can then outgrow
    // the panel and be clipped, which sizeMovesOnlyByItsArrows() relies on.
    QCOMPARE(d.sampleLabel()->size(), d.sampleLabel()->sizeHint());

    const QRect screen = d.screen()->availableGeometry();
    QVERIFY(qAbs(d.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(d.frameGeometry().center().y() - screen.center().y()) <= 1);

    // The title bar's close button is Cancel.
    d.close();
    QVERIFY(!d.isVisible());
}

void TestOptionsDialog::firstShowing() {
    // Only the middle option is off, so a box that read its neighbour's flag would be noticed.
    MainFixture f(withOptions("101"));
    OptionsDialog& d = *f.options;
    QVERIFY(showDialog(*f.options));
    QVERIFY(d.displayBox(DisplayOption::Toolbar)->isChecked());
    QVERIFY(!d.displayBox(DisplayOption::Hints)->isChecked());
    QVERIFY(d.displayBox(DisplayOption::StatusLine)->isChecked());
    QCOMPARE(d.fontList()->currentText(), QString("Courier New"));
    QCOMPARE(d.colorList()->currentText(), QString("Black"));
    QCOMPARE(d.titleStyleList()->currentText(), QString("Normal"));
    QCOMPARE(d.sizeBox()->value(), 12);
    QCOMPARE(buttons(*f.options), QString("disabled"));

    const QFont sample = d.sampleLabel()->font();
    // The sample does not match the combo boxes above, which show Courier New and Black before
    // anything has been picked. family() returns the name that was asked for, so this holds even
    // where the font is not installed.
    QCOMPARE(sample.family(), QString("MS Sans Serif"));
    QCOMPARE(sample.pointSize(), 12);
    QVERIFY(!sample.bold() && !sample.italic() && !sample.underline());
    QCOMPARE(d.sampleLabel()->palette().color(QPalette::WindowText),
             d.palette().color(QPalette::WindowText));

    QStringList colours;
    // Built from pointer and length, so the names need no terminating zero.
    for (const ColorEntry& e : kColorTable)
        colours << QString::fromLatin1(e.name.data(), qsizetype(e.name.size()));
    QCOMPARE(d.colorList()->count(), 14);
    for (int i = 0; i < 14; ++i)
        QCOMPARE(d.colorList()->itemText(i), colours[i]);
    QCOMPARE(d.titleStyleList()->count(), 4);
    // Checks names and order at once: alphabetical, with Normal, the one shown at first, at index
    // 2.
    QCOMPARE(d.titleStyleList()->itemText(0) + d.titleStyleList()->itemText(1) +
                 d.titleStyleList()->itemText(2) + d.titleStyleList()->itemText(3),
             QString("BoldItalicNormalUnderline"));
}

void TestOptionsDialog::fontListNamesEachFamilyOnce() {
    MainFixture f(withOptions());
    OptionsDialog& d = *f.options;
    QVERIFY(showDialog(*f.options));
    QStringList listed;
    for (int i = 0; i < d.fontList()->count(); ++i)
        listed << d.fontList()->itemText(i);
    QVERIFY(!listed.isEmpty());
    for (const QString& entry : listed) {
        // Qt lists a family that several foundries provide as "Family [Foundry]". The list must
        // drop that ending and, as the next check demands, still name the family only once.
        QVERIFY2(!entry.contains(" ["), qPrintable(entry));
        QVERIFY2(listed.count(entry) == 1, qPrintable(entry));
    }
    QStringList sorted = listed;
    // Sorted without regard to case; otherwise a name starting with a small letter would come
    // after those starting with capitals.
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(listed, sorted);
    QCOMPARE(d.fontList()->currentText(), QString("Courier New")); // the list left it as it was

    // Every family of the screen is there by its plain name; one that several
    // foundries provide still draws in that family when chosen.
    QStringList qualified;
    for (const QString& family : QFontDatabase::families()) {
        // The part before " [", or the whole name if there is none. "Family [Foundry]" becomes
        // "Family", and a result that differs from the full name marks a family with a foundry.
        const QString plain = family.section(" [", 0, 0);
        QVERIFY2(listed.contains(plain), qPrintable(family));
        if (plain != family && !qualified.contains(plain))
            qualified << plain;
    }
    for (const QString& plain : qualified) {
        pick(d.fontList(), plain);
        // This gives back only the name requested. Which face the system really found is what
        // QFontInfo tells in the next check.
        QCOMPARE(d.sampleLabel()->font().family(), plain);
        // What draws it names its foundry again; a fallback face would not be this family.
        QCOMPARE(QFontInfo(d.sampleLabel()->font()).family().section(" [", 0, 0), plain);
    }
    // Without such a family the loop above had nothing to check. The test still passes, and the
    // message says so in the log.
    if (qualified.isEmpty())
        qInfo("no family here comes from several foundries");
}

void TestOptionsDialog::enterPressesOnlyTheFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Whether the changed toolbar option reached the main window and the file; "open" is whether
    // the dialog is still showing. Apply gives both, OK only the first, and a key that presses
    // nothing only the second.
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("open");
    // Key codes in Qt are not negative, so these two cannot be mistaken for a key.
    const int keypadEnter = -1; // Qt::Key_Enter with the keypad modifier
    const int heldReturn = -2;  // the repeats of a held Return, without its first press
    QTest::newRow("Apply, Return") << "Button1" << int(Qt::Key_Return) << true << true;
    QTest::newRow("Apply, keypad Enter") << "Button1" << keypadEnter << true << true;
    QTest::newRow("OK, Return") << "Button3" << int(Qt::Key_Return) << true << false;
    QTest::newRow("OK, keypad Enter") << "Button3" << keypadEnter << true << false;
    QTest::newRow("Cancel, Return") << "Button2" << int(Qt::Key_Return) << false << false;
    QTest::newRow("Cancel, keypad Enter") << "Button2" << keypadEnter << false << false;
    QTest::newRow("Apply, held Return") << "Button1" << heldReturn << false << true;
    QTest::newRow("check box, Return") << "CheckBox1" << int(Qt::Key_Return) << false << true;
    QTest::newRow("combo box, Return") << "ComboBox2" << int(Qt::Key_Return) << false << true;
    QTest::newRow("spin edit, keypad Enter") << "SpinEdit1" << keypadEnter << false << true;
    // No cancel button: Esc closes nothing, wherever the focus is.
    QTest::newRow("Cancel, Esc") << "Button2" << int(Qt::Key_Escape) << false << true;
    QTest::newRow("check box, Esc") << "CheckBox1" << int(Qt::Key_Escape) << false << true;
}

void TestOptionsDialog::enterPressesOnlyTheFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, applied);
    QFETCH(bool, open);
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    // Has to come before the focus is set, as a disabled button takes none. It also supplies the
    // change that shows later whether anything was applied.
    QTest::mouseClick(f.options->displayBox(DisplayOption::Toolbar),
                      Qt::LeftButton); // enables OK and Apply
    QCOMPARE(buttons(*f.options), QString("enabled"));
    control<QWidget>(*f.options, qPrintable(focus))->setFocus(Qt::TabFocusReason);
    // The focus may sit on an inner widget of the named control, so the key goes to whichever
    // widget really has it. The check on window() rules out one in the main window.
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target && target->window() == f.options.get());
    if (key == -1) {
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (key == -2) {
        // The last argument marks the event as a repeat. keyClick() would send an ordinary first
        // press, so the event is built by hand.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(target, &repeat);
    } else {
        QTest::keyClick(target, Qt::Key(key));
    }
    QCOMPARE(f.options->isVisible(), open);
    // The click took the toolbar's tick away, so applying hides the toolbar and changes the first
    // byte: "111" becomes "011". If nothing was applied, both stay as they were.
    QCOMPARE(!f.main->shown(DisplayOption::Toolbar), applied);
    QCOMPARE(readBytes(kIni), QByteArray(applied ? "011" : "111"));
    if (open) // a check box is no button: it keeps its state
        QVERIFY(!f.options->displayBox(DisplayOption::Toolbar)->isChecked());
}

void TestOptionsDialog::changesEnableOkAndApply_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enabled");
    // Steps: "click:CheckBoxN", "pick:ComboBoxN:entry", "type:ComboBoxN:text", "up", "down".
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("untick") << QStringList{"click:CheckBox2"} << true;
    // Back at the baseline the buttons go off again: what counts is the difference, not that
    // something was touched. The rows "style back" and "size up, down" check the same for the
    // other controls.
    QTest::newRow("untick, tick") << QStringList{"click:CheckBox2", "click:CheckBox2"} << false;
    // The box shows Black from the start, while the setting is still the system's window text
    // colour. Picking the entry already shown is therefore a change.
    QTest::newRow("Black is not window text") << QStringList{"pick:ComboBox2:Black"} << true;
    QTest::newRow("another font") << QStringList{"pick:ComboBox1:#0"} << true;
    QTest::newRow("typed exact colour") << QStringList{"type:ComboBox2:Red"} << true;
    // Typed text counts only if it equals an entry letter for letter. "red" and "Bol" stay in the
    // field but choose nothing.
    QTest::newRow("typed other case") << QStringList{"type:ComboBox2:red"} << false;
    QTest::newRow("typed part") << QStringList{"type:ComboBox3:Bol"} << false;
    QTest::newRow("typed exact style") << QStringList{"type:ComboBox3:Bold"} << true;
    QTest::newRow("style back") << QStringList{"pick:ComboBox3:Bold", "pick:ComboBox3:Normal"}
                                << false;
    QTest::newRow("size up, down") << QStringList{"up", "down"} << false;
    QTest::newRow("size up") << QStringList{"up"} << true;
}

void TestOptionsDialog::changesEnableOkAndApply() {
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    for (const QString& step : steps) {
        // "pick:ComboBox3:Bold" gives three parts, "click:CheckBox2" two and "up" just one, so
        // each branch reads only the parts its step has. The last branch takes everything but "up"
        // as down.
        const QStringList part = step.split(':');
        if (part[0] == "click")
            QTest::mouseClick(control<QCheckBox>(*f.options, qPrintable(part[1])), Qt::LeftButton);
        else if (part[0] == "pick")
            pick(control<QComboBox>(*f.options, qPrintable(part[1])), part[2]);
        else if (part[0] == "type")
            typeInto(control<QComboBox>(*f.options, qPrintable(part[1])), part[2]);
        else
            QTest::keyClick(f.options->sizeBox(), part[0] == "up" ? Qt::Key_Up : Qt::Key_Down);
    }
    QCOMPARE(buttons(*f.options), QString(enabled ? "enabled" : "disabled"));
    if (steps.size() == 1 && steps[0].startsWith("type"))
        QCOMPARE(control<QComboBox>(*f.options, qPrintable(steps[0].split(':')[1]))->currentText(),
                 steps[0].split(':')[2]); // typed text stays shown
}

void TestOptionsDialog::okCopiesTheSampleNotTheComboTexts() {
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    // This one change is enough to enable OK, and OK then copies all the print settings, including
    // those nobody touched.
    QTest::mouseClick(f.options->displayBox(DisplayOption::Toolbar), Qt::LeftButton);
    QTest::mouseClick(f.options->okButton(), Qt::LeftButton);
    QVERIFY(!f.options->isVisible());
    // Font and colour are those of the sample, although the boxes read Courier New and Black;
    // their first texts were never picked, so they do not count.
    QCOMPARE(f.main->printSettings().fontName, std::string("MS Sans Serif"));
    QCOMPARE(f.main->printSettings().colour, kWindowText);
    QCOMPARE(f.main->printSettings().size, 12);
    QCOMPARE(f.main->printSettings().titleStyle, FontStyle{});
    QVERIFY(!f.main->shown(DisplayOption::Toolbar));
    QVERIFY(!f.main->action("toolbar")->isChecked());
    QCOMPARE(readBytes(kIni), QByteArray("011"));
}

void TestOptionsDialog::stylesNeverCombine() {
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    // Two picks in a row: the second has to replace the first, not add to it.
    pick(f.options->titleStyleList(), "Bold");
    pick(f.options->titleStyleList(), "Italic");
    QVERIFY(f.options->sampleLabel()->font().italic());
    QVERIFY(!f.options->sampleLabel()->font().bold());
    QTest::mouseClick(f.options->applyButton(), Qt::LeftButton);
    // The fields not named are left at their defaults, so the comparison also fails if bold or
    // underline is still set.
    QCOMPARE(f.main->printSettings().titleStyle, FontStyle{.italic = true});
}

void TestOptionsDialog::sizeMovesOnlyByItsArrows() {
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    QSpinBox* spin = f.options->sizeBox();
    auto* edit = spin->findChild<QLineEdit*>();
    QVERIFY(edit);
    spin->setFocus(Qt::TabFocusReason);
    QVERIFY(spin->hasFocus());
    // A spin box normally selects its text when Tab brings the focus; this one must not.
    QVERIFY(!edit->hasSelectedText());

    // Typing, deleting, pasting and paging change nothing.
    QGuiApplication::clipboard()->setText("20");
    QTest::keyClicks(spin, "3");
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_PageUp);
    QCOMPARE(spin->text(), QString("12"));
    QCOMPARE(buttons(*f.options), QString("disabled"));
    QCOMPARE(spin->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(edit->cursor().shape(), Qt::ArrowCursor);

    // One step per key, Ctrl or not; the sample follows.
    QTest::keyClick(spin, Qt::Key_Up, Qt::ControlModifier);
    // In Qt, Ctrl with an arrow key steps by ten. Here 12 has to become 13, not 22.
    QCOMPARE(spin->value(), 13);
    QCOMPARE(f.options->sampleLabel()->font().pointSize(), 13);
    while (spin->value() < 36)
        QTest::keyClick(spin, Qt::Key_Up);
    // At the upper end neither a further key nor a direct stepBy() may go past 36, and the model
    // has to agree with the field.
    QTest::keyClick(spin, Qt::Key_Up);
    spin->stepBy(1);
    QCOMPARE(spin->value(), 36);
    QCOMPARE(f.options->model().size(), 36);
    QTest::mouseClick(f.options->applyButton(), Qt::LeftButton);
    QCOMPARE(f.main->printSettings().size, 36);

    // The large sample is cut off by its panel.
    QVERIFY(f.options->sampleLabel()->height() > f.options->panel()->height());

    // The same for the lower end: 28 presses lead from 36 to 8, and the two further steps must
    // change nothing.
    while (spin->value() > 8)
        QTest::keyClick(spin, Qt::Key_Down);
    spin->stepBy(-1);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->value(), 8);
    QCOMPARE(f.options->model().size(), 8);
}

void TestOptionsDialog::cancelKeepsTheControls() {
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    pick(f.options->colorList(), "Red");
    pick(f.options->titleStyleList(), "Underline");
    QTest::keyClick(f.options->sizeBox(), Qt::Key_Up);
    QTest::mouseClick(f.options->displayBox(DisplayOption::StatusLine), Qt::LeftButton);
    QTest::mouseClick(f.options->cancelButton(), Qt::LeftButton);
    QVERIFY(!f.options->isVisible());
    // The main window starts out with default settings, so equality here means that none of the
    // edits to colour, style and size got through.
    QCOMPARE(f.main->printSettings(), PrintSettings{});
    QVERIFY(f.main->shown(DisplayOption::StatusLine));
    QCOMPARE(readBytes(kIni), QByteArray("111"));

    // Changed while the dialog is closed: shows at the next activation.
    f.main->action("toolbar")->trigger();
    QVERIFY(showDialog(*f.options));
    // Showing the dialog again treats the controls in two ways. The display boxes are read anew
    // from the main window: the toolbar is off since the action above, and the status line is
    // ticked although it was unticked before Cancel. The print controls keep what was left in
    // them: Red, 13 and Underline.
    QVERIFY(!f.options->displayBox(DisplayOption::Toolbar)->isChecked());
    QVERIFY(f.options->displayBox(DisplayOption::StatusLine)->isChecked());
    QCOMPARE(f.options->colorList()->currentText(), QString("Red"));
    QCOMPARE(f.options->sizeBox()->value(), 13);
    QCOMPARE(f.options->sampleLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(f.options->sampleLabel()->font().underline());
    QCOMPARE(buttons(*f.options), QString("disabled"));

    // Taken as the baseline, and applied by the next change's OK.
    QTest::mouseClick(f.options->displayBox(DisplayOption::Hints), Qt::LeftButton);
    QTest::mouseClick(f.options->okButton(), Qt::LeftButton);
    // The bytes are in the order blue, green, red, so pure red is the lowest one.
    QCOMPARE(f.main->printSettings().colour, ColorValue::bgr(0x0000FF));
    QCOMPARE(f.main->printSettings().size, 13);
    QCOMPARE(f.main->printSettings().titleStyle, FontStyle{.underline = true});
    // The toolbar was turned off by the menu action and the hints by the last click; the status
    // line is still on, since its unticking was cancelled.
    QCOMPARE(readBytes(kIni), QByteArray("001"));
}

void TestOptionsDialog::applyKeepsTheDialogOpen() {
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    const QString face = f.options->fontList()->itemText(0);
    typeInto(f.options->fontList(), face);
    // Typing the full name of an entry changes the sample just as picking it does.
    QCOMPARE(f.options->sampleLabel()->font().family(), face);
    QTest::mouseClick(f.options->displayBox(DisplayOption::Hints), Qt::LeftButton);
    QTest::mouseClick(f.options->applyButton(), Qt::LeftButton);
    QVERIFY(f.options->isVisible());
    // Apply leaves the buttons enabled, although the controls now match what was applied. The user
    // can press it again at once.
    QCOMPARE(buttons(*f.options), QString("enabled"));
    QCOMPARE(f.main->printSettings().fontName, face.toStdString());
    QVERIFY(!f.main->shown(DisplayOption::Hints));
    QCOMPARE(f.toolTips.displayTime(), 5000); // the timing is the file's, untouched
    QCOMPARE(readBytes(kIni), QByteArray("101"));
    const int writes = f.fakes.files.openWriteCalls;
    QTest::mouseClick(f.options->applyButton(), Qt::LeftButton);
    // Nothing has changed since the first Apply, yet the file is opened for writing once more:
    // there is no shortcut for unchanged options.
    QCOMPARE(f.fakes.files.openWriteCalls, writes + 1);
    QVERIFY(
        !f.options->model().baseline().display[DisplayOption::Hints]); // retaken after the write
}

void TestOptionsDialog::activationRunsOnlyForOwnWindows() {
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    QTest::mouseClick(f.options->displayBox(DisplayOption::Toolbar), Qt::LeftButton);
    QCOMPARE(buttons(*f.options), QString("enabled"));
    // Another program taking the focus is no activation when it comes back
    // (as the window system reports it to the widgets).
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!f.options->isActiveWindow());
    QApplication::setActiveWindow(f.options.get());
    QVERIFY(f.options->isActiveWindow());
    // An activation would have loaded the boxes again and turned the buttons off, so "enabled"
    // shows that the pending change survived.
    QCOMPARE(buttons(*f.options), QString("enabled"));
    // One of the program's own windows is.
    visitOtherWindow(f.main.get());
    f.options->activateWindow();
    QTRY_VERIFY(f.options->isActiveWindow());
    // This time the boxes are read from the main window again, which discards the pending untick.
    // The change comes with the activation, which may arrive late, hence the polling.
    QTRY_COMPARE(buttons(*f.options), QString("disabled"));
    QVERIFY(f.options->displayBox(DisplayOption::Toolbar)
                ->isChecked()); // the main window's state again
}

void TestOptionsDialog::abortAfterCreateFailureReactivates_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("Apply") << false;
    QTest::newRow("OK") << true;
}

void TestOptionsDialog::abortAfterCreateFailureReactivates() {
    QFETCH(bool, ok);
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    // One attempt to open the file for writing fails, with the error for a full disk. The fake box
    // then answers Abort, so there is no second attempt.
    f.fakes.files.writeOpenFailures = 1;
    f.fakes.files.failOpenWrite = ENOSPC;
    f.fakes.messages.answers = {MessageBoxes::Abort};
    // While the fake box is being asked, a real window of the program takes the focus, as a real
    // message box would. Without it the dialog would stay active and there would be no activation
    // to test.
    f.fakes.messages.onShow = [&f] { visitOtherWindow(f.main.get()); };
    QTest::mouseClick(f.options->displayBox(DisplayOption::Toolbar), Qt::LeftButton);
    QTest::mouseClick(ok ? f.options->okButton() : f.options->applyButton(), Qt::LeftButton);
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    QVERIFY(!f.main->shown(DisplayOption::Toolbar)); // applied, though not written
    QCOMPARE(readBytes(kIni), QByteArray("111"));
    // After Abort, OK still closes the dialog, so there is no activation to wait for.
    if (ok) {
        QVERIFY(!f.options->isVisible());
        return;
    }
    QVERIFY(f.options->isVisible());
    QTRY_VERIFY(f.options->isActiveWindow());
    // The new baseline comes from the main window, where the toolbar is already off. The untick is
    // therefore no longer a change, and the buttons go off although the file still has the old
    // bytes.
    QCOMPARE(buttons(*f.options), QString("disabled"));
    QVERIFY(!f.options->displayBox(DisplayOption::Toolbar)->isChecked());
}

void TestOptionsDialog::writeFailureLeavesButtonsEnabled_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("Apply") << false;
    QTest::newRow("OK") << true;
}

void TestOptionsDialog::writeFailureLeavesButtonsEnabled() {
    QFETCH(bool, ok);
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    // Here the file can be opened and the writing itself fails. That leads to the general error
    // box, which only reports, and not to a question with Abort as an answer.
    f.fakes.files.failWriteCall = 1;
    f.fakes.messages.onShow = [&f] { visitOtherWindow(f.main.get()); };
    QTest::mouseClick(f.options->displayBox(DisplayOption::Toolbar), Qt::LeftButton);
    QTest::mouseClick(ok ? f.options->okButton() : f.options->applyButton(), Qt::LeftButton);
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    QCOMPARE(f.fakes.messages.calls[0].type, FakeMessageBoxes::Call::General);
    QVERIFY(!f.main->shown(DisplayOption::Toolbar));
    QCOMPARE(readBytes(kIni), QByteArray("111"));
    // The general error box's closing is no activation: nothing is retaken.
    QVERIFY(f.options->isVisible());
    QTRY_VERIFY(f.options->isActiveWindow());
    // Proves that something does not happen. QTRY_COMPARE would pass at once on "enabled", so a
    // late activation gets 20 ms to do its work before the state is compared.
    QTest::qWait(20);
    QCOMPARE(buttons(*f.options), QString("enabled"));
    // The baseline still has the toolbar on while the main window has already hidden it, so the
    // untick still counts as a change and can be applied again. This holds for OK too, which has
    // not closed the dialog.
    QVERIFY(f.options->model().baseline().display[DisplayOption::Toolbar]);
}

void TestOptionsDialog::hintsReachTheStatusLineWithoutToolTips() {
    MainFixture f(withOptions());
    QVERIFY(showDialog(*f.options));
    // Tool tips have to be switched on in the program, or their absence below would prove nothing.
    QVERIFY(f.toolTips.enabled());
    // The font list has no hint and comes last on purpose of the check: entering it must clear the
    // hint that the check box before it left in the status line.
    const std::pair<QWidget*, QString> hinted[] = {
        {f.options->okButton(), "Click here to apply your changes and close this dialog"},
        {f.options->applyButton(), "Click here to apply your changes"},
        {f.options->displayBox(DisplayOption::Toolbar),
         "Clicking here will toggle the toolbar on or off"},
        {f.options->displayBox(DisplayOption::Hints),
         "Clicking here will toggle the hints on or off"},
        {f.options->displayBox(DisplayOption::StatusLine),
         "Clicking here will toggle the status bar on or off"},
        {f.options->fontList(), ""},
    };
    for (const auto& [widget, hint] : hinted) {
        const QPoint centre = widget->rect().center();
        // The real pointer is moved, because the hint is shown for the widget under it; idle()
        // runs before the status line is read.
        QCursor::setPos(widget->mapToGlobal(centre));
        MainFixture::idle();
        QCOMPARE(f.main->statusLine()->currentMessage(), hint);
        // Sent directly, so the test need not wait for the delay before a tool tip appears.
        QHelpEvent tip(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
        QCoreApplication::sendEvent(widget, &tip);
        QVERIFY2(!QToolTip::isVisible(), qPrintable(widget->objectName()));
    }
    // Covers the inner widgets and those without a hint too, which the list above leaves out.
    for (QWidget* w : f.options->findChildren<QWidget*>())
        QVERIFY2(w->toolTip().isEmpty(), qPrintable(w->objectName()));
}

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
