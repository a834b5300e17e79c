#pragma once

#include "core/recipefields.h"
#include "core/textcodec.h"
#include "core/typingrules.h"

#include <QMdiSubWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

    QLineEdit* Edit1 = nullptr;      // Date
    QLineEdit* Edit2 = nullptr;      // Recipe Name
    QPlainTextEdit* Memo1 = nullptr; // Ingredients
    QPlainTextEdit* Memo2 = nullptr; // Directions
    QLineEdit* Edit3 = nullptr;      // Recipe From

    int HasFile = 0;
    int chngd = 0;

    // Where Save writes while HasFile is 1; set by Open and Save As.
    QString filePath;
    // The encoding the recipe was read in and is written back in.
    TextEncoding encoding = TextEncoding::Utf8;

    static RecipeField recipeField(Field f) { return RecipeField(f); }
    static bool isMultiLine(Field f) { return larnowe::isMultiLine(recipeField(f)); }

    // Field text as the user sees it; multi-line fields use "\n" between lines.
    QString fieldText(Field f) const;
    // Such text as files and printouts hold it: UTF-8, CR LF between lines.
    static std::string recipeText(Field f, const QString& text);
    // Sets the text as the program does: the modified mark is cleared and the
    // typing limits do not apply.
    void setFieldText(Field f, const QString& text);
    bool isFieldModified(Field f) const;
    void clearModifiedMarks();
    QWidget* fieldWidget(Field f) const;

    // A field's bytes on disk, shared by whatever writes or prints them
    // (also across threads), and never changed once taken.
    using FieldBytes = std::shared_ptr<const std::string>;

    // A field's bytes on disk and the length of the text they showed. While
    // the text is unchanged the bytes are written back as they are, so a
    // recipe opened and saved without edits comes back byte for byte even
    // where the widgets normalise what they hold (a lone CR in a memo, for
    // one).
    void setLoadedField(Field f, const QString& text, std::string bytes);
    void rememberWrittenBytes(Field f, FieldBytes bytes, qsizetype shownLength);
    // The bytes behind the field while its text is still what they showed.
    FieldBytes unchangedBytes(Field f) const;
    // What a save or a printout takes of a field: its bytes while the text is
    // what they showed, else the text itself. Reads a field's text from its
    // widget at most once, and not at all while no change has touched it.
    struct Content final {
        FieldBytes unchanged;
        QString text; // when not unchanged, as fieldText gives it
        qsizetype length = 0;
    };
    Content fieldContent(Field f) const;
    // The text that bytes in enc show in field f: what loading sets, and the
    // widget then holds of it.
    static QString textOfBytes(Field f, std::string_view bytes, TextEncoding enc);

    // Whether Windows-1252 holds the field's text as it stands. Kept up to
    // date edit by edit, so asking costs nothing however long the text is.
    bool holdsInCp1252(Field f) const { return m_cp1252[f].holds(); }
    // The encoding the recipe is written in with its text as it stands,
    // leaving out one field (FieldCount leaves out none).
    TextEncoding writeEncoding(Field without = FieldCount) const;
    // What an edit of field f is judged against besides its own text: the
    // encoding, whether the other fields hold in Windows-1252, the Date.
    EditContext editContext(Field f) const;
    bool editAccepted(Field f, const QString& oldText, const QString& newText) const;
    bool insertAccepted(Field f, const QString& inserted) const;
    bool isSettingText() const { return m_settingText; }

    // The one notice of a close: runs on every close, before the window goes.
    // A handler that returns false refuses this close; the window stays an
    // ordinary open window, and a later close runs the handler again.
    void setCloseHandler(std::function<bool(TMDIChild*)> handler) {
        m_closeHandler = std::move(handler);
    }

    QScrollArea* scrollArea() const { return m_scroll; }
    // True from the moment its close went ahead until it is destroyed.
    bool isClosing() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Baseline {
        FieldBytes bytes; // none until the field is loaded or saved
        qsizetype shownLength = 0;
        // No change has touched the text since the bytes were taken, so it is
        // still what they showed.
        bool clean = false;
    };

    QLineEdit* makeLineEdit(QWidget* parent, const char* name, Field field);
    QPlainTextEdit* makeMemo(QWidget* parent, const char* name, Field field);
    void trackText(Field f);
    qsizetype textLength(Field f) const;
    bool showsBytes(Field f, const QString& text) const;
    bool othersHoldInCp1252(Field without) const;

    QScrollArea* m_scroll = nullptr;
    std::function<bool(TMDIChild*)> m_closeHandler;
    std::array<Baseline, FieldCount> m_baseline;
    bool m_closed = false;
    bool m_asking = false; // the close handler is running
    bool m_settingText = false;
    std::array<bool, FieldCount> m_marked{};
    std::array<Cp1252Spots, FieldCount> m_cp1252;
    std::string m_dateUtf8; // the Date's text, for judging edits of the other fields
};

} // namespace larnowe
