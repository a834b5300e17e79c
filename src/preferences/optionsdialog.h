#pragma once

#include <QDialog>

namespace larnowe {

class TMainForm;

// The options dialog: display preferences and print settings.
class TOptionsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsDialog(TMainForm& main, QWidget* parent = nullptr);

private:
    TMainForm& m_main;
};

} // namespace larnowe
