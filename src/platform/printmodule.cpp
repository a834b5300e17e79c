/*
 * Forwards every printing call to a service that comes from a separately loaded library. The four
 * calls all go through service(), which loads the library on first need and keeps the result for
 * later calls. When it returns null they answer false, nullopt or null, so callers need no check
 * of their own.
 */
#include "platform/printmodule.h"

#include "core/printstream.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace larnowe {

PrintModule::PrintModule(MessageBoxes& messages, QStringList paths)
    : m_messages(messages), m_paths(std::move(paths)) {}

// Defined here because QLibrary is only forward declared in the header, and unique_ptr needs the
// complete type to delete it.
PrintModule::~PrintModule() = default;

QStringList PrintModule::installedPaths() {
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral(LARNOWE_PRINT_MODULE);
    return {bin.filePath(name), QDir::cleanPath(bin.filePath(
                                    QStringLiteral(LARNOWE_PRINT_MODULE_FROM_BIN "/") + name))};
}

PrintService* PrintModule::service() {
    if (m_service)
        return m_service.get();
    // A failure is not remembered: the next printing call tries the paths again and shows the
    // message again.
    QStringList reasons;
    for (const QString& path : m_paths) {
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            reasons << library->errorString();
            continue;
        }
        // The cast checks nothing, so the module's entry must have exactly the MakePrintService
        // signature.
        const auto make =
            reinterpret_cast<MakePrintService>(library->resolve(kMakePrintServiceEntry));
        if (!make) {
            reasons << library->errorString();
            continue;
        }
        m_service.reset(make());
        m_library = std::move(library);
        return m_service.get();
    }
    m_messages.generalError(
        QStringLiteral("Printing is not available: its module could not be loaded.\n") +
        reasons.join(u'\n'));
    return nullptr;
}

bool PrintModule::hasDefaultPrinter() {
    PrintService* s = service();
    return s && s->hasDefaultPrinter();
}

std::optional<int> PrintModule::runPrintDialog() {
    PrintService* s = service();
    return s ? s->runPrintDialog() : std::nullopt;
}

bool PrintModule::runSetupDialog() {
    PrintService* s = service();
    return s && s->runSetupDialog();
}

std::unique_ptr<PrintSurface> PrintModule::makeSurface() {
    PrintService* s = service();
    return s ? s->makeSurface() : nullptr;
}

} // namespace larnowe
