#include "qtprint/qtprintsurface.h"

#include "core/utf8.h"
#include "platform/qtutf8.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPrinter>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace larnowe {

namespace {

// Code points below this have a slot of their own in a font's table; the
// rest, rarer, go in a hash map.
constexpr char32_t kTableSize = 0x800;
// A run of 128 such advances still adds up within Qt's 32-bit sum.
constexpr long long kLargestAdvance = 1LL << 24;

// Qt rounds a width in 1/64 dot half up.
int roundedDots(std::int64_t sixtyFourths) {
    return int(
        std::clamp<std::int64_t>((sixtyFourths + 32) >> 6, 0, std::numeric_limits<int>::max()));
}

// The code point of the well-formed UTF-8 sequence at s[i], advancing i; or
// nothing for a malformed one (Qt would turn it into replacement characters).
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& i) {
    const Utf8Char c = decodeUtf8(s, i);
    if (c.length == 0)
        return std::nullopt;
    i += std::size_t(c.length);
    return c.codePoint;
}

// Whether a character's advance is the same wherever it stands. Scripts
// outside these are shaped even when shaping is not wanted; controls, format
// characters and separators get special treatment in Qt's layout; a character
// missing from the font is drawn from a fallback font that the surrounding
// text's script chooses.
bool advanceIsContextFree(char32_t cp, const QRawFont& font) {
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (QChar::script(cp)) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        break;
    default:
        return false;
    }
    return font.supportsCharacter(cp);
}

// Marks may be placed relative to the character before them; everything else
// with a context-free advance is drawn as its glyph at the running sum.
bool drawnAtItsAdvance(char32_t cp) {
    const QChar::Category c = QChar::category(cp);
    return c != QChar::Mark_NonSpacing && c != QChar::Mark_SpacingCombining &&
           c != QChar::Mark_Enclosing;
}

// Qt draws a string as one piece per script, common characters going with
// their neighbours; a glyph run is one piece.
std::uint8_t scriptOf(char32_t cp) {
    const QChar::Script s = QChar::script(cp);
    return s == QChar::Script_Common || s == QChar::Script_Inherited ? 0 : std::uint8_t(s);
}

// Keeps the windows repainting while a job is produced, without letting the
// user start anything in the middle of it.
void letWindowsRepaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QColor resolveColor(ColorValue color) {
    if (color.isSystem())
        return QGuiApplication::palette().color(QPalette::WindowText);
    return QColor(color.red(), color.green(), color.blue());
}

// What one font on this printer does with each character, filled as
// characters turn up.
struct QtPrintSurface::FontCache {
    FontCache(const QFont& f, QPrinter& printer)
        : font(f), metrics(f, &printer), rawFont(QRawFont::fromFont(QFont(f, &printer))) {}

    QFont font;
    QFontMetricsF metrics;
    QRawFont rawFont; // the font itself at the printer's resolution, without fallbacks
    std::vector<CharInfo> table = std::vector<CharInfo>(kTableSize);
    std::unordered_map<char32_t, CharInfo> others;
};

QtPrintSurface::QtPrintSurface(QPrinter& printer) : m_printer(printer) {}

QtPrintSurface::~QtPrintSurface() {
    if (m_painter.isActive())
        m_painter.end();
}

bool QtPrintSurface::startJob(const std::string& docName) {
    m_printer.setDocName(QString::fromStdString(docName));
    if (!m_painter.begin(&m_printer))
        return false;
    m_painter.setFont(m_font);
    // Advances hold for one resolution.
    m_fonts.clear();
    m_current = nullptr;
    m_summed.clear();
    return true;
}

void QtPrintSurface::endJob() {
    if (m_painter.isActive())
        m_painter.end(); // hands the job to the print server
    letWindowsRepaint();
}

void QtPrintSurface::newPage() {
    m_printer.newPage();
    letWindowsRepaint();
}

// The paint device's size is the printable area when not in full-page mode.
int QtPrintSurface::pageWidth() {
    return m_printer.width();
}

int QtPrintSurface::pageHeight() {
    return m_printer.height();
}

int QtPrintSurface::verticalDpi() {
    return m_printer.resolution();
}

