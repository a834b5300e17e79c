#include "documents/recipefile.h"

#include "core/errortext.h"
#include "core/ovkrecord.h"
#include "core/saverecord.h"
#include "core/textcodec.h"
#include "documents/memopieces.h"
#include "platform/files.h"
#include "platform/messages.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTextDocument>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <optional>

namespace larnowe {

namespace {

RecipeField field(int index) {
    return RecipeField(index);
}

// Filling the document is the slow part of opening a large recipe.
void setFields(RecipeDocument& recipe, RecipeFields& raw, int count);
void setFieldsBusy(RecipeDocument& recipe, RecipeFields& raw, int count) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    setFields(recipe, raw, count);
    releaseFreedHeap();
    QGuiApplication::restoreOverrideCursor();
}

// Each field's bytes move into the document, its text into its editor.
void setFields(RecipeDocument& recipe, RecipeFields& raw, int count) {
    recipe.setEncoding(chooseEncoding(raw));
    for (int i = 0; i < count; ++i) {
        std::string& bytes = fieldAt(raw, i);
        const QString text = RecipeDocument::textOfBytes(field(i), bytes, recipe.encoding());
        recipe.setLoadedField(field(i), text, std::move(bytes));
    }
}

} // namespace

RecipeSnapshot snapshotRecipe(const RecipeDocument& recipe) {
    RecipeSnapshot s;
    for (const RecipeField f : kRecipeFieldOrder)
        s.fields[std::size_t(f)] = recipe.fieldContent(f);
    s.encoding = recipe.encoding();
    s.writeEncoding = recipe.writeEncoding();
    return s;
}

void releaseFreedHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

SnapshotRecord encodeSnapshot(RecipeSnapshot snapshot) {
    SaveInput input;
    input.encoding = snapshot.encoding;
    input.writeEncoding = snapshot.writeEncoding;
    SnapshotRecord out;
    std::array<QByteArray, kRecipeFieldCount> utf8;
    std::array<std::optional<StringPieces>, kRecipeFieldCount> pieces;
    for (std::size_t i = 0; i < input.fields.size(); ++i) {
        RecipeDocument::Content& c = snapshot.fields[i];
        out.shownLength[i] = c.length;
        if (c.unchanged) {
            input.fields[i].unchanged = std::move(c.unchanged);
            continue;
        }
        // The text goes as soon as its UTF-8 is there: a large memo's is the
        // largest thing a save holds.
        utf8[i] = c.text.toUtf8();
        c.text = QString();
        pieces[i].emplace(std::string_view(utf8[i].constData(), std::size_t(utf8[i].size())));
        input.fields[i].text = &*pieces[i];
    }
    static_cast<SavedRecord&>(out) = encodeSave(input);
    return out;
}

WriteOutcome writeRecipe(FileSystem& files, RecipeDocument& recipe, const QString& path) {
    // Each changed field is read as it is written, a memo a piece at a time
    // from its document: the save holds no copy of a large text but the bytes
    // the document keeps of it.
    SaveInput input;
    input.encoding = recipe.encoding();
    input.writeEncoding = recipe.writeEncoding();
    std::array<std::unique_ptr<TextPieces>, kRecipeFieldCount> texts;
    std::array<QByteArray, kRecipeFieldCount> lines;
    std::array<qsizetype, kRecipeFieldCount> shownLength{};
    for (const RecipeField f : kRecipeFieldOrder) {
        const auto i = std::size_t(fieldIndex(f));
        SaveField& saved = input.fields[i];
        if (const QTextDocument* memo = recipe.textDocument(f)) {
            shownLength[i] = memo->characterCount() - 1;
            saved.unchanged = recipe.unchangedBytes(f);
            if (!saved.unchanged)
                texts[i] = std::make_unique<MemoPieces>(*memo);
        } else {
            RecipeDocument::Content c = recipe.fieldContent(f);
            shownLength[i] = c.length;
            saved.unchanged = std::move(c.unchanged);
            lines[i] = c.text.toUtf8();
            if (!saved.unchanged)
                texts[i] = std::make_unique<StringPieces>(
                    std::string_view(lines[i].constData(), std::size_t(lines[i].size())));
        }
        saved.text = texts[i].get();
    }
    const TextEncoding encoding = saveEncoding(input);
    // The editors refuse edits that lead here; an undo can still get past it.
    // A file whose Date the reader rejects would lose the whole recipe.
    if (encodeSaveField(input, encoding, RecipeField::Date)->size() > kDateMaxBytes)
        return {WriteOutcome::Refused, EINVAL, {}};

    SavedRecord out;
    WriteOutcome written =
        writeFile(files, path, [&](ByteSink& file) { writeSave(input, encoding, file, out); });
    if (!written)
        return written;

    // The bytes written are the fields' new baseline, as they are.
    recipe.setEncoding(out.encoding);
    for (int i = 0; i < kRecipeFieldCount; ++i)
        recipe.rememberWrittenBytes(field(i), std::move(out.fields[std::size_t(i)]),
                                    shownLength[std::size_t(i)]);
    return written;
}

LoadOutcome loadOutcome(const LoadResult& read) {
    switch (read.outcome) {
    case LoadResult::Rejected:
        return {LoadOutcome::Rejected};
    case LoadResult::ReadError:
        return {LoadOutcome::Stopped, read.errorCode};
    case LoadResult::Loaded:
        break;
    }
    return {read.cutShort ? LoadOutcome::LoadedInPart : LoadOutcome::Loaded};
}

LoadOutcome loadRecipe(RecipeDocument& recipe, std::unique_ptr<ReadableFile> file) {
    LoadResult result = decodeRecipe(*file);
    file.reset();
    // A rejected file sets no field; a read that failed part-way, those before the failure.
    if (result.outcome != LoadResult::Rejected)
        setFieldsBusy(recipe, result.fields, result.fieldsSet);
    return loadOutcome(result);
}

void reportInterruptedSaves(MessageBoxes& messages, const InterruptedSaves& saves) {
    if (saves.isEmpty())
        return;
    std::vector<std::string> undone;
    for (const QString& file : saves.undone)
        undone.push_back(file.toStdString());
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& [file, copy] : saves.kept)
        kept.emplace_back(file.toStdString(), copy.toStdString());
    messages.error(QString::fromStdString(interruptedSavesText(undone, kept)));
}

} // namespace larnowe
