#pragma once

#include "core/recipefields.h"
#include "core/textcodec.h"
#include "core/typingrules.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTextDocument;

namespace larnowe {

// One open recipe: its fields' text, the bytes each was loaded from or
// last written as, which fields the user changed, the encoding, the file it
// belongs to and its caption. The commands, the printout and the recovery
// journal work on this; a recipe window only shows it and passes edits on.
//
// A multi-line field's text lives in a QTextDocument that its view edits
// directly, so a keystroke in a large memo costs no copy; a single-line
// field's text is short and kept here, its view telling each edit.
class RecipeDocument final : public QObject {
    Q_OBJECT
public:
    // A field's bytes on disk, shared by whatever writes or prints them
    // (also across threads), and never changed once taken.
    using FieldBytes = std::shared_ptr<const std::string>;

    // What a save or a printout takes of a field: its bytes while the text is
    // what they showed, else the text itself.
    struct Content final {
        FieldBytes unchanged;
        QString text; // when not unchanged, as fieldText gives it
        qsizetype length = 0;
    };

    // One change of a field's text, the program's too (isSettingText() then):
    // `removed` characters from `position` on gave way to `added`, counted in
    // the text as fieldText gives it. Only the changed part is looked at, so
    // a keystroke in a large memo costs no more than in a small one.
    struct Edit final {
        RecipeField field = RecipeField::Date;
        qsizetype position = 0;
        qsizetype removed = 0;
        QString added;
        // The bytes the text showed just before this edit, when that is known
        // without reading the text (the field's baseline while no change had
        // touched it; none for a field that was empty), with the length of
        // that text; else null.
        FieldBytes before;
        qsizetype beforeLength = 0;
    };

    // As many characters as a single-line field holds: what a line edit keeps
    // of a longer text.
    static constexpr qsizetype kLineMaxLength = 32767;

    explicit RecipeDocument(QObject* parent = nullptr);
    ~RecipeDocument() override;

    // ---- The file ----------------------------------------------------------
    // The file the recipe stands for, which Save writes to; empty when Save
    // asks for a name.
    const QString& filePath() const { return m_filePath; }
    void setFile(const QString& path) { m_filePath = path; }
    bool savesToFile() const { return !m_filePath.isEmpty(); }
    // The encoding the recipe was read in and is written back in.
    TextEncoding encoding() const { return m_encoding; }
    void setEncoding(TextEncoding enc) { m_encoding = enc; }

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Set while the save question found changes to ask about.
    bool changesFound() const { return m_changesFound; }
    void setChangesFound(bool on) { m_changesFound = on; }

    // True from the moment its window's close went ahead until it is gone.
    bool isClosing() const { return m_closing; }
    void setClosing() { m_closing = true; }

    // True while a large recipe goes in between events: its view takes no
    // edits until every field is whole.
    bool isLoading() const { return m_loading; }
    void setLoading(bool on);

    // ---- The text ----------------------------------------------------------
    // Field text as the user sees it; multi-line fields use "\n" between lines.
    QString fieldText(RecipeField f) const;
    // Such text as files and printouts hold it: UTF-8, CR LF between lines.
    static std::string recipeText(RecipeField f, const QString& text);
    // Sets the text as the program does: the modified mark is cleared and the
    // typing limits do not apply.
    void setFieldText(RecipeField f, const QString& text);
    // The text that bytes in enc show in field f: what loading sets.
    static QString textOfBytes(RecipeField f, std::string_view bytes, TextEncoding enc);
    // What fieldText gives once those bytes are in: a memo's line breaks, of
    // whatever kind, each a "\n".
    static QString shownText(RecipeField f, std::string_view bytes, TextEncoding enc);
    // The same in two steps, for a large memo that goes in piece by piece:
    // the text as UTF-8, and then each piece of that (cut by pieceEnd).
    static std::string utf8OfBytes(RecipeField f, std::string_view bytes, TextEncoding enc);
    static QString textOfUtf8(std::string_view utf8);

    // Loading a multi-line field a piece at a time, so that a large one does
    // not hold up the event loop: the field is emptied, each piece of its
    // UTF-8 (cut by pieceEnd) goes in as the program's text, and once all are
    // in, the bytes they came from become the field's baseline, as
    // setLoadedField leaves it.
    void beginLoadedField(RecipeField f);
    void appendLoadedText(RecipeField f, std::string_view utf8);
    void endLoadedField(RecipeField f, std::string bytes);

    // A multi-line field's text, for its view to edit; null for a single line.
    QTextDocument* textDocument(RecipeField f) const;
    // A single-line field's view reports its text after each edit. Text the
    // program sets comes back this way too, and is no change of the user's.
    void lineEdited(RecipeField f, const QString& text);

