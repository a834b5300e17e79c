/*
 * Passes each print call unchanged to a wrapped surface and returns its answer, so a subclass need
 * only override what it wants to observe. Calls the wrapped surface makes on itself stay inside it
 * and do not come back through the wrapper.
 */
#pragma once

#include "core/printstream.h"

namespace larnowe::test {

// Hands every call on to another surface; a wrapper overrides the calls it
// watches and forwards them itself.
class ForwardingSurface : public PrintSurface {
public:
    explicit ForwardingSurface(PrintSurface& real) : m_real(real) {}

    bool startJob(const std::string& docName) override { return m_real.startJob(docName); }
    void endJob() override { m_real.endJob(); }
    void newPage() override { m_real.newPage(); }
    int pageWidth() override { return m_real.pageWidth(); }
    int pageHeight() override { return m_real.pageHeight(); }
    int verticalDpi() override { return m_real.verticalDpi(); }
    void selectFont(const std::string& face, ColorValue color, int heightDots,
                    FontStyle style) override {
        m_real.selectFont(face, color, heightDots, style);
    }
    Extent measure(std::string_view utf8) override { return m_real.measure(utf8); }
    int cellHeight() override { return m_real.cellHeight(); }
    int averageCharWidth() override { return m_real.averageCharWidth(); }
    void drawText(int x, int y, std::string_view utf8) override { m_real.drawText(x, y, utf8); }

protected:
    // Held by reference, so the wrapped surface must outlive this one. Protected so that overrides
    // can forward to it.
    PrintSurface& m_real;
};

} // namespace larnowe::test
