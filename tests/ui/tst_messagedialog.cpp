/*
 * Checks the message boxes along two paths: through the blocking calls of QtMessageBoxes, and on
 * MessageDialog objects built directly. A blocking call returns only after the box is answered, so
 * a callback is handed to a ModalScript beforehand; it looks at the open dialog, stores what it
 * sees in locals of the test and then answers. The stored values are compared once the call has
 * returned. The tests of button spacing and icons need no script, because they hold the dialog
 * themselves and nothing blocks.
 */
#include "modalscript.h"
#include "platform/apptitle.h"
#include "platform/icons.h"
#include "platform/messagedialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>

using namespace larnowe;
using larnowe::test::ModalScript;
using Button = MessageBoxes::Button;

// QTest keeps the values of its data columns by metatype, so the enum has to be declared as one
// before addColumn<Button>() and QFETCH can carry it.
Q_DECLARE_METATYPE(MessageBoxes::Button)

namespace {

// Runs `answer` on the message box once it is up, then returns what ask() gave.
Button askAndAnswer(MessageBoxes::Kind kind, MessageBoxes::Buttons buttons,
                    const std::function<void(MessageDialog*)>& answer) {
    // The script has to be set up before ask(), which does not come back until the box is
    // answered. The callback must therefore end by closing the box, by a key, a click or close().
    ModalScript script;
    script.add<MessageDialog>(answer, ModalScript::holdsFocus);
    QtMessageBoxes boxes;
    return boxes.ask(kind, QStringLiteral("Do you wish to save your changes?"), buttons);
}

QStringList buttonTexts(MessageDialog* box) {
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    // Sorted by position, because findChildren() follows the object tree and the tests are about
    // what the user reads from left to right. The x values compare only because the buttons share
    // a parent.
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList out;
    for (QPushButton* b : buttons)
        out << b->text().remove('&');
    return out;
}

} // namespace

class TestMessageDialog : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void layout();
    void iconsAreSharpAtAnyScale_data();
    void iconsAreSharpAtAnyScale();
    void buttonsHaveTheStylesGap_data();
    void buttonsHaveTheStylesGap();
    void generalErrorBox();
};

void TestMessageDialog::keys_data() {
    // A set of button flags in one number; EscapeCloses is or-ed into the same value as the
    // buttons.
    QTest::addColumn<unsigned>("buttons");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("key"); // 0 = the title bar's close button
    QTest::addColumn<Button>("expected");
    const unsigned yesNo = MessageBoxes::Yes | MessageBoxes::No;
    const unsigned ok = MessageBoxes::Ok;
    // Asked in another order, still shown Abort then Retry.
    const unsigned abortRetry = MessageBoxes::Retry | MessageBoxes::Abort;
    const QStringList yn{"Yes", "No"}, o{"OK"}, ar{"Abort", "Retry"};
    // The rows tell three ways out apart. Enter gives the leftmost button, which has the focus;
    // Esc gives No in a Yes/No box and OK in a box with OK alone; the title bar gives None, so a
    // caller can tell closing from No.
    QTest::newRow("yes/no enter") << yesNo << yn << int(Qt::Key_Return) << MessageBoxes::Yes;
    QTest::newRow("yes/no esc") << yesNo << yn << int(Qt::Key_Escape) << MessageBoxes::No;
    QTest::newRow("yes/no close") << yesNo << yn << 0 << MessageBoxes::None;
    // A question whose No throws something away: Esc is "not now".
    const unsigned escapeCloses = yesNo | MessageBoxes::EscapeCloses;
    QTest::newRow("esc closes: enter")
        << escapeCloses << yn << int(Qt::Key_Return) << MessageBoxes::Yes;
    QTest::newRow("esc closes: esc")
        << escapeCloses << yn << int(Qt::Key_Escape) << MessageBoxes::None;
    QTest::newRow("esc closes: close") << escapeCloses << yn << 0 << MessageBoxes::None;
    QTest::newRow("ok enter") << ok << o << int(Qt::Key_Enter) << MessageBoxes::Ok;
    QTest::newRow("ok esc") << ok << o << int(Qt::Key_Escape) << MessageBoxes::Ok;
    QTest::newRow("abort/retry enter")
        << abortRetry << ar << int(Qt::Key_Return) << MessageBoxes::Abort;
    QTest::newRow("abort/retry close") << abortRetry << ar << 0 << MessageBoxes::None;
}

