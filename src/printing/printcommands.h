#pragma once

namespace larnowe {

class TMainForm;

// Print and Printer Setup.
class PrintCommands final {
public:
    explicit PrintCommands(TMainForm& main);
    ~PrintCommands();

    void Print1Click();
    void PrinterSetup1Click();

private:
    TMainForm& m_main;
};

} // namespace larnowe
