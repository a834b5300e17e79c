#include "fakeprint.h"

namespace larnowe::test {

namespace {

int countChars(std::string_view utf8) {
    int n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

class RecordingSurface final : public PrintSurface {
public:
    RecordingSurface(FakePrintService& service, FakePrinter printer)
        : m_service(service), m_printer(printer) {}

    bool startJob(const std::string& docName) override {
        if (++m_service.startJobCalls == m_service.failStartJob)
            return false;
        m_job = int(m_service.jobs.size());
        m_service.jobs.push_back({docName, m_printer, 1, false, {}});
        return true;
    }
    void endJob() override {
        job().ended = true;
        if (m_service.onEndJob)
            m_service.onEndJob(m_job);
    }
    void newPage() override { ++job().pages; }

    int pageWidth() override { return m_printer.width; }
    int pageHeight() override { return m_printer.height; }
    int verticalDpi() override { return m_printer.dpi; }

    void selectFont(const std::string& face, ColorValue color, int heightDots,
                    FontStyle style) override {
        m_face = face;
        m_color = color;
        m_height = heightDots;
        m_style = style;
    }
    Extent measure(std::string_view utf8) override {
        return {countChars(utf8) * FakePrintService::charWidth(m_height),
                FakePrintService::cellHeight(m_height)};
    }
    int cellHeight() override { return FakePrintService::cellHeight(m_height); }
    int averageCharWidth() override { return FakePrintService::charWidth(m_height); }
    void drawText(int x, int y, std::string_view utf8) override {
        job().draws.push_back(
            {x, y, job().pages, std::string(utf8), m_face, m_color, m_height, m_style});
    }

private:
    RecordedJob& job() { return m_service.jobs.at(std::size_t(m_job)); }

    FakePrintService& m_service;
    FakePrinter m_printer;
    int m_job = -1;
    std::string m_face;
    ColorValue m_color;
    int m_height = 0;
    FontStyle m_style;
};

} // namespace

std::optional<int> FakePrintService::runPrintDialog() {
    ++printDialogs;
    return printAnswers.isEmpty() ? std::nullopt : printAnswers.takeFirst();
}

bool FakePrintService::runSetupDialog() {
    ++setupDialogs;
    const std::optional<FakePrinter> answer =
        setupAnswers.isEmpty() ? std::nullopt : setupAnswers.takeFirst();
    if (answer)
        current = *answer;
    return answer.has_value();
}

std::unique_ptr<PrintSurface> FakePrintService::makeSurface() {
    return std::make_unique<RecordingSurface>(*this, current);
}

PrintFixture::PrintFixture() {
    QDir::setCurrent(dir.path());
    setApplicationTitle(QStringLiteral("Larnowe  Ver 0.1b"));
    Platform services = fakes.services();
    services.printing = &printer;
    main = std::make_unique<TMainForm>(services, toolTips);
}

PrintFixture::~PrintFixture() {
    main.reset();
    QDir::setCurrent(previousDir);
}

} // namespace larnowe::test
