#pragma once

#include "core/ovkrecord.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace larnowe {

class ReadableFile;
class RecipeDocument;
struct LoadOutcome;

// Opens a large recipe without holding up the event loop. The file is read
// and decoded on a thread of its own; the text then goes into the recipe a
// piece between events, so the frame keeps repainting and answering while a
// memo of many megabytes goes in. The busy cursor is up until then.
// Destroying the loader, or the recipe, cancels whatever is still under way.
class RecipeLoader final : public QObject {
    Q_OBJECT
public:
    RecipeLoader(std::unique_ptr<ReadableFile> file, RecipeDocument& recipe,
                 QObject* parent = nullptr);
    ~RecipeLoader() override;

    // Starts reading. `decoded` runs on this thread once the file has been
    // read and closed.
    void start(std::function<void()> decoded);

    // What reading found, once `decoded` has run.
    LoadOutcome outcome() const;

    // Sets the fields read in the recipe, the memos a piece between events;
    // `whole` runs once every one is set, or once the recipe is gone.
    void fill(std::function<void()> whole);
    // Null once the recipe is gone.
    RecipeDocument* recipe() const { return m_recipe; }

private:
    struct Decoded;

    void decodeFile(std::unique_ptr<ReadableFile> file);
    void fillSome();
    void endBusy();

    std::unique_ptr<ReadableFile> m_file; // until the reading thread takes it
    std::unique_ptr<Decoded> m_decoded;
    std::atomic<bool> m_cancelled{false};
    std::thread m_worker;
    std::function<void()> m_whole;
    QPointer<RecipeDocument> m_recipe;
    QTimer m_turns;
    int m_field = 0;           // the field being set
    std::size_t m_at = 0;      // bytes of its text set so far
    bool m_fieldBegun = false; // a memo's loading has begun
    bool m_busy = false;       // the busy cursor is up
};

} // namespace larnowe
