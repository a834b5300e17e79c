#pragma once

#include <cstddef>
#include <cstdint>

namespace larnowe {

// Where the reader gets its bytes. A file implementation lives in the platform
// layer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes into buf. Returns the count (> 0), 0 at the physical
    // end, or -1 on failure with the errno value in lastError(). The reader
    // never calls it again after 0, -1 or a chunk holding a byte 26.
    virtual long read(char* buf, std::size_t n) = 0;
    virtual int lastError() const = 0;
    // Bytes still to come, or -1 if unknown. Only used to size a large field
    // once instead of growing it; a wrong hint costs memory, never correctness.
    virtual std::int64_t sizeHint() const { return -1; }
};

// Where the writer puts its bytes; write() returns false on failure.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const char* data, std::size_t n) = 0;
};

} // namespace larnowe
