#pragma once

namespace larnowe {

class FileSystem;
class MessageBoxes;
class TMainForm;

// larn.ini in the current directory: read once at start-up, written after
// every change.
void LoadPreferences(TMainForm& main);
// False only when writing failed after the file was created.
bool SavePreferences(TMainForm& main, bool showToolbar, bool showHints, bool showStatusLine);
// The same with the services named, for a caller that watches its own boxes.
bool SavePreferences(FileSystem& files, MessageBoxes& messages, bool showToolbar, bool showHints,
                     bool showStatusLine);

} // namespace larnowe
