#pragma once

namespace larnowe {

class DisplayToggles;
class FileSystem;
class MessageBoxes;
class ToolTips;

// larn.ini in the current directory: read once at start-up, written after
// every change.
void LoadPreferences(DisplayToggles& display, ToolTips& toolTips, FileSystem& files,
                     MessageBoxes& messages);
// False only when writing failed after the file was created.
bool SavePreferences(FileSystem& files, MessageBoxes& messages, bool showToolbar, bool showHints,
                     bool showStatusLine);

} // namespace larnowe
