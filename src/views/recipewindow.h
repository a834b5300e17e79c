#pragma once

#include "core/recipefields.h"

#include <QMdiSubWindow>
#include <array>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace larnowe {

class RecipeDocument;

// The view of one recipe: a child window of the main window's frame that
// lays out a row for each of the document's fields, shows their text and
// passes the user's edits on. The document is not the window's: it must
// outlive the window.
class RecipeWindow final : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit RecipeWindow(RecipeDocument& document, QWidget* parent = nullptr);
    ~RecipeWindow() override;

    // The recipe it shows.
    RecipeDocument* document() const { return m_document; }

    QWidget* fieldWidget(RecipeField f) const { return m_fields[std::size_t(f)]; }
    // The field's editor: a line edit for a single line, else null; a memo
    // for a multi-line field, else null.
    QLineEdit* lineEdit(RecipeField f) const;
    QPlainTextEdit* memo(RecipeField f) const;

    // The one notice of a close: runs on every close, before the window goes.
    // A handler that returns false refuses this close; the window stays an
    // ordinary open window, and a later close runs the handler again.
    void setCloseHandler(std::function<bool(RecipeDocument*)> handler) {
        m_closeHandler = std::move(handler);
    }
    // True from the moment its close went ahead until it is destroyed.
    bool isClosing() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* makeField(QWidget* parent, RecipeField f);
    void showReplaced(RecipeField f);
    void showLoading(bool loading);

    RecipeDocument* m_document;
    QScrollArea* m_scroll = nullptr;
    std::array<QWidget*, kRecipeFieldCount> m_fields{};
    std::function<bool(RecipeDocument*)> m_closeHandler;
    bool m_asking = false; // the close handler is running
};

} // namespace larnowe
