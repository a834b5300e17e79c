#pragma once

#include "core/printstream.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace larnowe {

// Colour of a ColorValue now: RGB as it is, a system colour from the
// application palette.
QColor resolveColor(ColorValue color);

// The font the printer text stream's drawing font stands for: the face, a
// character height in printer dots, the style, and no shaping.
QFont printFont(const std::string& face, int heightDots, FontStyle style);

// Draws one job onto a QPrinter. The painter's origin is the top-left corner of
// the printable area (the printer is not in full-page mode), lengths are the
// printer's device dots.
//
// Widths come from advances cached per code point and font: without shaping,
// Qt's width of a string is the rounded sum of its characters' advances, so
// each character is measured by Qt once per font and job, and such text is
// drawn as glyphs at those sums instead of being laid out again. Text the sum
// cannot stand for (scripts that are shaped anyway, characters taken from a
// fallback font, controls, malformed UTF-8) is measured and drawn by Qt as a
// whole.
class QtPrintSurface final : public PrintSurface {
public:
    explicit QtPrintSurface(QPrinter& printer);
    ~QtPrintSurface() override; // ends a job still running
    QtPrintSurface(const QtPrintSurface&) = delete;
    QtPrintSurface& operator=(const QtPrintSurface&) = delete;

    bool startJob(const std::string& docName) override;
    void endJob() override;
    void newPage() override;

    int pageWidth() override;
    int pageHeight() override;
    int verticalDpi() override;

    void selectFont(const std::string& face, ColorValue color, int heightDots,
                    FontStyle style) override;
    Extent measure(std::string_view utf8) override;
    int cellHeight() override;
    int averageCharWidth() override;
    void drawText(int x, int y, std::string_view utf8) override;

    const QFont& font() const { return m_font; }

    // What measuring and drawing have cost so far, in characters (code points;
    // a malformed byte counts as one) and calls.
    struct Counts {
        std::int64_t measureCalls = 0;
        std::int64_t asked = 0;     // in the strings passed to measure()
        std::int64_t summed = 0;    // whose cached advances were added up
        std::int64_t byQt = 0;      // measured by Qt: first sightings and whole strings
        std::int64_t glyphRuns = 0; // drawText() calls drawn as glyph runs
    };
    const Counts& counts() const { return m_counts; }

private:
    struct CharInfo {
        static constexpr std::int32_t kNotMeasured = -1;
        static constexpr std::int32_t kMeasureWhole = -2; // only Qt measures text holding it
        std::int32_t advance = kNotMeasured;              // in 1/64 dot
        quint32 glyph = 0;
        bool drawnAlone = false; // drawn as this glyph at the running sum of advances
        std::uint8_t script = 0; // 0 for characters that take their neighbours' script
    };
    struct FontCache;

    const QFontMetrics& metrics();
    FontCache& fontCache();
    const CharInfo& charInfo(FontCache& font, char32_t cp);
    std::optional<int> widthFromCache(std::string_view utf8);
    bool sumRun(std::string_view utf8);
    bool glyphRun(std::string_view utf8);

    QPrinter& m_printer;
    QPainter m_painter;
    QFont m_font;
    ColorValue m_color;
    std::optional<QFontMetrics> m_metrics;
    std::vector<std::unique_ptr<FontCache>> m_fonts; // each font used in the job
    FontCache* m_current = nullptr;

    // The stream measures a run, then prefixes of what is left of it: running
    // sums over the last text summed answer those without adding up again.
    std::string m_summed;
    std::vector<std::int64_t> m_sums; // by byte offset; -1 inside a character
    std::size_t m_summedFrom = 0;     // where the part still being fitted starts

    std::vector<quint32> m_glyphs;
    std::vector<QPointF> m_positions;
    QGlyphRun m_glyphRun;

    Counts m_counts;
};

} // namespace larnowe
