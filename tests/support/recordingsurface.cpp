/*
 * Turns print calls into records: startJob appends a job to the list, and later page, draw and end
 * calls change that job through its index. selectFont only stores the font, which measure then
 * uses for its widths and drawText copies into each record. A job must have started before pages,
 * draws or the end are recorded, as job() throws on an index of -1.
 */
#include "recordingsurface.h"

namespace larnowe::test {

namespace {

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

std::size_t leadLength(unsigned char b) {
    return (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
}

// The code point at s[i], moving i past it. A byte that starts no sequence
// is a character of its own.
char32_t decode(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = leadLength(b);
    // Masks off the length bits of the lead byte. E2 82 AC has length 3, so the mask is 0x0F and
    // leaves 2; the two continuation bytes then make it 0x82 and 0x20AC.
    char32_t c = len == 1 ? b : b & (0x3F >> (len - 1));
    std::size_t k = 1;
    // Stops early at the end of the text or at a byte that is no continuation, so i still moves by
    // at least one.
    for (; k < len && i + k < s.size() && isContinuation(s[i + k]); ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += k;
    return c;
}

} // namespace

RecordingSurface::RecordingSurface() : m_jobs(&m_ownJobs) {}

RecordingSurface::RecordingSurface(std::vector<RecordedJob>& jobs) : m_jobs(&jobs) {}

const std::vector<RecordedDraw>& RecordingSurface::draws() const {
    static const std::vector<RecordedDraw> none;
    return m_job < 0 ? none : m_jobs->at(static_cast<std::size_t>(m_job)).draws;
}

std::string RecordingSurface::drawnText() const {
    std::string all;
    for (const RecordedDraw& d : draws())
        all += d.text;
    return all;
}

bool RecordingSurface::startJob(const std::string& docName) {
    // A refused job leaves no log line and no record, and m_job keeps its value.
    if (onStartJob && !onStartJob())
        return false;
    log.push_back("job '" + docName + "'");
    // An index stays valid when the list grows, where a pointer to the job might not.
    m_job = static_cast<int>(m_jobs->size());
    m_jobs->push_back({docName, 1, false, {}});
    return true;
}

void RecordingSurface::endJob() {
    log.push_back("end");
    job().ended = true;
    if (onEndJob)
        onEndJob(m_job);
}

void RecordingSurface::newPage() {
    log.push_back("page");
    ++job().pages;
}

void RecordingSurface::selectFont(const std::string& face, ColorValue color, int heightDots,
                                  FontStyle style) {
    m_face = face;
    m_color = color;
    m_heightDots = heightDots;
    m_style = style;
}

PrintSurface::Extent RecordingSurface::measure(std::string_view utf8) {
    ++measures;
    checkWhole(utf8);
    int w = 0;
    char32_t previous = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = decode(utf8, i);
        const auto it = widths.find(c);
        w += (it == widths.end() ? charWidth(m_heightDots) : it->second) +
             (m_style.bold ? boldExtraWidth : 0);
        // With 10 dots per character, kernAV at 3 and no bold, "AV" measures 17.
        if (previous == U'A' && c == U'V')
            w -= kernAV;
        previous = c;
    }
    return {w, cellHeight()};
}

int RecordingSurface::cellHeight() {
    return fixedCell ? *fixedCell : m_heightDots + cellExtra + (m_style.bold ? boldExtraHeight : 0);
}

int RecordingSurface::averageCharWidth() {
    return fixedAverage ? *fixedAverage
                        : charWidth(m_heightDots) + (m_style.bold ? boldExtraWidth : 0);
}

void RecordingSurface::drawText(int x, int y, std::string_view utf8) {
    checkWhole(utf8);
    log.push_back("draw " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(utf8));
    job().draws.push_back(
        {x, y, job().pages, std::string(utf8), m_face, m_color, m_heightDots, m_style});
}

void RecordingSurface::checkWhole(std::string_view s) {
    if (s.empty())
        return;
    if (isContinuation(s.front()))
        splitCharacterSeen = true;
    // Walks back to the last byte that is no continuation. For a text ending in E2 82, it finds E2
    // at back 2, whose length of 3 exceeds that, so the character is cut.
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto b = static_cast<unsigned char>(s[s.size() - back]);
        if (isContinuation(b))
            continue;
        if (leadLength(b) > back)
            splitCharacterSeen = true;
        break;
    }
}

} // namespace larnowe::test
