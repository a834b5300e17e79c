#include "documents/recipeloader.h"

#include "core/textcodec.h"
#include "core/utf8.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/files.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <array>
#include <string>
#include <string_view>

namespace larnowe {

namespace {

// Pieces of a memo's text, and how long one turn of the event loop may put
// pieces in before the next events get their turn. A 64 KiB piece takes a
// few milliseconds, most of it the document splitting it into lines.
constexpr std::size_t kPieceBytes = std::size_t(64) * 1024;
constexpr qint64 kTurnMs = 20;

// The file as the reader sees it, ending early once the load is cancelled.
class CancellableSource final : public ByteSource {
public:
    CancellableSource(ByteSource& source, const std::atomic<bool>& cancelled)
        : m_source(source), m_cancelled(cancelled) {}
    long read(char* buf, std::size_t n) override {
        return m_cancelled.load(std::memory_order_relaxed) ? 0 : m_source.read(buf, n);
    }
    int lastError() const override { return m_source.lastError(); }
    std::int64_t sizeHint() const override { return m_source.sizeHint(); }

private:
    ByteSource& m_source;
    const std::atomic<bool>& m_cancelled;
};

} // namespace

// What the reading thread hands over: the fields' bytes, and their text as
// the fields show it, a memo's still as UTF-8.
struct RecipeLoader::Decoded final {
    LoadResult read;
    TextEncoding encoding = TextEncoding::Utf8;
    std::array<QString, kRecipeFieldCount> lines;
    std::array<std::string, kRecipeFieldCount> memos;
};

RecipeLoader::RecipeLoader(std::unique_ptr<ReadableFile> file, RecipeDocument& recipe,
                           QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_decoded(std::make_unique<Decoded>()),
      m_recipe(&recipe) {
    m_turns.setInterval(0);
    connect(&m_turns, &QTimer::timeout, this, &RecipeLoader::fillSome);
}

void RecipeLoader::start(std::function<void()> decoded) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    m_busy = true;
    m_worker =
        std::thread([this, file = std::move(m_file), decoded = std::move(decoded)]() mutable {
            decodeFile(std::move(file));
            // Dropped unrun when the loader is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, decoded = std::move(decoded)] {
                    m_worker.join();
                    if (m_decoded->read.outcome == LoadResult::Rejected)
                        endBusy();
                    decoded();
                },
                Qt::QueuedConnection);
        });
}

RecipeLoader::~RecipeLoader() {
    m_cancelled = true;
    if (m_worker.joinable())
        m_worker.join();
    endBusy();
}

void RecipeLoader::decodeFile(std::unique_ptr<ReadableFile> file) {
    Decoded& d = *m_decoded;
    {
        CancellableSource source(*file, m_cancelled);
        decodeRecipe(source, d.read);
    }
    file.reset(); // closed as soon as it has been read
    if (d.read.outcome == LoadResult::Rejected)
        return;
    d.encoding = chooseEncoding(d.read.fields);
    for (int i = 0; i < d.read.fieldsSet && !m_cancelled; ++i) {
        const auto f = RecipeField(i);
        const std::string& bytes = fieldAt(d.read.fields, i);
        if (isMultiLine(f))
            d.memos[std::size_t(i)] = RecipeDocument::utf8OfBytes(f, bytes, d.encoding);
        else
            d.lines[std::size_t(i)] = RecipeDocument::textOfBytes(f, bytes, d.encoding);
    }
}

LoadOutcome RecipeLoader::outcome() const {
    return loadOutcome(m_decoded->read);
}

void RecipeLoader::fill(std::function<void()> whole) {
    m_whole = std::move(whole);
    if (m_recipe)
        m_recipe->setEncoding(m_decoded->encoding);
    m_turns.start();
}

// One turn's worth: the single-line fields at once, a memo's text in pieces
// until the turn is used up or the memo is whole.
void RecipeLoader::fillSome() {
    QElapsedTimer turn;
    turn.start();
    Decoded& d = *m_decoded;
    for (; m_recipe && m_field < d.read.fieldsSet; ++m_field) {
        RecipeDocument& recipe = *m_recipe;
        const auto f = RecipeField(m_field);
        const auto i = std::size_t(m_field);
        std::string& bytes = fieldAt(d.read.fields, m_field);
        if (!isMultiLine(f)) {
            recipe.setLoadedField(f, d.lines[i], std::move(bytes));
            d.lines[i] = QString();
            continue;
        }
        if (!m_fieldBegun) {
            recipe.beginLoadedField(f);
            m_fieldBegun = true;
        }
        const std::string_view text = d.memos[i];
        while (m_at < text.size()) {
            const std::size_t end = pieceEndAtLineBreak(text, m_at, kPieceBytes);
            recipe.appendLoadedText(f, text.substr(m_at, end - m_at));
            m_at = end;
            if (m_at < text.size() && turn.elapsed() >= kTurnMs)
                return;
        }
        recipe.endLoadedField(f, std::move(bytes));
        d.memos[i] = std::string();
        m_at = 0;
        m_fieldBegun = false;
        // Events get a turn after each memo, however quickly it went in.
        if (m_field + 1 < d.read.fieldsSet) {
            ++m_field;
            return;
        }
    }
    m_turns.stop();
    endBusy();
    releaseFreedHeap();
    m_whole();
}

void RecipeLoader::endBusy() {
    if (m_busy)
        QGuiApplication::restoreOverrideCursor();
    m_busy = false;
}

} // namespace larnowe
