#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>

class QComboBox;
class QLabel;
class QPrinter;
class QRadioButton;

namespace larnowe {

// `PrinterSetupDialog1`: the printer, its paper and the orientation. It only
// proposes; apply() hands the choice to a printer once confirmed.
class PrinterSetupDialog final : public QDialog {
    Q_OBJECT
public:
    // Starts from the printer's current name, paper and orientation.
    explicit PrinterSetupDialog(const QPrinter& printer, QWidget* parent = nullptr);

    QString printerName() const;
    QPageSize pageSize() const;
    QPageLayout::Orientation orientation() const;
    void apply(QPrinter& printer) const;

    QComboBox* printerBox() const { return m_printers; }
    QComboBox* paperBox() const { return m_paper; }
    QRadioButton* portraitButton() const { return m_portrait; }
    QRadioButton* landscapeButton() const { return m_landscape; }

private:
    void fillPaperSizes(const QPageSize& preferred);

    QComboBox* m_printers = nullptr;
    QLabel* m_where = nullptr;
    QComboBox* m_paper = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
};

} // namespace larnowe
