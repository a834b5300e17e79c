#include "platform/qtplatform.h"

#include "platform/messagedialog.h"
#include "platform/qtfiledialogs.h"
#include "platform/qtfiles.h"
#include "platform/qtshell.h"

namespace larnowe {

struct QtPlatform::Owned {
    QtMessageBoxes messages;
    QtFileDialogs fileDialogs;
    QtFileSystem files;
    QtShell shell;
};

QtPlatform::QtPlatform(PrintService& printing) : m_owned(std::make_unique<Owned>()) {
    m_services.messages = &m_owned->messages;
    m_services.fileDialogs = &m_owned->fileDialogs;
    m_services.files = &m_owned->files;
    m_services.printing = &printing;
    m_services.shell = &m_owned->shell;
}

QtPlatform::~QtPlatform() = default;

} // namespace larnowe
