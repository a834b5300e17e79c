#pragma once

// Serves a byte range, at most maxChunk bytes per read, to exercise chunk
// boundaries. Counts what it handed out, so a caller can check that nothing
// past the record was taken.

#include "core/ovkrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace larnowe::test {

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::size_t maxChunk = SIZE_MAX)
        : m_bytes(bytes), m_maxChunk(maxChunk == 0 ? 1 : maxChunk) {}

    long read(char* buf, std::size_t n) override {
        ++m_calls;
        const std::size_t count = std::min({n, m_maxChunk, m_bytes.size() - m_pos});
        if (count > 0)
            std::memcpy(buf, m_bytes.data() + m_pos, count);
        m_pos += count;
        return static_cast<long>(count);
    }
    int lastError() const override { return 0; }
    std::int64_t sizeHint() const override {
        return static_cast<std::int64_t>(m_bytes.size() - m_pos);
    }

    std::size_t delivered() const { return m_pos; }
    int readCalls() const { return m_calls; }

private:
    std::string_view m_bytes;
    std::size_t m_maxChunk;
    std::size_t m_pos = 0;
    int m_calls = 0;
};

} // namespace larnowe::test
