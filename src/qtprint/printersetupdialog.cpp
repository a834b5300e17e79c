/*
 * Builds a modal form for choosing a printer, its paper and the page orientation. The constructor
 * fills the widgets from a QPrinter it only reads, and from then on the widgets hold the whole
 * state. Picking another printer refills the paper list through fillPaperSizes(), which carries
 * the selected size over if the new printer offers it. Nothing reaches a printer until the caller
 * sees the dialog accepted and calls apply().
 */
#include "qtprint/printersetupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace larnowe {

namespace {

// Paper sizes are told apart by their id; custom sizes by their key.
bool samePaper(const QPageSize& a, const QPageSize& b) {
    // A custom size never equals a standard one: their ids differ, so this returns false without
    // comparing keys.
    if (a.id() != QPageSize::Custom || b.id() != QPageSize::Custom)
        return a.id() == b.id();
    return a.key() == b.key();
}

} // namespace

PrinterSetupDialog::PrinterSetupDialog(const QPrinter& printer, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrinterSetupDialog1"));
    setWindowTitle(tr("Printer Setup"));

    auto* printerGroup = new QGroupBox(tr("Printer"), this);
    m_printers = new QComboBox(printerGroup);
    m_printers->setObjectName(QStringLiteral("printerName"));
    m_printers->addItems(QPrinterInfo::availablePrinterNames());
    m_where = new QLabel(printerGroup);
    auto* printerForm = new QFormLayout(printerGroup);
    printerForm->addRow(tr("&Name:"), m_printers);
    printerForm->addRow(tr("Where:"), m_where);

    auto* paperGroup = new QGroupBox(tr("Paper"), this);
    m_paper = new QComboBox(paperGroup);
    m_paper->setObjectName(QStringLiteral("paperSize"));
    auto* paperForm = new QFormLayout(paperGroup);
    paperForm->addRow(tr("Si&ze:"), m_paper);

    auto* orientationGroup = new QGroupBox(tr("Orientation"), this);
    m_portrait = new QRadioButton(tr("P&ortrait"), orientationGroup);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(tr("L&andscape"), orientationGroup);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    auto* orientationBox = new QVBoxLayout(orientationGroup);
    orientationBox->addWidget(m_portrait);
    orientationBox->addWidget(m_landscape);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lower = new QHBoxLayout;
    lower->addWidget(paperGroup, 1);
    lower->addWidget(orientationGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerGroup);
    layout->addLayout(lower);
    layout->addWidget(buttons);

    // A printer that is not in the list gives -1, and the first entry is taken instead.
    const int current = m_printers->findText(printer.printerName());
    m_printers->setCurrentIndex(current >= 0 ? current : 0);
    // Needs the printer selected above, because the list is built for the combo box's current
    // text. The change signal is connected only afterwards, so setting up the boxes triggers no
    // refill.
    fillPaperSizes(printer.pageLayout().pageSize());
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)
        ->setChecked(true);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(m_printers->count() > 0);

    // Another printer offers its own papers; keep the chosen one where it can.
    connect(m_printers, &QComboBox::currentIndexChanged, this,
            [this] { fillPaperSizes(pageSize()); });
}

// The preferred size must not refer to data inside m_paper, which is cleared before it is looked
// up; pageSize() returns a copy.
void PrinterSetupDialog::fillPaperSizes(const QPageSize& preferred) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(m_printers->currentText());
    m_where->setText(info.location());
    m_paper->clear();
    QList<QPageSize> sizes = info.supportedPageSizes();
    // A printer that reports no sizes still gets one row, the preferred paper.
    if (sizes.isEmpty() && preferred.isValid())
        sizes << preferred;
    for (const QPageSize& size : sizes)
        m_paper->addItem(size.name(), QVariant::fromValue(size));

    const auto indexOf = [this](const QPageSize& wanted) {
        for (int i = 0; i < m_paper->count(); ++i) {
            if (samePaper(m_paper->itemData(i).value<QPageSize>(), wanted))
                return i;
        }
        return -1;
    };
    // With A4 preferred and a printer offering Letter and Legal, default Legal, the first search
    // gives -1 and the second selects row 1. If both fail, row 0 is used.
    int select = preferred.isValid() ? indexOf(preferred) : -1;
    if (select < 0)
        select = indexOf(info.defaultPageSize());
    m_paper->setCurrentIndex(std::max(select, 0));
}

QString PrinterSetupDialog::printerName() const {
    return m_printers->currentText();
}

QPageSize PrinterSetupDialog::pageSize() const {
    // An empty list yields an invalid size, which apply() skips.
    return m_paper->currentData().value<QPageSize>();
}

QPageLayout::Orientation PrinterSetupDialog::orientation() const {
    return m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void PrinterSetupDialog::apply(QPrinter& printer) const {
    // The printer is switched first so that paper and orientation are set on the chosen one.
    // Margins are left to the caller, since the printable area depends on all three.
    if (!printerName().isEmpty() && printer.printerName() != printerName())
        printer.setPrinterName(printerName());
    if (pageSize().isValid())
        printer.setPageSize(pageSize());
    printer.setPageOrientation(orientation());
}

} // namespace larnowe