void TestMessageDialog::keys() {
    QFETCH(unsigned, buttons);
    QFETCH(QStringList, order);
    QFETCH(int, key);
    QFETCH(Button, expected);
    QStringList shown;
    QWidget* focused = nullptr;
    QPushButton* leftmost = nullptr;
    // The callback only records. A failing QCOMPARE returns from the function it stands in, which
    // here would be the lambda, leaving the box unanswered; so the comparisons wait until ask() is
    // back.
    const Button got = askAndAnswer(MessageBoxes::Kind::Confirm, buttons, [&](MessageDialog* box) {
        shown = buttonTexts(box);
        leftmost = box->button(order.first() == "Yes"     ? MessageBoxes::Yes
                               : order.first() == "Abort" ? MessageBoxes::Abort
                                                          : MessageBoxes::Ok);
        // Read before the key is sent, since the answer closes the box and the focus moves on.
        focused = QApplication::focusWidget();
        if (key == 0)
            box->close();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    QCOMPARE(shown, order);
    QCOMPARE(focused, leftmost);
    QCOMPARE(got, expected);
}

void TestMessageDialog::layout() {
    // Starts as false, so the test also fails if the callback never runs.
    bool escapeIgnored = false;
    QString title;
    int textWidth = 0;
    bool hasIcon = false;
    const Button got =
        askAndAnswer(MessageBoxes::Kind::Error, MessageBoxes::Abort | MessageBoxes::Retry,
                     [&](MessageDialog* box) {
                         title = box->windowTitle();
                         hasIcon = !box->findChild<QLabel*>("icon")->pixmap().isNull();
                         textWidth = box->findChild<QLabel*>("text")->width();
                         // Esc has to come before the click on Retry, while the box is still open.
                         // Retry is the answer used because Enter would give Abort, so the result
                         // can only come from this click.
                         QTest::keyClick(box, Qt::Key_Escape); // nothing in an Abort/Retry box
                         escapeIgnored = box->isVisible();
                         box->button(MessageBoxes::Retry)->click();
                     });
    QVERIFY(escapeIgnored);
    QCOMPARE(got, MessageBoxes::Retry);
    QCOMPARE(title, QString("Error"));
    QVERIFY(hasIcon);
    QVERIFY(textWidth <= QGuiApplication::primaryScreen()->availableGeometry().width() / 2);

    // Long texts wrap at half the screen's width.
    const QString longText(400, u'w');
    // Never shown, so the label must have its limited width from construction on. The text is a
    // single word of 400 letters: breaking at spaces alone would not keep it narrow enough.
    MessageDialog wide("Error", QStyle::SP_MessageBoxCritical, longText, MessageBoxes::Ok);
    QVERIFY(wide.findChild<QLabel*>("text")->width() <=
            QGuiApplication::primaryScreen()->availableGeometry().width() / 2);
}

void TestMessageDialog::buttonsHaveTheStylesGap_data() {
    QTest::addColumn<unsigned>("buttons");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes/no") << unsigned(MessageBoxes::Yes | MessageBoxes::No)
                            << "Do you wish to save your changes?";
    QTest::newRow("abort/retry") << unsigned(MessageBoxes::Abort | MessageBoxes::Retry)
                                 << "Unable to write to file";
    QTest::newRow("long text") << unsigned(MessageBoxes::Yes | MessageBoxes::No)
                               << QString(400, u'w');
}

// The buttons stand apart by the style's spacing, as in Qt's own button
// boxes, as a group in the middle of a box in the middle of the screen.
void TestMessageDialog::buttonsHaveTheStylesGap() {
    QFETCH(unsigned, buttons);
    QFETCH(QString, text);
    MessageDialog box("Confirm", QStyle::SP_MessageBoxQuestion, text,
                      MessageBoxes::Buttons(buttons));
    box.show();
    // Sizes and positions are read only after the window is exposed, when the layout has run and
    // the frame has its place.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QList<QPushButton*> row = box.findChildren<QPushButton*>();
    QCOMPARE(row.size(), 2);
    std::sort(row.begin(), row.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    // From the right edge of the left button to the left edge of the other: buttons at x 100 with
    // width 75 and at x 181 have a gap of 6.
    const int gap = row[1]->x() - (row[0]->x() + row[0]->width());
    const int spacing = box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &box);
    // A style may answer -1, meaning that its spacing depends on the kinds of controls; comparing
    // the gap with that would say nothing.
    QVERIFY(spacing > 0);
    QCOMPARE(gap, spacing);
    QCOMPARE(row[0]->y(), row[1]->y());

    const int left = row[0]->x();
    const int right = box.width() - (row[1]->x() + row[1]->width());
    // An odd remainder cannot be split evenly: a group of 156 in a box of 301 leaves 72 and 73.
    // Hence the one pixel allowed, here and for the centre on the screen.
    QVERIFY2(qAbs(left - right) <= 1,
             qPrintable(QString("%1 left, %2 right").arg(left).arg(right)));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(box.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(box.frameGeometry().center().y() - screen.center().y()) <= 1);
    QVERIFY(box.findChild<QLabel*>("text")->width() <= screen.width() / 2);
}

void TestMessageDialog::generalErrorBox() {
    // Set before the box is asked for, because the general error box takes its title from here,
    // while the box in layout() is titled "Error" by its kind.
    setApplicationTitle("Larnowe  Ver 0.1b");
    QString title, text;
    QStringList shown;
    ModalScript script;
    script.add<MessageDialog>(
        [&](MessageDialog* box) {
            title = box->windowTitle();
            text = box->findChild<QLabel*>("text")->text();
            shown = buttonTexts(box);
            QTest::keyClick(box, Qt::Key_Return);
        },
        ModalScript::holdsFocus);
    QtMessageBoxes().generalError("There is no default printer currently selected");
    QCOMPARE(title, QString("Larnowe  Ver 0.1b"));
    // The message went in without a full stop; the box adds it.
    QCOMPARE(text, QString("There is no default printer currently selected."));
    QCOMPARE(shown, QStringList{"OK"});
}

void TestMessageDialog::iconsAreSharpAtAnyScale_data() {
    QTest::addColumn<QStyle::StandardPixmap>("which");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("stop at 100 %") << QStyle::SP_MessageBoxCritical << 1.0;
    QTest::newRow("stop at 150 %") << QStyle::SP_MessageBoxCritical << 1.5;
    QTest::newRow("stop at 200 %") << QStyle::SP_MessageBoxCritical << 2.0;
    QTest::newRow("question at 200 %") << QStyle::SP_MessageBoxQuestion << 2.0;
    QTest::newRow("question at 300 %") << QStyle::SP_MessageBoxQuestion << 3.0;
}

void TestMessageDialog::iconsAreSharpAtAnyScale() {
    QFETCH(QStyle::StandardPixmap, which);
    QFETCH(qreal, ratio);
    QWidget widget;
    const QPixmap icon = messageIcon(which, 32, ratio, &widget);
    QCOMPARE(icon.devicePixelRatio(), ratio);
    // The size counts device pixels: 32 at a ratio of 1.5 is 48, at 3.0 it is 96. Tagged with the
    // ratio, the icon still takes up 32 units in a layout.
    QCOMPARE(icon.size(), QSize(qRound(32 * ratio), qRound(32 * ratio)));
    // Drawn for that many pixels, not the small picture blown up.
    const QImage small = messageIcon(which, 32, 1.0, &widget).toImage();
    // At a ratio of 1 both are the same picture. Above it, the small one is brought to the same
    // size and format first, since images that differ in either are unequal anyway and the check
    // would pass without looking at the pixels.
    if (ratio > 1)
        QVERIFY(icon.toImage() !=
                small.scaled(icon.size()).convertToFormat(icon.toImage().format()));
    QVERIFY(messageIcon(QStyle::SP_MessageBoxCritical, 32, ratio, &widget).toImage() !=
            messageIcon(QStyle::SP_MessageBoxQuestion, 32, ratio, &widget).toImage());

    // The box draws it at its own ratio.
    MessageDialog box("Confirm", which, "Do you wish to save your changes?", MessageBoxes::Yes);
    const QPixmap shown = box.findChild<QLabel*>("icon")->pixmap();
    // The box takes its icon size from the style, not the 32 used above.
    const int extent = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    QCOMPARE(shown.devicePixelRatio(), box.devicePixelRatioF());
    QCOMPARE(shown.size(), QSize(extent, extent) * box.devicePixelRatioF());
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
