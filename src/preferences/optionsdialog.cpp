#include "preferences/optionsdialog.h"

#include "shell/mainform.h"

namespace larnowe {

TOptionsDialog::TOptionsDialog(TMainForm& main, QWidget* parent) : QDialog(parent), m_main(main) {
    setObjectName("OptionsDialog");
    setWindowTitle("Options for Larnowe");
}

} // namespace larnowe
