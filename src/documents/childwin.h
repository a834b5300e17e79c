#pragma once

namespace larnowe {
enum class TextEncoding; // core/textcodec.h
}

#include <QMdiSubWindow>
#include <QString>
#include <array>
#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QLabel;

namespace larnowe {

// One open recipe: a child window of the main window's frame holding the
// five recipe fields.
class TMDIChild final : public QMdiSubWindow {
    Q_OBJECT
public:
    // File order; used everywhere a recipe is written, read or printed.
    enum Field { Date, RecipeName, Ingredients, Directions, RecipeFrom, FieldCount };

    explicit TMDIChild(QWidget* parent = nullptr);
    ~TMDIChild() override;

    QLineEdit* Edit1 = nullptr; // Date
    QLineEdit* Edit2 = nullptr; // Recipe Name
    QPlainTextEdit* Memo1 = nullptr; // Ingredients
    QPlainTextEdit* Memo2 = nullptr; // Directions
    QLineEdit* Edit3 = nullptr; // Recipe From

    int HasFile = 0;
    int chngd = 0;

    // Where Save writes while HasFile is 1; set by Open and Save As.
    QString filePath;
    // The encoding the recipe was read in and is written back in.
    TextEncoding encoding{}; // UTF-8 until a file says otherwise

    // Field text as the user sees it; multi-line fields use "\n" between lines.
    QString fieldText(Field f) const;
    // Sets the text as the program does: the modified mark is cleared.
    void setFieldText(Field f, const QString& text);
    bool isFieldModified(Field f) const;
    void clearModifiedMarks();
    QWidget* fieldWidget(Field f) const;

    // Runs once on every close, before the window goes; the close cannot be refused.
    void setCloseHandler(std::function<void(TMDIChild*)> handler) { m_closeHandler = std::move(handler); }

    QScrollArea* scrollArea() const { return m_scroll; }
    // True from the start of its close until it is destroyed.
    bool isClosing() const { return m_closed; }

signals:
    void closing(TMDIChild* child);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* makeLineEdit(QWidget* parent, const char* name, int limit);
    QPlainTextEdit* makeMemo(QWidget* parent, const char* name);

    QScrollArea* m_scroll = nullptr;
    std::function<void(TMDIChild*)> m_closeHandler;
    bool m_closed = false;
};

} // namespace larnowe