QFont printFont(const std::string& face, int heightDots, FontStyle style) {
    QFont font(QString::fromStdString(face));
    // The pixel size is the character height without internal leading, which
    // is what a size in points becomes.
    font.setPixelSize(std::max(1, heightDots));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    // Plain text needs no kerning or ligatures, and shaping is most of the
    // cost of measuring; widths and drawing stay consistent either way.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void QtPrintSurface::selectFont(const std::string& face, ColorValue color, int heightDots,
                                FontStyle style) {
    m_font = printFont(face, heightDots, style);
    m_color = color;
    m_metrics.reset();
    m_current = nullptr;
    m_summed.clear();
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

const QFontMetrics& QtPrintSurface::metrics() {
    if (!m_metrics)
        m_metrics.emplace(m_font, &m_printer);
    return *m_metrics;
}

QtPrintSurface::FontCache& QtPrintSurface::fontCache() {
    if (!m_current) {
        const auto same = std::find_if(m_fonts.begin(), m_fonts.end(),
                                       [this](const auto& f) { return f->font == m_font; });
        if (same != m_fonts.end()) {
            m_current = same->get();
        } else {
            m_fonts.push_back(std::make_unique<FontCache>(m_font, m_printer));
            m_current = m_fonts.back().get();
        }
    }
    return *m_current;
}

const QtPrintSurface::CharInfo& QtPrintSurface::charInfo(FontCache& f, char32_t cp) {
    CharInfo* info = nullptr;
    if (cp < kTableSize)
        info = &f.table[cp];
    else
        info = &f.others.try_emplace(cp).first->second;
    if (info->advance == CharInfo::kNotMeasured) {
        ++m_counts.byQt;
        info->advance = CharInfo::kMeasureWhole;
        if (advanceIsContextFree(cp, f.rawFont)) {
            const QString text = QString::fromUcs4(&cp, 1);
            // The layout's own sum in 1/64 dot, which a real number holds exactly.
            const long long w = std::llround(f.metrics.horizontalAdvance(text) * 64);
            const QList<quint32> glyphs = f.rawFont.glyphIndexesForString(text);
            if (w >= 0 && w <= kLargestAdvance) {
                info->advance = std::int32_t(w);
                info->drawnAlone = drawnAtItsAdvance(cp) && glyphs.size() == 1;
                info->glyph = info->drawnAlone ? glyphs.front() : 0;
                info->script = scriptOf(cp);
            }
        }
    }
    return *info;
}

// Sums the advances of a whole string into m_summed, or fails on the first
// character the cache cannot stand for.
bool QtPrintSurface::sumRun(std::string_view utf8) {
    FontCache& f = fontCache();
    m_summed.assign(utf8);
    m_sums.assign(utf8.size() + 1, -1);
    m_summedFrom = 0;
    std::int64_t sum = 0;
    m_sums[0] = 0;
    std::int64_t chars = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> cp = nextCodePoint(utf8, i);
        const std::int32_t a = cp ? charInfo(f, *cp).advance : CharInfo::kMeasureWhole;
        if (a < 0) {
            m_summed.clear();
            m_counts.summed += chars;
            return false;
        }
        sum += a;
        m_sums[i] = sum;
        ++chars;
    }
    m_counts.summed += chars;
    return true;
}

// The width of part of the last run summed: the start of the part still
// being fitted, or its tail, which is what remains after a line break.
std::optional<int> QtPrintSurface::widthFromCache(std::string_view utf8) {
    const auto at = [&](std::size_t from) -> std::optional<int> {
        if (from > m_summed.size() || utf8.size() > m_summed.size() - from ||
            std::memcmp(m_summed.data() + from, utf8.data(), utf8.size()) != 0)
            return std::nullopt;
        const std::int64_t a = m_sums[from];
        const std::int64_t b = m_sums[from + utf8.size()];
        if (a < 0 || b < 0)
            return std::nullopt;
        return roundedDots(b - a);
    };
    if (m_summed.empty())
        return std::nullopt;
    if (std::optional<int> w = at(m_summedFrom))
        return w;
    if (utf8.size() <= m_summed.size()) {
        const std::size_t tail = m_summed.size() - utf8.size();
        if (std::optional<int> w = at(tail)) {
            m_summedFrom = tail;
            return w;
        }
    }
    return std::nullopt;
}

PrintSurface::Extent QtPrintSurface::measure(std::string_view utf8) {
    const QFontMetrics& fm = metrics();
    const std::int64_t chars = std::int64_t(countCodePoints(utf8));
    ++m_counts.measureCalls;
    m_counts.asked += chars;
    if (utf8.empty())
        return {0, fm.height()};
    if (std::optional<int> w = widthFromCache(utf8))
        return {*w, fm.height()};
    if (sumRun(utf8))
        return {roundedDots(m_sums.back()), fm.height()};
    m_counts.byQt += chars;
    return {fm.horizontalAdvance(fromUtf8(utf8)), fm.height()};
}

int QtPrintSurface::cellHeight() {
    return metrics().height();
}

int QtPrintSurface::averageCharWidth() {
    return metrics().averageCharWidth();
}

// Text of one script whose every character is drawn at its advance goes to
// the page as its glyphs at the running sums of those advances, which is what
// Qt's layout would place there, without laying the string out again.
// Underlined text keeps Qt's own decoration.
bool QtPrintSurface::glyphRun(std::string_view utf8) {
    if (m_font.underline() || utf8.empty())
        return false;
    FontCache& f = fontCache();
    m_glyphs.clear();
    m_positions.clear();
    std::int64_t sum = 0;
    std::uint8_t script = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> cp = nextCodePoint(utf8, i);
        if (!cp)
            return false;
        const CharInfo& info = charInfo(f, *cp);
        if (!info.drawnAlone || (info.script && script && info.script != script))
            return false;
        if (info.script)
            script = info.script;
        m_glyphs.push_back(info.glyph);
        m_positions.emplace_back(double(sum) / 64, 0);
        sum += info.advance;
    }
    m_glyphRun.setRawFont(f.rawFont);
    // Drawn before the vectors change again.
    m_glyphRun.setRawData(m_glyphs.data(), m_positions.data(), int(m_glyphs.size()));
    return true;
}

void QtPrintSurface::drawText(int x, int y, std::string_view utf8) {
    if (!m_painter.isActive())
        return;
    m_painter.setPen(resolveColor(m_color));
    const QPoint baseline(x, y + metrics().ascent());
    if (glyphRun(utf8)) {
        ++m_counts.glyphRuns;
        m_painter.drawGlyphRun(baseline, m_glyphRun);
    } else {
        m_painter.drawText(baseline, fromUtf8(utf8));
    }
}

} // namespace larnowe