    // ---- Marks -------------------------------------------------------------
    // A field's mark stays set once the user changed it, even when undo
    // brings the text back.
    bool isFieldModified(RecipeField f) const { return m_marked[std::size_t(f)]; }
    bool isModified() const;
    void markModified(RecipeField f) { m_marked[std::size_t(f)] = true; }
    // A recovered recipe is unsaved work: closing it must ask the save question.
    void markAllModified();
    void clearModifiedMarks() { m_marked.fill(false); }
    bool isSettingText() const { return m_settingText; }

    // ---- Bytes -------------------------------------------------------------
    // While a field's text is unchanged its bytes are written back as they
    // are, so a recipe opened and saved without edits comes back byte for
    // byte even where the text normalises what it holds (a lone CR in a
    // memo, for one).
    void setLoadedField(RecipeField f, const QString& text, std::string bytes);
    void rememberWrittenBytes(RecipeField f, FieldBytes bytes, qsizetype shownLength);
    // Reads a field's text at most once, and not at all while no change has
    // touched it.
    Content fieldContent(RecipeField f) const;
    // The bytes a save writes of the field as they are, when its text still
    // shows them; else null. A memo's text is read piece by piece, never
    // copied whole.
    FieldBytes unchangedBytes(RecipeField f) const;

    // ---- Typing rules ------------------------------------------------------
    // Whether Windows-1252 holds the field's text as it stands. Kept up to
    // date edit by edit, so asking costs nothing however long the text is.
    bool holdsInCp1252(RecipeField f) const { return m_cp1252[std::size_t(f)].holds(); }
    // The encoding the recipe is written in with its text as it stands, or
    // with every field but one as it stands.
    TextEncoding writeEncoding() const;
    TextEncoding writeEncoding(RecipeField without) const;
    // What an edit of field f is judged against besides its own text: the
    // encoding, whether the other fields hold in Windows-1252, the Date.
    EditContext editContext(RecipeField f) const;
    bool editAccepted(RecipeField f, const QString& oldText, const QString& newText) const;
    bool insertAccepted(RecipeField f, const QString& inserted) const;

    // ---- Recovery ----------------------------------------------------------
    // A field as a recovery journal brings it back, set as loading sets one:
    // its text now, and the bytes of the base the recorded edits were made on
    // (the text they show is baseLength long), which stay its baseline. The
    // text is where undo starts. A long memo goes in a piece at a time, and
    // `between` runs whenever putting pieces in has taken a turn's worth of
    // time, to let the events that waited have theirs.
    void setRecoveredField(RecipeField f, const QString& text, FieldBytes baseBytes,
                           qsizetype baseLength, bool edited,
                           const std::function<void()>& between = {});

signals:
    // Any change of a field's text, as it happens.
    void fieldEdited(const larnowe::RecipeDocument::Edit& edit);
    // The program replaced a field's whole text: its view shows it from the start.
    void fieldReplaced(larnowe::RecipeField field);
    void captionChanged(const QString& caption);
    void loadingChanged(bool loading);

private:
    // After the last piece: undo back on, the field unmarked, its length taken.
    void finishLoadedText(RecipeField f);
    struct Baseline {
        FieldBytes bytes; // none until the field is loaded or saved
        qsizetype shownLength = 0;
        // No change has touched the text since the bytes were taken, so it is
        // still what they showed.
        bool clean = false;
    };

    void changed(RecipeField f);
    void memoChanged(RecipeField f, int position, int removed, int added);
    Edit editFrom(RecipeField f, qsizetype lengthBefore) const;
    void lineChanged(RecipeField f, QString text);
    void trackText(RecipeField f, const QString& text);
    qsizetype textLength(RecipeField f) const;
    bool showsBytes(RecipeField f, const QString& text) const;
    bool othersHoldInCp1252(RecipeField without) const;
    bool allHoldInCp1252() const;

    QString m_filePath;
    TextEncoding m_encoding = TextEncoding::Utf8;
    QString m_caption;
    bool m_changesFound = false;
    bool m_closing = false;
    bool m_loading = false;
    bool m_settingText = false;

    std::array<QTextDocument*, kRecipeFieldCount> m_memos{}; // multi-line fields
    std::array<qsizetype, kRecipeFieldCount> m_memoLength{}; // as of the last change told
    std::array<QString, kRecipeFieldCount> m_lines;          // single-line fields
    std::array<Baseline, kRecipeFieldCount> m_baseline;
    std::array<bool, kRecipeFieldCount> m_marked{};
    std::array<Cp1252Spots, kRecipeFieldCount> m_cp1252;
    std::string m_dateUtf8; // the Date's text, for judging edits of the other fields
};

} // namespace larnowe
