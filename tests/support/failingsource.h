#pragma once

// A byte source that hands out its data in chunks and fails with EIO once
// failAt bytes were delivered; it counts the reads asked of it.

#include "core/ovkrecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace larnowe::test {

class FailingSource final : public ByteSource {
public:
    explicit FailingSource(std::string data, std::size_t failAt = SIZE_MAX,
                           std::size_t chunk = std::size_t{64} * 1024)
        : m_data(std::move(data)), m_failAt(failAt), m_chunk(chunk) {}

    long read(char* buf, std::size_t n) override {
        ++m_calls;
        if (m_pos >= m_failAt)
            return -1;
        const std::size_t count = std::min({n, m_chunk, m_failAt - m_pos, m_data.size() - m_pos});
        m_data.copy(buf, count, m_pos);
        m_pos += count;
        return static_cast<long>(count);
    }
    int lastError() const override { return EIO; }
    int calls() const { return m_calls; }

private:
    std::string m_data;
    std::size_t m_failAt;
    std::size_t m_chunk;
    std::size_t m_pos = 0;
    int m_calls = 0;
};

} // namespace larnowe::test
