#include "platform/replacingwriter.h"

#include "platform/inplacewriter.h"

#include <cerrno>

namespace larnowe {

bool ReplacingWriter::write(const char* data, std::size_t n) {
    if (!m_status || m_done)
        return false;
    m_status = writeOn(data, n);
    return m_status.ok();
}

Status ReplacingWriter::commit() {
    Q_ASSERT(!m_done); // committed or given up already
    if (m_done)
        return Failure{EBADF};
    if (m_status)
        m_status = finish();
    if (!m_status) {
        cancel();
        return m_status;
    }
    m_done = true;
    finished();
    removeStaleCopies(m_target);
    return {};
}

void ReplacingWriter::cancel() {
    if (m_done)
        return;
    m_done = true;
    giveUp();
}

} // namespace larnowe
