// The print service loaded from its module on first use.

#include "fakes.h"

#include "core/printstream.h"
#include "platform/printmodule.h"

#include <QTemporaryDir>
#include <QTest>

using namespace larnowe;
using namespace larnowe::test;

// Each test makes its own PrintModule with its own list of paths, so loading starts from nothing.
class TestPrintModule : public QObject {
    Q_OBJECT
private slots:
    void loads_data();
    void loads();
    void missingModuleIsSaidEachTime();
};

void TestPrintModule::loads_data() {
    QTest::addColumn<bool>("brokenFirst");
    QTest::newRow("the module") << false;
    QTest::newRow("after a file that is not one") << true;
}

void TestPrintModule::loads() {
    QFETCH(bool, brokenFirst);
    QTemporaryDir dir;
    // This file exists but cannot be loaded as a library, so the module has to go on to the next
    // path in the list.
    const QString broken = dir.filePath("larnowe-print.so");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    QStringList paths{QStringLiteral(LARNOWE_TEST_PRINT_MODULE)};
    if (brokenFirst)
        paths.prepend(broken);

    FakeMessageBoxes messages;
    PrintModule module(messages, paths);
    QVERIFY(!module.loaded()); // nothing is loaded before it is needed
    // Called only to trigger loading. The answer depends on the machine's printers, so it is not
    // checked.
    module.hasDefaultPrinter();
    QVERIFY(module.loaded());
    // A path that failed is not reported once a later one has loaded.
    QVERIFY(messages.calls.isEmpty());
}

void TestPrintModule::missingModuleIsSaidEachTime() {
    FakeMessageBoxes messages;
    const QString path = QStringLiteral("/nonexistent/larnowe-print.so");
    PrintModule module(messages, {path});
    // With no module the call answers false and shows a message naming the path that was tried.
    QVERIFY(!module.hasDefaultPrinter());
    QCOMPARE(messages.calls.size(), 1);
    QCOMPARE(messages.calls[0].type, FakeMessageBoxes::Call::General);
    QVERIFY2(messages.calls[0].text.startsWith("Printing is not available") &&
                 messages.calls[0].text.contains(path),
             qPrintable(messages.calls[0].text));
    QVERIFY(!module.runSetupDialog());
    QVERIFY(!module.runPrintDialog());
    QVERIFY(!module.makeSurface());
    // One message from the first call and one from each of the three above: a failure is not
    // remembered to keep later calls quiet.
    QCOMPARE(messages.calls.size(), 4);
    QVERIFY(!module.loaded());
}

QTEST_MAIN(TestPrintModule)
#include "tst_printmodule.moc"
