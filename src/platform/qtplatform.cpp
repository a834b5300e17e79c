#include "platform/qtplatform.h"

#include "platform/journalfolder.h"
#include "platform/messagedialog.h"
#include "platform/printmodule.h"
#include "platform/qtfiledialogs.h"
#include "platform/qtfiles.h"
#include "platform/qtshell.h"

namespace larnowe {

struct QtPlatform::Owned {
    QtMessageBoxes messages;
    QtFileDialogs fileDialogs;
    QtFileSystem files;
    QtShell shell;
    PrintModule printing{messages};
    std::unique_ptr<JournalFolder> journal;
};

QtPlatform::QtPlatform() : m_owned(std::make_unique<Owned>()) {
    m_services.messages = &m_owned->messages;
    m_services.fileDialogs = &m_owned->fileDialogs;
    m_services.files = &m_owned->files;
    m_services.printing = &m_owned->printing;
    m_services.shell = &m_owned->shell;
    // Without a state folder there is nowhere safe to keep a journal.
    if (const std::string state = programStateFolder(); !state.empty()) {
        m_owned->journal = std::make_unique<JournalFolder>(state + "/recovery");
        m_services.journal = m_owned->journal.get();
    }
}

QtPlatform::~QtPlatform() = default;

} // namespace larnowe
