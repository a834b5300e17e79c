// Reading and writing a recipe whose Ingredients field is 64 MiB, beside a
// plain memchr over the same bytes; then, in paired runs, the codec against
// the honest floor, memcpy into the same kind of memory, at 1, 64 and 640 MiB,
// from memory and from a file.

#include "core/endofdata.h"
#include "core/ovkrecord.h"
#include "core/saverecord.h"
#include "core/textcodec.h"
#include "memorysource.h"
#include "savetext.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace larnowe;
using larnowe::test::MemorySource;

namespace {

constexpr std::size_t kFieldSize = 64u << 20;

const RecipeFields& bigRecipe() {
    static const RecipeFields f = [] {
        RecipeFields r{"1/2/97", "Soup", "", "Stir.\r\nServe.", "Me"};
        const std::string line = "250 g flour, 2 eggs, a pinch of salt\r\n";
        r.ingredients.reserve(kFieldSize);
        while (r.ingredients.size() + line.size() <= kFieldSize)
            r.ingredients += line;
        r.ingredients.resize(kFieldSize, 'x');
        return r;
    }();
    return f;
}

const std::string& bigFile() {
    static const std::string bytes = encodeRecipe(bigRecipe());
    return bytes;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bigFile().size()));
}

// The floor: one scan that finds nothing.
void BM_MemchrScan(benchmark::State& state) {
    const std::string& bytes = bigFile();
    for (auto _ : state) {
        const std::size_t hit = std::string_view(bytes).find(kEndOfData); // a memchr
        benchmark::DoNotOptimize(hit);
    }
    setBytes(state);
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

void BM_DecodeFromMemory(benchmark::State& state) {
    const std::string& bytes = bigFile();
    for (auto _ : state) {
        LoadResult r = decodeRecipe(std::string_view(bytes));
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMillisecond);

// Through the 64 KiB chunk reader, as from a file.
void BM_DecodeFromSource(benchmark::State& state) {
    const std::string& bytes = bigFile();
    for (auto _ : state) {
        MemorySource source(bytes);
        LoadResult r = decodeRecipe(source);
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromSource)->Unit(benchmark::kMillisecond);

// Into a result whose strings already have the room: the reader's own cost,
// without the page faults of fresh memory.
void BM_DecodeFromMemoryReused(benchmark::State& state) {
    const std::string& bytes = bigFile();
    LoadResult r;
    for (auto _ : state) {
        decodeRecipe(std::string_view(bytes), r);
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromMemoryReused)->Unit(benchmark::kMillisecond);

void BM_DecodeFromSourceReused(benchmark::State& state) {
    const std::string& bytes = bigFile();
    LoadResult r;
    for (auto _ : state) {
        MemorySource source(bytes);
        decodeRecipe(source, r);
        benchmark::DoNotOptimize(r);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeFromSourceReused)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
    const RecipeFields& f = bigRecipe();
    for (auto _ : state) {
        std::string bytes = encodeRecipe(f);
        benchmark::DoNotOptimize(bytes);
    }
    setBytes(state);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_EncodeReused(benchmark::State& state) {
    const RecipeFields& f = bigRecipe();
    std::string bytes;
    for (auto _ : state) {
        encodeRecipe(f, bytes);
        benchmark::DoNotOptimize(bytes);
    }
    setBytes(state);
}
BENCHMARK(BM_EncodeReused)->Unit(benchmark::kMillisecond);

// What opening adds after the reader: picking the encoding and the display text.
void BM_ChooseEncodingAndShow(benchmark::State& state) {
    const RecipeFields& f = bigRecipe();
    for (auto _ : state) {
        RecipeFields shown = test::shownText(f);
        benchmark::DoNotOptimize(shown);
    }
    setBytes(state);
}
BENCHMARK(BM_ChooseEncodingAndShow)->Unit(benchmark::kMillisecond);

// What a save's encoder makes of the same fields as changed text.
void BM_SaveEncode(benchmark::State& state) {
    const RecipeFields shown = test::shownText(bigRecipe());
    for (auto _ : state) {
        SavedRecord saved = test::saveTexts(shown, TextEncoding::Utf8);
        benchmark::DoNotOptimize(saved);
    }
    setBytes(state);
}
BENCHMARK(BM_SaveEncode)->Unit(benchmark::kMillisecond);

// --- Against the floor: copying the same bytes into the same kind of memory ---
//
// Each benchmark below times a codec call and its floor alternately, one pair
// per iteration, the order swapping every pair, and reports the median of the
// per-pair ratios codec / floor with its interquartile range (ratio, ratio_p25,
// ratio_p75), besides both medians in milliseconds. The reported time is the
// codec's. Sizes of 1, 64 and 640 MiB show whether the cost per byte stays flat.
//   Fresh: the codec fills new memory, as opening a file does; the floor
//          copies into a new buffer of the same size.
//   Reused: both write into memory that already has the room.
//   File: decodeRecipe reads a real file (in the page cache) in the reader's
//         64 KiB reads, as the program does; the floor reads the whole file
//         into a new buffer.

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A recipe of about `mib` MiB: its Ingredients are lines of text with CR LF.
struct Corpus {
    std::size_t mib = 0;
    RecipeFields fields;
    std::string bytes;
    std::string path;
    ~Corpus() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// One size at a time: the 640 MiB corpus is not kept once done with.
const Corpus& corpus(std::size_t mib) {
    static std::unique_ptr<Corpus> c;
    if (c && c->mib == mib)
        return *c;
    c.reset();
    c = std::make_unique<Corpus>();
    c->mib = mib;
    c->fields = RecipeFields{"1/2/97", "Soup", "", "Stir.\r\nServe.", "Me"};
    const std::size_t size = mib << 20;
    const std::string line = "250 g flour, 2 eggs, a pinch of salt\r\n";
    std::string& text = c->fields.ingredients;
    text.reserve(size);
    while (text.size() + line.size() <= size)
        text += line;
    text.resize(size, 'x');
    c->bytes = encodeRecipe(c->fields);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_ovkrecord.XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return *c;
    c->path = pattern;
    const bool written = ::write(fd, c->bytes.data(), c->bytes.size()) == ssize_t(c->bytes.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(c->path.c_str());
        c->path.clear();
    }
    return *c;
}

// The program's file reader in small: read(2) as asked, the size from fstat.
class FileSource final : public ByteSource {
public:
    explicit FileSource(int fd) : m_fd(fd) {}
    long read(char* buf, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(m_fd, buf, n);
            if (got >= 0)
                return long(got);
            if (errno != EINTR) {
                m_error = errno;
                return -1;
            }
        }
    }
    int lastError() const override { return m_error; }
    std::int64_t sizeHint() const override {
        struct stat st {};
        const off_t here = ::lseek(m_fd, 0, SEEK_CUR);
        if (here < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < here)
            return -1;
        return std::int64_t(st.st_size - here);
    }

private:
    int m_fd;
    int m_error = 0;
};

double quantile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const std::size_t lo = std::size_t(at);
    const double f = at - double(lo);
    return lo + 1 < v.size() ? v[lo] + f * (v[lo + 1] - v[lo]) : v[lo];
}

// codec() and floor() each return the seconds of what they time; setting up
// and freeing happen outside it.
template <typename Codec, typename Floor>
void paired(benchmark::State& state, std::size_t bytes, Codec codec, Floor floor) {
    std::vector<double> codecTimes;
    std::vector<double> floorTimes;
    std::vector<double> ratios;
    bool codecFirst = true;
    for (auto _ : state) {
        double c = 0;
        double f = 0;
        if (codecFirst) {
            c = codec();
            f = floor();
        } else {
            f = floor();
            c = codec();
        }
        codecFirst = !codecFirst;
        if (c < 0 || f < 0) {
            state.SkipWithError("the corpus file could not be read");
            return;
        }
        state.SetIterationTime(c);
        codecTimes.push_back(c);
        floorTimes.push_back(f);
        ratios.push_back(c / f);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["ratio"] = quantile(ratios, 0.5);
    state.counters["ratio_p25"] = quantile(ratios, 0.25);
    state.counters["ratio_p75"] = quantile(ratios, 0.75);
    state.counters["codec_ms"] = 1e3 * quantile(codecTimes, 0.5);
    state.counters["floor_ms"] = 1e3 * quantile(floorTimes, 0.5);
}

// memcpy into a new buffer, or into `reused` when given.
double copyFloor(const std::string& bytes, std::unique_ptr<char[]>* reused = nullptr) {
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<char[]> fresh;
    char* to = nullptr;
    if (reused) {
        to = reused->get();
    } else {
        fresh.reset(new char[bytes.size()]);
        to = fresh.get();
    }
    std::copy_n(bytes.data(), bytes.size(), to);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
    return secondsSince(t0);
}

std::unique_ptr<char[]> prefaulted(std::size_t n) {
    std::unique_ptr<char[]> b(new char[n]);
    std::memset(b.get(), 1, n);
    return b;
}

std::size_t sizeArg(const benchmark::State& state) {
    return std::size_t(state.range(0));
}

void BM_FloorDecodeFresh(benchmark::State& state) {
    const Corpus& c = corpus(sizeArg(state));
    paired(
        state, c.bytes.size(),
        [&] {
            const Clock::time_point t0 = Clock::now();
            LoadResult r = decodeRecipe(std::string_view(c.bytes));
            const double t = secondsSince(t0);
            benchmark::DoNotOptimize(r);
            return t;
        },
        [&] { return copyFloor(c.bytes); });
}

void BM_FloorDecodeReused(benchmark::State& state) {
    const Corpus& c = corpus(sizeArg(state));
    LoadResult r;
    decodeRecipe(std::string_view(c.bytes), r);
    std::unique_ptr<char[]> buffer = prefaulted(c.bytes.size());
    paired(
        state, c.bytes.size(),
        [&] {
            const Clock::time_point t0 = Clock::now();
            decodeRecipe(std::string_view(c.bytes), r);
            const double t = secondsSince(t0);
            benchmark::DoNotOptimize(r);
            return t;
        },
        [&] { return copyFloor(c.bytes, &buffer); });
}

void BM_FloorDecodeFile(benchmark::State& state) {
    const Corpus& c = corpus(sizeArg(state));
    if (c.path.empty()) {
        state.SkipWithError("no room for the corpus file");
        return;
    }
    paired(
        state, c.bytes.size(),
        [&] {
            const Clock::time_point t0 = Clock::now();
            const int fd = ::open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return -1.0;
            FileSource source(fd);
            LoadResult r = decodeRecipe(source);
            ::close(fd);
            const double t = secondsSince(t0);
            benchmark::DoNotOptimize(r);
            return r.outcome == LoadResult::Loaded ? t : -1.0;
        },
        [&] {
            const Clock::time_point t0 = Clock::now();
            const int fd = ::open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0)
                return -1.0;
            const std::size_t n = std::size_t(st.st_size);
            std::unique_ptr<char[]> to(new char[n]);
            std::size_t got = 0;
            while (got < n) {
                const ssize_t k = ::read(fd, to.get() + got, n - got);
                if (k <= 0)
                    break;
                got += std::size_t(k);
            }
            ::close(fd);
            benchmark::DoNotOptimize(to.get());
            benchmark::ClobberMemory();
            return got == n ? secondsSince(t0) : -1.0;
        });
}

void BM_FloorEncodeFresh(benchmark::State& state) {
    const Corpus& c = corpus(sizeArg(state));
    paired(
        state, c.bytes.size(),
        [&] {
            const Clock::time_point t0 = Clock::now();
            std::string out = encodeRecipe(c.fields);
            const double t = secondsSince(t0);
            benchmark::DoNotOptimize(out);
            return t;
        },
        [&] { return copyFloor(c.bytes); });
}

void BM_FloorEncodeReused(benchmark::State& state) {
    const Corpus& c = corpus(sizeArg(state));
    std::string out = encodeRecipe(c.fields);
    std::unique_ptr<char[]> buffer = prefaulted(c.bytes.size());
    paired(
        state, c.bytes.size(),
        [&] {
            const Clock::time_point t0 = Clock::now();
            encodeRecipe(c.fields, out);
            const double t = secondsSince(t0);
            benchmark::DoNotOptimize(out);
            return t;
        },
        [&] { return copyFloor(c.bytes, &buffer); });
}

// Pairs per size: many where a pair is cheap, enough for a median and its
// quartiles where it is not.
const bool kFloorBenchmarks = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"BM_FloorDecodeFresh", BM_FloorDecodeFresh},
        {"BM_FloorDecodeFile", BM_FloorDecodeFile},
        {"BM_FloorDecodeReused", BM_FloorDecodeReused},
        {"BM_FloorEncodeFresh", BM_FloorEncodeFresh},
        {"BM_FloorEncodeReused", BM_FloorEncodeReused},
    };
    const std::pair<int, int> sizes[] = {{1, 101}, {64, 15}, {640, 5}}; // MiB, pairs
    // Size by size, so that each corpus is made once.
    for (const auto& [mib, pairs] : sizes)
        for (const auto& [name, fn] : benchmarks)
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(mib)
                ->Iterations(pairs)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    return true;
}();

} // namespace
