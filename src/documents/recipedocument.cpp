#include "documents/recipedocument.h"

#include "core/lineends.h"
#include "documents/memopieces.h"
#include "platform/qtutf8.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstring>

namespace larnowe {

namespace {

std::size_t at(RecipeField f) {
    return std::size_t(f);
}

// What an edit of a memo put in from `position` on, with line ends as "\n".
QString addedText(QTextDocument* document, int position, int added) {
    const int last = document->characterCount() - 1;
    QTextCursor cursor(document);
    cursor.setPosition(std::min(position, last));
    cursor.setPosition(std::min(position + added, last), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

// Whether a memo's document shows this UTF-8 text as it is: it takes a CR,
// a U+2029 and the frame marks U+FDD0 and U+FDD1 as line breaks of its own,
// and fieldText gives U+2028 as a line end.
bool showsAsItIs(std::string_view utf8) {
    if (std::memchr(utf8.data(), '\r', utf8.size()))
        return false;
    for (const std::string_view mark : {"\u2028", "\u2029", "\uFDD0", "\uFDD1"})
        if (utf8.find(mark) != std::string_view::npos)
            return false;
    return true;
}

} // namespace

RecipeDocument::RecipeDocument(QObject* parent) : QObject(parent) {
    for (const RecipeField f : kRecipeFieldOrder) {
        if (!isMultiLine(f))
            continue;
        auto* memo = new QTextDocument(this);
        m_memos[at(f)] = memo;
        // A memo may be megabytes long: only what an edit put in is looked at.
        connect(memo, &QTextDocument::contentsChange, this,
                [this, f](int position, int removed, int added) {
                    memoChanged(f, position, removed, added);
                });
        connect(memo, &QTextDocument::contentsChanged, this, [this, f] { changed(f); });
    }
}

RecipeDocument::~RecipeDocument() = default;

void RecipeDocument::setLoading(bool on) {
    if (on == m_loading)
        return;
    m_loading = on;
    emit loadingChanged(on);
}

void RecipeDocument::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(m_caption);
}

QTextDocument* RecipeDocument::textDocument(RecipeField f) const {
    return m_memos[at(f)];
}

bool RecipeDocument::isModified() const {
    return std::find(m_marked.begin(), m_marked.end(), true) != m_marked.end();
}

void RecipeDocument::markAllModified() {
    m_marked.fill(true);
}

QString RecipeDocument::fieldText(RecipeField f) const {
    if (const QTextDocument* memo = m_memos[at(f)]) {
        // The raw text keeps no-break spaces, which toPlainText() turns into
        // spaces; blocks and Shift+Enter breaks are both line ends.
        QString text = memo->toRawText();
        for (QChar& c : text)
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                c = u'\n';
        return text;
    }
    return m_lines[at(f)];
}

void RecipeDocument::setFieldText(RecipeField f, const QString& text) {
    m_marked[at(f)] = false;
    m_settingText = true;
    if (QTextDocument* memo = m_memos[at(f)]) {
        Edit edit = editFrom(f, m_memoLength[at(f)]);
        // Replaces the text and drops its undo history, as a plain-text
        // view's own setPlainText does.
        memo->setPlainText(text);
        edit.added = fieldText(f);
        m_memoLength[at(f)] = edit.added.size();
        trackText(f, edit.added);
        if (edit.removed > 0 || !edit.added.isEmpty())
            emit fieldEdited(edit);
        m_settingText = false;
        emit fieldReplaced(f);
        return;
    }
    // A line edit's setText: nothing happens unless the text differs, and the
    // edit keeps at most kLineMaxLength characters.
    lineChanged(f, text.left(kLineMaxLength));
    emit fieldReplaced(f);
    m_settingText = false;
}

void RecipeDocument::lineEdited(RecipeField f, const QString& text) {
    if (m_memos[at(f)])
        return;
    lineChanged(f, text);
}

// A line is short: looked at whole on every change.
void RecipeDocument::lineChanged(RecipeField f, QString text) {
    const QString& old = m_lines[at(f)];
    if (text == old && m_settingText)
        return;
    Edit edit = editFrom(f, old.size());
    // What changed lies between what the two texts start and end with alike.
    const qsizetype shorter = std::min(old.size(), text.size());
    qsizetype head = 0;
    while (head < shorter && old[head] == text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    edit.position = head;
    edit.removed = old.size() - head - tail;
    edit.added = text.mid(head, text.size() - head - tail);
    m_lines[at(f)] = std::move(text);
    trackText(f, m_lines[at(f)]);
    changed(f);
    if (edit.removed > 0 || !edit.added.isEmpty())
        emit fieldEdited(edit);
}

void RecipeDocument::memoChanged(RecipeField f, int position, int removed, int added) {
    if (m_settingText)
        return; // setFieldText looks at the whole text once
    QTextDocument* memo = m_memos[at(f)];
    const qsizetype before = m_memoLength[at(f)];
    const qsizetype after = memo->characterCount() - 1;
    Edit edit = editFrom(f, before);
    // Some changes (clearing, setting the whole text) count the separator
    // after the last block, which is no text of the field.
    edit.position = std::min<qsizetype>(position, before);
    edit.removed = std::min<qsizetype>(removed, before - edit.position);
    const qsizetype length = std::min<qsizetype>(added, after - edit.position);
    if (length >= 0 && before - edit.removed + length == after) {
        edit.added = addedText(memo, int(edit.position), int(length));
    } else {
        // Not a change that tells where it happened: the whole text then.
        edit.position = 0;
        edit.removed = before;
        edit.added = fieldText(f);
    }
    m_memoLength[at(f)] = after;
    // The text no longer shows the baseline, even before contentsChanged says
    // so: a later part of the same change must not take it for unchanged.
    m_baseline[at(f)].clean = false;
    m_cp1252[at(f)].replace(std::size_t(edit.position), std::size_t(edit.removed),
                            toUtf8(edit.added));
    if (edit.removed > 0 || !edit.added.isEmpty())
        emit fieldEdited(edit);
}

RecipeDocument::Edit RecipeDocument::editFrom(RecipeField f, qsizetype lengthBefore) const {
    static const FieldBytes kEmpty = std::make_shared<const std::string>();
    Edit edit;
    edit.field = f;
    const Baseline& b = m_baseline[at(f)];
    if (b.bytes && b.clean) {
        edit.before = b.bytes;
        edit.beforeLength = b.shownLength;
    } else if (lengthBefore == 0) {
        edit.before = kEmpty;
    }
    edit.removed = lengthBefore; // what a change of the whole text removes
    return edit;
}

// Any change, the program's too, leaves the text no longer known to be what
// the field's bytes showed.
void RecipeDocument::changed(RecipeField f) {
    m_baseline[at(f)].clean = false;
    if (!m_settingText)
        m_marked[at(f)] = true;
}

void RecipeDocument::setLoadedField(RecipeField f, const QString& text, std::string bytes) {
    setFieldText(f, text);
    rememberWrittenBytes(f, std::make_shared<const std::string>(std::move(bytes)), textLength(f));
}

void RecipeDocument::rememberWrittenBytes(RecipeField f, FieldBytes bytes, qsizetype shownLength) {
    m_baseline[at(f)] = Baseline{std::move(bytes), shownLength, true};
}

QString RecipeDocument::textOfBytes(RecipeField f, std::string_view bytes, TextEncoding enc) {
    QString text = textOfUtf8(utf8OfBytes(f, bytes, enc));
    return isMultiLine(f) ? text : std::move(text).left(kLineMaxLength);
}

std::string RecipeDocument::utf8OfBytes(RecipeField f, std::string_view bytes, TextEncoding enc) {
    if (enc == TextEncoding::Utf8)
        return widgetLineEnds(f, bytes);
    return widgetLineEnds(f, decodeForDisplay(bytes, enc));
}

QString RecipeDocument::textOfUtf8(std::string_view utf8) {
    // A leading U+FEFF is text like any other here, not a marker to drop.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

void RecipeDocument::beginLoadedField(RecipeField f) {
    setFieldText(f, QString());
    // What the pieces put in is no edit to undo, as setPlainText leaves none.
    m_memos[at(f)]->setUndoRedoEnabled(false);
}

void RecipeDocument::appendLoadedText(RecipeField f, std::string_view utf8) {
    QTextDocument* memo = m_memos[at(f)];
    const int end = memo->characterCount() - 1;
    m_settingText = true;
    QTextCursor cursor(memo);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(textOfUtf8(utf8));
    m_settingText = false;
    // Tracked as the document shows it. Reading the piece back costs a tenth
    // of the whole load, so that is done only where the document made line
    // breaks of its own.
    if (showsAsItIs(utf8)) {
        m_cp1252[at(f)].replace(std::size_t(end), 0, utf8);
        return;
    }
    const int added = memo->characterCount() - 1 - end;
    m_cp1252[at(f)].replace(std::size_t(end), 0, toUtf8(addedText(memo, end, added)));
}

void RecipeDocument::finishLoadedText(RecipeField f) {
    m_memos[at(f)]->setUndoRedoEnabled(true);
    m_marked[at(f)] = false;
    m_memoLength[at(f)] = textLength(f);
}

void RecipeDocument::endLoadedField(RecipeField f, std::string bytes) {
    finishLoadedText(f);
    rememberWrittenBytes(f, std::make_shared<const std::string>(std::move(bytes)), textLength(f));
    emit fieldReplaced(f);
}

qsizetype RecipeDocument::textLength(RecipeField f) const {
    if (const QTextDocument* memo = m_memos[at(f)])
        return memo->characterCount() - 1; // less the separator after the last block
    return m_lines[at(f)].size();
}

namespace {

// Hands on each character a memo shows of its loaded text, as fieldText gives
// it: the memo's document makes one paragraph break of each CR LF, CR, LF,
// U+2029 and frame mark, and fieldText a "\n" of each break and of U+2028.
// Stops, false, at the first that take() refuses.
template <typename Take> bool eachShownChar(const QString& loaded, Take take) {
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        QChar c = loaded[i];
        if (c == u'\r' && i + 1 < loaded.size() && loaded[i + 1] == u'\n')
            c = loaded[++i];
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
            c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = u'\n';
        if (!take(c))
            return false;
    }
    return true;
}

} // namespace

QString RecipeDocument::shownText(RecipeField f, std::string_view bytes, TextEncoding enc) {
    QString loaded = textOfBytes(f, bytes, enc);
    if (!isMultiLine(f))
        return loaded;
    QString text;
    text.reserve(loaded.size());
    eachShownChar(loaded, [&](QChar c) {
        text += c;
        return true;
    });
    return text;
}

// Whether the text is what the field showed of its baseline bytes, compared
// as it is made, so a large memo's is never built whole; a single line keeps
// kLineMaxLength characters.
bool RecipeDocument::showsBytes(RecipeField f, const QString& text) const {
    const QString loaded = textOfBytes(f, *m_baseline[at(f)].bytes, m_encoding);
    if (!isMultiLine(f))
        return text == loaded;
    qsizetype pos = 0;
    return eachShownChar(loaded, [&](QChar c) { return pos < text.size() && text[pos++] == c; }) &&
           pos == text.size();
}

RecipeDocument::Content RecipeDocument::fieldContent(RecipeField f) const {
    const Baseline& b = m_baseline[at(f)];
    if (b.bytes && b.clean)
        return {b.bytes, QString(), b.shownLength};
    Content c;
    c.text = fieldText(f);
    c.length = c.text.size();
    if (b.bytes && c.length == b.shownLength && showsBytes(f, c.text)) {
        c.unchanged = b.bytes;
        c.text.clear();
    }
    return c;
}

RecipeDocument::FieldBytes RecipeDocument::unchangedBytes(RecipeField f) const {
    const QTextDocument* memo = m_memos[at(f)];
    if (memo == nullptr)
        return fieldContent(f).unchanged;
    const Baseline& b = m_baseline[at(f)];
    if (!b.bytes || (!b.clean && textLength(f) != b.shownLength))
        return nullptr;
    MemoPieces text(*memo);
    return b.clean || memoShowsBytes(text, *b.bytes, m_encoding) ? b.bytes : nullptr;
}

std::string RecipeDocument::recipeText(RecipeField f, const QString& text) {
    return recipeLineEnds(f, toUtf8(text));
}

void RecipeDocument::trackText(RecipeField f, const QString& text) {
    std::string utf8 = toUtf8(text);
    m_cp1252[at(f)].assign(utf8);
    if (f == RecipeField::Date)
        m_dateUtf8 = std::move(utf8);
}

bool RecipeDocument::othersHoldInCp1252(RecipeField without) const {
    for (const RecipeField f : kRecipeFieldOrder)
        if (f != without && !holdsInCp1252(f))
            return false;
    return true;
}

bool RecipeDocument::allHoldInCp1252() const {
    return std::all_of(kRecipeFieldOrder.begin(), kRecipeFieldOrder.end(),
                       [this](RecipeField f) { return holdsInCp1252(f); });
}

TextEncoding RecipeDocument::writeEncoding() const {
    return larnowe::writeEncoding(m_encoding, allHoldInCp1252());
}

TextEncoding RecipeDocument::writeEncoding(RecipeField without) const {
    return larnowe::writeEncoding(m_encoding, othersHoldInCp1252(without));
}

EditContext RecipeDocument::editContext(RecipeField f) const {
    return {m_encoding, othersHoldInCp1252(f), m_dateUtf8};
}

bool RecipeDocument::editAccepted(RecipeField f, const QString& oldText,
                                  const QString& newText) const {
    return larnowe::editAccepted(f, toUtf8(oldText), toUtf8(newText), editContext(f));
}

bool RecipeDocument::insertAccepted(RecipeField f, const QString& inserted) const {
    return larnowe::insertAccepted(toUtf8(inserted), editContext(f));
}

// ---- Recovery ----------------------------------------------------------------

namespace {

// A piece of a recovered memo takes a few milliseconds to go in; pieces go
// in for this long before the events that waited get their turn.
constexpr qsizetype kRecoveredPieceUnits = qsizetype(32) * 1024;
constexpr qint64 kRecoveredTurnMs = 20;

} // namespace

void RecipeDocument::setRecoveredField(RecipeField f, const QString& text, FieldBytes baseBytes,
                                       qsizetype baseLength, bool edited,
                                       const std::function<void()>& between) {
    Q_ASSERT(baseBytes);
    QTextDocument* memo = m_memos[at(f)];
    if (!memo || !between || text.size() <= kRecoveredPieceUnits) {
        setFieldText(f, text);
    } else {
        beginLoadedField(f);
        QElapsedTimer turn;
        turn.start();
        QTextCursor cursor(memo);
        for (qsizetype from = 0; from < text.size();) {
            qsizetype n = std::min(kRecoveredPieceUnits, text.size() - from);
            if (from + n < text.size() && text[from + n - 1].isHighSurrogate())
                ++n; // a character whole
            const QString piece = text.mid(from, n);
            m_settingText = true;
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(piece);
            m_settingText = false;
            // Tracked piece by piece too, so no step looks at the whole text.
            m_cp1252[at(f)].replace(std::size_t(from), 0, toUtf8(piece));
            from += n;
            if (from < text.size() && turn.elapsed() >= kRecoveredTurnMs) {
                between();
                turn.restart();
            }
        }
        finishLoadedText(f);
        emit fieldReplaced(f);
    }
    // Unedited, the text is what the bytes show, as after loading them.
    m_baseline[at(f)] =
        Baseline{std::move(baseBytes), edited ? baseLength : textLength(f), !edited};
}

} // namespace larnowe
