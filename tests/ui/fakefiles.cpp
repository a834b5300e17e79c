#include "fakefiles.h"

#include <QStandardPaths>

namespace larnowe::test {

OtherProgramLock::OtherProgramLock(const QString& path, const QString& mode) {
    // -o: only flock itself holds the lock; it ends when the shell's read
    // sees the end of its input.
    m_process.start(QStringLiteral("flock"),
                    {mode, QStringLiteral("-o"), path, QStringLiteral("-c"),
                     QStringLiteral("echo locked; read x")});
    m_holding = m_process.waitForStarted() && m_process.waitForReadyRead(10000) &&
                m_process.readAll().startsWith("locked");
}

OtherProgramLock::~OtherProgramLock() {
    release();
}

bool OtherProgramLock::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty();
}

void OtherProgramLock::release() {
    m_holding = false;
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished();
}

} // namespace larnowe::test
