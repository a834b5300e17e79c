#pragma once

#include "platform/files.h"

#include <string>
#include <utility>

namespace larnowe {

// What the two ways of replacing a file share: the first failure ends the
// write and is what commit() reports; commit() and cancel() act once, and a
// failed commit() gives the write up. Once the file is whole with its new
// content, the copies earlier writes left of it go. A writer's destructor
// calls cancel(), which the base cannot do for it.
class ReplacingWriter : public WritableFile {
public:
    bool write(const char* data, std::size_t n) final;
    Status commit() final;
    void cancel() final;

protected:
    explicit ReplacingWriter(std::string target) : m_target(std::move(target)) {}
    const std::string& target() const { return m_target; }

private:
    virtual Status writeOn(const char* data, std::size_t n) = 0;
    // Makes the new content last and puts it at the target.
    virtual Status finish() = 0;
    virtual void finished() = 0; // after a commit that succeeded
    virtual void giveUp() = 0;

    std::string m_target;
    Status m_status; // the first failure
    bool m_done = false;
};

} // namespace larnowe
