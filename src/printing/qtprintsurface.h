#pragma once

#include "core/printstream.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <optional>

class QPrinter;

namespace larnowe {

// Colour of a ColorValue now: RGB as it is, a system colour from the
// application palette.
QColor resolveColor(ColorValue color);

// Draws one job onto a QPrinter. The painter's origin is the top-left corner of
// the printable area (the printer is not in full-page mode), lengths are the
// printer's device dots.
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

private:
    const QFontMetrics& metrics();

    QPrinter& m_printer;
    QPainter m_painter;
    QFont m_font;
    ColorValue m_color;
    std::optional<QFontMetrics> m_metrics;
};

} // namespace larnowe
