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

// A write in place is undone before the box is up; where it cannot be, the
// message says where the old content is.
bool writeAll(WritableFile& file, std::string_view bytes, MessageBoxes& messages) {
    // A failed write is reported by commit(), which then gives the file up.
    file.write(bytes.data(), bytes.size());
    const Status saved = file.commit();
    if (saved)
        return true;
    messages.generalError(
        QString::fromStdString(writeErrorText(saved.error(), file.keptCopy().toStdString())));
    return false;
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
        if (const auto out = files.openWrite(fileName()))
            writeAll(**out, kDefaultPreferencesContent, messages);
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
        const auto out = files.openWrite(fileName());
        if (!out) {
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
        return writeAll(**out, bytes, messages);
    }
}

} // namespace larnowe
