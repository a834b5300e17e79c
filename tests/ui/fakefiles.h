#pragma once

// Another program on the same machine, played by flock(1).

#include <QProcess>
#include <QString>

namespace larnowe::test {

// Holds an flock on a file ("-x" exclusive, "-s" shared) from a separate
// process until release() or destruction.
class OtherProgramLock final {
public:
    OtherProgramLock(const QString& path, const QString& mode);
    ~OtherProgramLock();
    OtherProgramLock(const OtherProgramLock&) = delete;
    OtherProgramLock& operator=(const OtherProgramLock&) = delete;

    static bool available();
    bool holding() const { return m_holding; }
    void release();

private:
    QProcess m_process;
    bool m_holding = false;
};

} // namespace larnowe::test
