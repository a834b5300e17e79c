/*
 * Searches a byte range for the first of two stop bytes, in blocks that shrink as the end nears.
 * The widest scan the processor supports runs first and hands its remainder to the next narrower
 * one, down to single bytes. Loads need no alignment, and a block is read only when it fits before
 * end, so nothing past the range is touched.
 */
#include "core/bytescan.h"

#include "core/endofdata.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace larnowe {

namespace {

const char* findStopBytewise(const char* p, const char* end) {
    while (p < end && *p != '\0' && *p != kEndOfData)
        ++p;
    return p;
}

// A byte b is a stop exactly when min(b, b ^ 26) == 0, which takes two
// operations per vector.
#if defined(__SSE2__)
inline __m128i stopLow128(const char* q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // The minimum is zero when either operand is: 0 gives 0 directly, 26 gives 26 ^ 26 = 0, while
    // 65 gives min(65, 91) = 65. The comparison must be unsigned, or bytes above 127 would count
    // as negative.
    return _mm_min_epu8(v, _mm_xor_si128(v, _mm_set1_epi8(kEndOfData)));
}

const char* findStopSse2(const char* p, const char* end) {
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 64) {
        // Folding four vectors into one by minimum keeps a zero from any of them, so 64 bytes cost
        // one test. It tells that a stop is there, not where.
        const __m128i m = _mm_min_epu8(_mm_min_epu8(stopLow128(p), stopLow128(p + 16)),
                                       _mm_min_epu8(stopLow128(p + 32), stopLow128(p + 48)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, zero)) != 0)
            break; // pinned down 16 bytes at a time below
        p += 64;
    }
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(stopLow128(p), zero));
        // Bit i of the mask stands for byte i, so the lowest set bit is the earliest stop. The
        // count is undefined for 0, hence the test before it.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    return findStopBytewise(p, end);
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LARNOWE_HAVE_AVX2_SCAN 1
// The target attribute lets this one function use AVX2 in a build for plain x86-64; it may run
// only after the processor check.
__attribute__((target("avx2"))) inline __m256i stopLow256(const char* q) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    return _mm256_min_epu8(v, _mm256_xor_si256(v, _mm256_set1_epi8(kEndOfData)));
}

__attribute__((target("avx2"))) const char* findStopAvx2(const char* p, const char* end) {
    const __m256i zero = _mm256_setzero_si256();
    while (end - p >= 128) {
        const __m256i m = _mm256_min_epu8(_mm256_min_epu8(stopLow256(p), stopLow256(p + 32)),
                                          _mm256_min_epu8(stopLow256(p + 64), stopLow256(p + 96)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, zero)) != 0)
            break;
        p += 128;
    }
    while (end - p >= 32) {
        const int mask = _mm256_movemask_epi8(_mm256_cmpeq_epi8(stopLow256(p), zero));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 32;
    }
    return findStopSse2(p, end);
}
#endif

} // namespace

// One vector pass measured a few per cent faster over a 64 MiB field than two
// memchr passes (the first NUL bounding the search for 26), which remain the
// fallback without SSE2.
const char* findNulOrEndOfData(const char* p, const char* end) {
#if defined(LARNOWE_HAVE_AVX2_SCAN)
    // Static, so the processor is asked once and later calls reuse the answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? findStopAvx2(p, end) : findStopSse2(p, end);
#elif defined(__SSE2__)
    return findStopSse2(p, end);
#else
    const void* nul = std::memchr(p, '\0', static_cast<std::size_t>(end - p));
    const char* limit = nul ? static_cast<const char*>(nul) : end;
    const void* sub = std::memchr(p, kEndOfData, static_cast<std::size_t>(limit - p));
    return sub ? static_cast<const char*>(sub) : limit;
#endif
}

} // namespace larnowe
