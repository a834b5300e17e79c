#include "core/printstream.h"

#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace larnowe {

namespace {

constexpr char kTab = 9;
constexpr char kLineFeed = 10;
constexpr char kFormFeed = 12;
constexpr char kCarriageReturn = 13;

// A surface may report absurd metrics; the state stays within int without UB.
int saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

int pointsToDots(int points, int dpi) {
    const std::int64_t twice = 2 * static_cast<std::int64_t>(points) * dpi;
    const std::int64_t rounded = twice >= 0 ? (twice + 72) / 144 : -((-twice + 72) / 144);
    return saturate(rounded);
}

PrinterTextStream::PrinterTextStream(PrintSurface& surface) : m_surface(surface) {}

PrinterTextStream::~PrinterTextStream() {
    close();
}

bool PrinterTextStream::open() {
    if (m_open || !m_surface.startJob(std::string()))
        return false;
    m_open = true;
    m_width = m_surface.pageWidth();
    m_height = m_surface.pageHeight();
    m_dpi = m_surface.verticalDpi();
    m_x = 0;
    m_y = 0;
    m_lineHeight = 0;
    m_fontDirty = true; // a new job starts without our font
    return true;
}

void PrinterTextStream::close() {
    if (!m_open)
        return;
    // Every write lays out all it was given, so nothing is pending here.
    m_surface.endJob();
    m_open = false;
}

void PrinterTextStream::setFont(const DrawingFont& font) {
    m_font = font;
    m_fontDirty = true;
}

void PrinterTextStream::setFontName(const std::string& face) {
    m_font.face = face;
    m_fontDirty = true;
}

void PrinterTextStream::setFontColor(ColorValue color) {
    m_font.color = color;
    m_fontDirty = true;
}

void PrinterTextStream::setFontSize(int points) {
    m_font.sizePoints = points;
    m_fontDirty = true;
}

void PrinterTextStream::setFontStyle(FontStyle style) {
    m_font.style = style;
    m_fontDirty = true;
}

// Selecting lazily sends one font to the surface per write however many
// properties changed before it. Cell height and average width depend only on
// the selected font, so they are read once here.
void PrinterTextStream::applyFont() {
    if (!m_fontDirty)
        return;
    m_surface.selectFont(m_font.face, m_font.color, pointsToDots(m_font.sizePoints, m_dpi),
                         m_font.style);
    m_cellHeight = std::max(0, m_surface.cellHeight());
    m_avgCharWidth = std::max(0, m_surface.averageCharWidth());
    m_fontDirty = false;
}

void PrinterTextStream::writeLine(std::string_view utf8) {
    std::string line;
    line.reserve(utf8.size() + 2);
    line.append(utf8);
    line.append("\r\n");
    write(line);
}

void PrinterTextStream::write(std::string_view utf8) {
    if (!m_open || utf8.empty())
        return;
    applyFont();
    // Pending text is empty between writes, so each buffer load is a slice of
    // this write: every kBufferChars characters, then the rest.
    std::size_t start = 0;
    int pending = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        i += utf8CharLength(utf8, i);
        if (++pending == kBufferChars) {
            layOut(utf8.substr(start, i - start));
            start = i;
            pending = 0;
        }
    }
    if (start < utf8.size())
        layOut(utf8.substr(start));
}

void PrinterTextStream::layOut(std::string_view piece) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        if (c != kTab && c != kLineFeed && c != kFormFeed && c != kCarriageReturn)
            continue;
        if (i > runStart)
            placeRun(piece.substr(runStart, i - runStart));
        runStart = i + 1;
        if (c == kTab)
            tab();
        else if (c == kLineFeed)
            newLine();
        else if (c == kFormFeed)
            newPage();
    }
    if (runStart < piece.size())
        placeRun(piece.substr(runStart));
}

bool PrinterTextStream::fits(const PrintSurface::Extent& e) const {
    return static_cast<std::int64_t>(m_x) + e.w <= m_width;
}

PrintSurface::Extent PrinterTextStream::measureChars(std::string_view run, std::size_t first,
                                                     int count) {
    const std::size_t from = m_bounds[first];
    return m_surface.measure(run.substr(from, m_bounds[first + count] - from));
}

