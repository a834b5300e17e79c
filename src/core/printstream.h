#pragma once

#include "core/printsettings.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace larnowe {

// What the printer text stream needs of a printer. Lengths are device dots; the
// origin is the top-left corner of the printable area; strings are UTF-8.
// Results of drawing, page and job calls are not examined once a job runs.
class PrintSurface {
public:
    struct Extent {
        int w = 0;
        int h = 0;
    };

    virtual ~PrintSurface() = default;

    // Starts a job and begins its first page. False when the printer cannot be
    // used now (none, or still busy with a job).
    virtual bool startJob(const std::string& docName) = 0;
    // Ends the current page, then the job.
    virtual void endJob() = 0;
    // Ends the current page and begins the next; the selected font stays selected.
    virtual void newPage() = 0;

    // Printable area of the page and the vertical resolution (dots per inch).
    virtual int pageWidth() = 0;
    virtual int pageHeight() = 0;
    virtual int verticalDpi() = 0;

    // A system-colour reference in `color` is resolved by the surface.
    virtual void selectFont(const std::string& face, ColorValue color, int heightDots,
                            FontStyle style) = 0;
    // Width and height of the string in the selected font.
    virtual Extent measure(std::string_view utf8) = 0;
    // Character-cell height and average character width of the selected font.
    virtual int cellHeight() = 0;
    virtual int averageCharWidth() = 0;
    // (x, y) is the top-left corner of the first character's cell.
    virtual void drawText(int x, int y, std::string_view utf8) = 0;
};

// Character height in dots of a font size in points at `dpi`, rounded to the
// nearest dot (halves away from zero).
int pointsToDots(int points, int dpi);

// Until the print command sets it, the font of the default print settings.
struct DrawingFont final {
    std::string face = PrintSettings{}.fontName;
    ColorValue color = PrintSettings{}.colour;
    int sizePoints = PrintSettings{}.size;
    FontStyle style;
    friend bool operator==(const DrawingFont&, const DrawingFont&) = default;
};

// Output-only text stream that lays written text out line by line and page by
// page onto a PrintSurface: one stream per job.
//
// Lines break after the last character that fits, mid-word if need be; tab,
// line feed, form feed and carriage return steer the position and are never
// drawn. A character wider than the whole printable width is drawn at the left
// edge on a line of its own (the device clips it), so every input terminates.
// Text is handled per UTF-8 code point (utf8.h); each byte of a sequence that
// is not well-formed (overlong, a surrogate, past U+10FFFF, cut short) counts
// as one character and is passed through as it is.
class PrinterTextStream final {
public:
    // Characters laid out in one go; a run never spans two loads.
    static constexpr int kBufferChars = 128;

    // How the longest fitting prefix of a run is found. Both give the same lines
    // whenever a longer prefix is never narrower than a shorter one.
    enum class FitSearch {
        // Measure everything first, then halve the range between the longest
        // prefix known to fit and the shortest known not to: about log2(n)
        // measurements per line break instead of up to n.
        Bisect,
        // Drop one character at a time from the end, measuring after each drop;
        // kept as the reference for tests and benchmarks.
        DropLastChar,
    };

    explicit PrinterTextStream(PrintSurface& surface);
    ~PrinterTextStream(); // closes an open stream, so the job always ends
    PrinterTextStream(const PrinterTextStream&) = delete;
    PrinterTextStream& operator=(const PrinterTextStream&) = delete;

    // Starts a job with an empty document name, which begins page 1, and takes
    // the printable area from the surface. False when the job cannot be started
    // or the stream is already open; nothing is printed then.
    bool open();
    bool isOpen() const { return m_open; }
    // Lays out and draws all of `utf8` before returning, in the drawing font
    // current now. Ignored while the stream is not open.
    void write(std::string_view utf8);
    // write(utf8 + CR LF) as one write.
    void writeLine(std::string_view utf8);
    // Ends the current page and the job.
    void close();

    // A font change applies to text written after it; allowed at any time.
    void setFont(const DrawingFont& font);
    void setFontName(const std::string& face);
    void setFontColor(ColorValue color);
    void setFontSize(int points);
    void setFontStyle(FontStyle style);
    const DrawingFont& font() const { return m_font; }

    void setFitSearch(FitSearch search) { m_fitSearch = search; }

    // Layout state, for tests: next character's position, printable area.
    int x() const { return m_x; }
    int y() const { return m_y; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    struct Fit {
        int chars = 0;               // length of the longest fitting prefix
        PrintSurface::Extent extent; // its extent, valid when `measured`
        bool measured = false;
        PrintSurface::Extent oneTooMany; // extent of the prefix one character longer
    };

    void applyFont();
    void layOut(std::string_view piece);
    void placeRun(std::string_view run);
    Fit fitBisect(std::string_view run, std::size_t first, int count);
    Fit fitDropLastChar(std::string_view run, std::size_t first, int count);
    PrintSurface::Extent measureChars(std::string_view run, std::size_t first, int count);
    bool fits(const PrintSurface::Extent& e) const;
    void tab();
    void newLine();
    void newPage();

    PrintSurface& m_surface;
    bool m_open = false;
    DrawingFont m_font;
    bool m_fontDirty = true;
    int m_cellHeight = 0;
    int m_avgCharWidth = 0;
    FitSearch m_fitSearch = FitSearch::Bisect;

    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_lineHeight = 0;
    int m_dpi = 0;

    std::vector<std::size_t> m_bounds; // byte offsets of the current run's characters
};

} // namespace larnowe
