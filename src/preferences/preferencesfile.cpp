#include "preferences/preferencesfile.h"

#include "core/errortext.h"
#include "core/preferences.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/tooltips.h"
#include "preferences/displaytoggles.h"

namespace larnowe {

namespace {

// Relative, so every access resolves against the current directory of the moment.
QString fileName() {
    return QString::fromLatin1(kPreferencesFileName.data(), qsizetype(kPreferencesFileName.size()));
}

void showIoError(MessageBoxes& messages, int error) {
    messages.generalError(QString::fromStdString(ioErrorText(error)));
}

// The whole file, put in place only once all of it is written.
WriteOutcome writePreferencesFile(FileSystem& files, std::string_view bytes) {
    return writeFile(files, fileName(),
                     [&](ByteSink& file) { file.write(bytes.data(), bytes.size()); });
}

// A write in place is undone before the box is up; where it cannot be, the
// message says where the old content is.
void showWriteFailure(MessageBoxes& messages, const WriteOutcome& failed) {
    messages.generalError(failedWriteText(failed));
}

void applyFlag(DisplayToggles& display, ToolTips& toolTips, DisplayOption option, bool on) {
    display.setShown(option, on);
    if (option == DisplayOption::Hints && on)
        toolTips.setTiming(kHintTimingFromFile.delayMs, kHintTimingFromFile.displayMs);
}

} // namespace

void loadPreferences(DisplayToggles& display, ToolTips& toolTips, FileSystem& files,
                     MessageBoxes& messages) {
    const auto in = files.openRead(fileName());
    if (!in) {
        // First start (or an unreadable file): the window keeps its designed
        // state and the file gets it. Not being able to create it is no news.
        if (const WriteOutcome made = writePreferencesFile(files, kDefaultPreferencesContent);
            made.kind == WriteOutcome::Failed)
            showWriteFailure(messages, made);
        return;
    }
    // A file that was read is never rewritten here, whatever it held.
    if (const int readError = readPreferences(
            **in, [&](DisplayOption option, bool on) { applyFlag(display, toolTips, option, on); }))
        showIoError(messages, readError);
}

bool savePreferences(FileSystem& files, MessageBoxes& messages, const DisplayPreferences& prefs) {
    const std::string bytes = formatPreferences(prefs);
    for (;;) {
        const WriteOutcome written = writePreferencesFile(files, bytes);
        if (written.kind == WriteOutcome::Refused) {
            const auto answer =
                messages.ask(MessageBoxes::Kind::Error,
                             QString::fromLatin1(kPreferencesWriteFailedMessage.data(),
                                                 qsizetype(kPreferencesWriteFailedMessage.size())),
                             MessageBoxes::Abort | MessageBoxes::Retry);
            if (answer == MessageBoxes::Retry)
                continue;
            return true; // given up; the old file stays as it was
        }
        // Nothing replaces the old file unless the whole new content is in
        // place, so a failure here never leaves a shortened file behind.
        if (!written)
            showWriteFailure(messages, written);
        return bool(written);
    }
}

} // namespace larnowe