PrinterTextStream::Fit PrinterTextStream::fitDropLastChar(std::string_view run, std::size_t first,
                                                          int count) {
    Fit fit;
    fit.chars = count;
    fit.extent = measureChars(run, first, count);
    fit.measured = true;
    while (fit.chars > 0 && !fits(fit.extent)) {
        fit.oneTooMany = fit.extent;
        --fit.chars;
        fit.extent = measureChars(run, first, fit.chars);
    }
    return fit;
}

// Same answer as dropping one character at a time as long as widths grow with
// the prefix: the prefixes that fit are then exactly those up to some length.
// Invariant: `lo` characters fit (0 always counts), `hi` do not.
PrinterTextStream::Fit PrinterTextStream::fitBisect(std::string_view run, std::size_t first,
                                                    int count) {
    Fit fit;
    const PrintSurface::Extent all = measureChars(run, first, count);
    if (fits(all)) {
        fit.chars = count;
        fit.extent = all;
        fit.measured = true;
        return fit;
    }
    int lo = 0;
    int hi = count;
    fit.oneTooMany = all;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        const PrintSurface::Extent e = measureChars(run, first, mid);
        if (fits(e)) {
            lo = mid;
            fit.extent = e;
            fit.measured = true;
        } else {
            hi = mid;
            fit.oneTooMany = e;
        }
    }
    fit.chars = lo;
    return fit;
}

void PrinterTextStream::placeRun(std::string_view run) {
    m_bounds.clear();
    for (std::size_t i = 0; i < run.size(); i += utf8CharLength(run, i))
        m_bounds.push_back(i);
    m_bounds.push_back(run.size());
    const int total = static_cast<int>(m_bounds.size()) - 1;

    int placed = 0;
    while (placed < total) {
        const int remaining = total - placed;
        Fit fit = m_fitSearch == FitSearch::Bisect ? fitBisect(run, placed, remaining)
                                                   : fitDropLastChar(run, placed, remaining);
        if (fit.chars == 0) {
            if (m_x == 0) {
                // Wider than the whole line: a new line would not help, so it goes
                // at the left edge on a line of its own.
                fit.chars = 1;
                fit.extent = fit.oneTooMany;
            } else if (!fit.measured) {
                // The empty prefix's height still counts for the line.
                fit.extent = m_surface.measure(std::string_view());
            }
        }
        if (fit.extent.h > m_lineHeight)
            m_lineHeight = saturate(static_cast<std::int64_t>(fit.extent.h) + 2);
        if (fit.chars > 0) {
            const std::size_t from = m_bounds[placed];
            m_surface.drawText(m_x, m_y, run.substr(from, m_bounds[placed + fit.chars] - from));
        }
        placed += fit.chars;
        if (placed < total)
            newLine();
        else
            m_x = saturate(static_cast<std::int64_t>(m_x) + fit.extent.w);
    }
}

// Moves to the smallest multiple of T above X + 1. A font without an average
// width has no tab stops; the tab then leaves X where it is.
void PrinterTextStream::tab() {
    const std::int64_t t = 8 * static_cast<std::int64_t>(m_avgCharWidth);
    if (t > 0) {
        const std::int64_t x = m_x;
        m_x = saturate(x + t - ((x + t + 1) % t) + 1);
    }
    if (m_x > m_width)
        newLine();
}

void PrinterTextStream::newLine() {
    m_x = 0;
    const int advance = m_lineHeight > 0 ? m_lineHeight : m_cellHeight;
    m_y = saturate(static_cast<std::int64_t>(m_y) + advance);
    // A break due at a line end is taken now, even if nothing follows it.
    if (m_y > static_cast<std::int64_t>(m_height) - 2 * static_cast<std::int64_t>(m_lineHeight))
        newPage();
    m_lineHeight = 0;
}

// The line height is deliberately kept: the first line of the new page is
// measured against it.
void PrinterTextStream::newPage() {
    m_x = 0;
    m_y = 0;
    m_surface.newPage();
}

} // namespace larnowe
