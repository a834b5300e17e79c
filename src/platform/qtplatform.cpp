/*
 * Builds the Qt and POSIX services inside one heap object and hands out plain pointers to them,
 * valid for as long as the QtPlatform lives. The journal is made and its pointer set only when a
 * state folder is found.
 */
#include "platform/qtplatform.h"

#include "platform/journalfolder.h"
#include "platform/messagedialog.h"
#include "platform/posixfiles.h"
#include "platform/printmodule.h"
#include "platform/qtfiledialogs.h"
#include "platform/qtlinkopener.h"
#include "platform/qtuseractivity.h"

namespace larnowe {

struct QtPlatform::Owned {
    QtMessageBoxes messages;
    QtFileDialogs fileDialogs;
    PosixFileSystem files;
    QtLinkOpener linkOpener;
    // Holds a reference to messages, so it must stay declared after it: members are destroyed in
    // reverse order.
    PrintModule printing{messages};
    QtUserActivity activity;
    std::unique_ptr<JournalFolder> journal;
};

QtPlatform::QtPlatform() : m_owned(std::make_unique<Owned>()) {
    m_services.messages = &m_owned->messages;
    m_services.fileDialogs = &m_owned->fileDialogs;
    m_services.files = &m_owned->files;
    m_services.printing = &m_owned->printing;
    m_services.links = &m_owned->linkOpener;
    m_services.activity = &m_owned->activity;
    // Without a state folder there is nowhere safe to keep a journal.
    if (const std::string state = programStateFolder(); !state.empty()) {
        m_owned->journal = std::make_unique<JournalFolder>(state + "/recovery");
        m_services.journal = m_owned->journal.get();
    }
}

// Defined here because unique_ptr needs the complete Owned to delete it.
QtPlatform::~QtPlatform() = default;

} // namespace larnowe
