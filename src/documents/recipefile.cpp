#include "documents/recipefile.h"

#include "core/errortext.h"
#include "core/lineends.h"
#include "core/ovkrecord.h"
#include "core/textcodec.h"
#include "documents/childwin.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/platform.h"

#include <QApplication>
#include <QStringDecoder>

namespace larnowe {

namespace {

const QString kSaveFailed = QStringLiteral("An error occurred while saving");
const QString kCannotRead =
    QStringLiteral("File could not be read from!  Please make sure file exists.");
const QString kInvalidFormat =
    QStringLiteral("File cannot be opened!  Invalid format (it may not be an OVK record)");

TMDIChild::Field field(int index) {
    return TMDIChild::Field(index);
}

QString toQString(const std::string& utf8) {
    // A leading U+FEFF is text like any other here, not a marker to drop.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// Filling the widgets is the slow part of opening a large recipe.
void setFields(TMDIChild& window, const RecipeFields& raw, int count);
void setFieldsBusy(TMDIChild& window, const RecipeFields& raw, int count) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setFields(window, raw, count);
    QApplication::restoreOverrideCursor();
}

void setFields(TMDIChild& window, const RecipeFields& raw, int count) {
    const DisplayRecipe shown = decodeRecipeForDisplay(raw);
    window.encoding = shown.encoding;
    for (int i = 0; i < count; ++i)
        window.setLoadedField(field(i),
                              toQString(widgetLineEnds(RecipeField(i), fieldAt(shown.text, i))),
                              fieldAt(raw, i));
}

// The bytes the text stands for in a recipe: UTF-8 with CR LF in the memos.
std::string toRecipeText(const QString& text, TMDIChild::Field f) {
    const QByteArray b = text.toUtf8();
    return recipeLineEnds(RecipeField(f), std::string_view(b.constData(), std::size_t(b.size())));
}

void showIoError(const Platform& platform, int error) {
    platform.messages->generalError(QString::fromStdString(ioErrorText(error)));
}

// A write in place that failed and could not be undone leaves the file
// damaged: the user learns where its old content is.
void showWriteError(const Platform& platform, int error, const QString& keptCopy) {
    if (keptCopy.isEmpty()) {
        showIoError(platform, error);
        return;
    }
    platform.messages->generalError(
        QString::fromStdString(withFullStop(ioErrorText(error))) +
        QStringLiteral("  The file may be damaged; a copy of it as it was before this save is "
                       "kept in %1.")
            .arg(keptCopy));
}

} // namespace

void snapshotField(const TMDIChild& window, int index, RecipeSnapshot& into) {
    const auto i = std::size_t(index);
    into.text[i] = window.fieldText(field(index));
    if (const std::string* original = window.unchangedBytes(field(index)))
        into.unchanged[i] = *original;
    else
        into.unchanged[i].reset();
    into.encoding = window.encoding;
}

RecipeSnapshot snapshotRecipe(const TMDIChild& window) {
    RecipeSnapshot s;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        snapshotField(window, i, s);
    return s;
}

EncodedRecipe encodeRecipeSnapshot(const RecipeSnapshot& snapshot) {
    RecipeFields display;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        fieldAt(display, i) = toRecipeText(snapshot.text[std::size_t(i)], field(i));
    EncodedRecipe out = encodeRecipeFromDisplay(display, snapshot.encoding);
    // Unchanged fields keep the bytes they were read from, unless the recipe
    // as a whole moves to UTF-8.
    if (!out.switchedToUtf8) {
        for (int i = 0; i < kRecipeFieldCount; ++i)
            if (const std::optional<std::string>& original = snapshot.unchanged[std::size_t(i)])
                fieldAt(out.bytes, i) = *original;
    }
    return out;
}

bool WriteRecipe(const Platform& platform, TMDIChild* target, const QString& path) {
    if (!target)
        return false;

    EncodedRecipe out = encodeRecipeSnapshot(snapshotRecipe(*target));
    // The window refuses edits that lead here; an undo can still get past it.
    // A file whose Date the reader rejects would lose the whole recipe.
    if (out.bytes.date.size() > kDateMaxBytes) {
        platform.messages->error(kSaveFailed);
        return false;
    }

    int error = 0;
    std::unique_ptr<WritableFile> file = platform.files->openWrite(path, error);
    if (!file) {
        platform.messages->error(kSaveFailed);
        return false;
    }
    if (!writeRecipe(out.bytes, *file) || !file->commit()) {
        error = file->lastError();
        file->cancel(); // the old file stays, or is put back
        const QString copy = file->keptCopy();
        file.reset();
        showWriteError(platform, error, copy);
        return false;
    }
    file.reset();

    target->encoding = out.encoding;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        target->rememberWrittenBytes(field(i), std::move(fieldAt(out.bytes, i)));
    return true;
}

LoadOutcome LoadRecipe(const Platform& platform, TMDIChild* window, const QString& path) {
    if (!window)
        return LoadOutcome::NotRead;
    std::unique_ptr<ReadableFile> file;
    for (;;) {
        int error = 0;
        file = platform.files->openRead(path, error);
        if (file)
            break;
        if (platform.messages->ask(MessageBoxes::Kind::Error, kCannotRead,
                                   MessageBoxes::Abort | MessageBoxes::Retry) !=
            MessageBoxes::Retry)
            return LoadOutcome::NotRead;
    }

    const LoadResult result = decodeRecipe(*file);
    file.reset();

    switch (result.outcome) {
    case LoadResult::Rejected:
        platform.messages->error(kInvalidFormat);
        // No field is marked modified, so this close asks nothing.
        window->close();
        return LoadOutcome::Stopped;
    case LoadResult::ReadError:
        setFieldsBusy(*window, result.fields, result.fieldsSet);
        showIoError(platform, result.errorCode);
        return LoadOutcome::Stopped;
    case LoadResult::Loaded:
        break;
    }
    setFieldsBusy(*window, result.fields, kRecipeFieldCount);
    return result.cutShort ? LoadOutcome::LoadedInPart : LoadOutcome::Loaded;
}

bool LoadRecipeBytes(TMDIChild* window, std::string_view record) {
    if (!window)
        return false;
    const LoadResult result = decodeRecipe(record);
    if (result.outcome != LoadResult::Loaded)
        return false;
    setFieldsBusy(*window, result.fields, kRecipeFieldCount);
    return true;
}

} // namespace larnowe
