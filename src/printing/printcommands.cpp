#include "printing/printcommands.h"

#include "shell/mainform.h"

namespace larnowe {

PrintCommands::PrintCommands(TMainForm& main) : m_main(main) {}
PrintCommands::~PrintCommands() = default;

void PrintCommands::Print1Click() {}
void PrintCommands::PrinterSetup1Click() {}

} // namespace larnowe
