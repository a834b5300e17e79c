#pragma once

#include "platform/printservice.h"

#include <QStringList>
#include <memory>

class QLibrary;

namespace larnowe {

class MessageBoxes;

// The print service from its module, loaded when printing is first asked
// for: Qt PrintSupport and the print server's libraries are not loaded at
// start-up. When no module can be loaded the reason is shown and the system
// behaves as one without a default printer.
class PrintModule final : public PrintService {
public:
    // Tries each path in turn.
    explicit PrintModule(MessageBoxes& messages, QStringList paths = installedPaths());
    ~PrintModule() override;
    PrintModule(const PrintModule&) = delete;
    PrintModule& operator=(const PrintModule&) = delete;

    // Beside the program (a build tree), then where it is installed.
    static QStringList installedPaths();
    bool loaded() const { return m_service != nullptr; }

    bool hasDefaultPrinter() override;
    std::optional<int> runPrintDialog() override;
    bool runSetupDialog() override;
    std::unique_ptr<PrintSurface> makeSurface() override;

private:
    PrintService* service();

    MessageBoxes& m_messages;
    QStringList m_paths;
    std::unique_ptr<QLibrary> m_library; // never unloaded: the service's code lives there
    std::unique_ptr<PrintService> m_service;
};

} // namespace larnowe
