#pragma once

// A print surface with made-up, predictable metrics that records every job,
// page and piece of text drawn on it instead of printing.

#include "core/printstream.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larnowe::test {

struct RecordedDraw {
    int x = 0;
    int y = 0;
    int page = 1;
    std::string text;
    std::string face;
    ColorValue color;
    int heightDots = 0;
    FontStyle style;
};

struct RecordedJob {
    std::string docName;
    int pages = 1;
    bool ended = false;
    std::vector<RecordedDraw> draws;
};

class RecordingSurface final : public PrintSurface {
public:
    // Records into a job list of its own.
    RecordingSurface();
    // Records into `jobs`, which may outlive the surface: one surface per job,
    // as a print service hands them out, all in one list.
    explicit RecordingSurface(std::vector<RecordedJob>& jobs);
    RecordingSurface(const RecordingSurface&) = delete;
    RecordingSurface& operator=(const RecordingSurface&) = delete;

    // The printable area and resolution.
    int width = 1000;
    int height = 100000;
    int dpi = 144; // 12 pt = 24 dots

    // Metrics. A character is charWidth(height) dots wide unless `widths` lists
    // it; the cell is cellExtra dots taller than the character height; bold
    // adds boldExtraWidth to each character and boldExtraHeight to the cell;
    // "AV" is kernAV narrower than "A" and "V" apart, as real faces kern.
    std::function<int(int heightDots)> charWidth = [](int) { return 10; };
    std::map<char32_t, int> widths;
    int cellExtra = 0;
    int boldExtraWidth = 1;
    int boldExtraHeight = 1;
    int kernAV = 0;
    std::optional<int> fixedCell;    // the cell height whatever the font
    std::optional<int> fixedAverage; // the average width whatever the font

    // Asked as each job starts; false refuses it. Unset: every job starts.
    std::function<bool()> onStartJob;
    // Runs as a job ends, with the job's index in the list.
    std::function<void(int job)> onEndJob;

    // Job, draw, page and end calls in order: "job 'name'", "draw x,y text",
    // "page", "end".
    std::vector<std::string> log;
    int measures = 0;
    // A measured or drawn string started inside a character or ended before
    // its last byte.
    bool splitCharacterSeen = false;

    const std::vector<RecordedJob>& jobs() const { return *m_jobs; }
    // What this surface's job drew so far; nothing before a job started.
    const std::vector<RecordedDraw>& draws() const;
    // The texts of draws(), joined.
    std::string drawnText() const;

    bool startJob(const std::string& docName) override;
    void endJob() override;
    void newPage() override;
    int pageWidth() override { return width; }
    int pageHeight() override { return height; }
    int verticalDpi() override { return dpi; }
    void selectFont(const std::string& face, ColorValue color, int heightDots,
                    FontStyle style) override;
    Extent measure(std::string_view utf8) override;
    int cellHeight() override;
    int averageCharWidth() override;
    void drawText(int x, int y, std::string_view utf8) override;

private:
    RecordedJob& job() { return m_jobs->at(static_cast<std::size_t>(m_job)); }
    void checkWhole(std::string_view s);

    std::vector<RecordedJob> m_ownJobs;
    std::vector<RecordedJob>* m_jobs;
    int m_job = -1;
    std::string m_face;
    ColorValue m_color;
    int m_heightDots = 0;
    FontStyle m_style;
};

} // namespace larnowe::test
