#include "printing/qtprintsurface.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace larnowe {

namespace {

QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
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

void QtPrintSurface::selectFont(const std::string& face, ColorValue color, int heightDots,
                                FontStyle style) {
    m_font = QFont(QString::fromStdString(face));
    // The pixel size is the character height without internal leading, which
    // is what a size in points becomes.
    m_font.setPixelSize(std::max(1, heightDots));
    m_font.setBold(style.bold);
    m_font.setItalic(style.italic);
    m_font.setUnderline(style.underline);
    // Plain text needs no kerning or ligatures, and shaping is most of the
    // cost of measuring; widths and drawing stay consistent either way.
    m_font.setStyleStrategy(QFont::PreferNoShaping);
    m_color = color;
    m_metrics.reset();
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

const QFontMetrics& QtPrintSurface::metrics() {
    if (!m_metrics)
        m_metrics.emplace(m_font, &m_printer);
    return *m_metrics;
}

PrintSurface::Extent QtPrintSurface::measure(std::string_view utf8) {
    const QFontMetrics& fm = metrics();
    return {fm.horizontalAdvance(fromUtf8(utf8)), fm.height()};
}

int QtPrintSurface::cellHeight() {
    return metrics().height();
}

int QtPrintSurface::averageCharWidth() {
    return metrics().averageCharWidth();
}

void QtPrintSurface::drawText(int x, int y, std::string_view utf8) {
    if (!m_painter.isActive())
        return;
    m_painter.setPen(resolveColor(m_color));
    m_painter.drawText(QPoint(x, y + metrics().ascent()), fromUtf8(utf8));
}

} // namespace larnowe
