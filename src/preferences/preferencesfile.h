#pragma once

namespace larnowe {

class DisplayToggles;
struct DisplayPreferences;
class FileSystem;
class MessageBoxes;
class ToolTips;

// larn.ini in the current directory: read once at start-up, written after
// every change.
void loadPreferences(DisplayToggles& display, ToolTips& toolTips, FileSystem& files,
                     MessageBoxes& messages);
// False only when writing failed after the file was created.
bool savePreferences(FileSystem& files, MessageBoxes& messages, const DisplayPreferences& prefs);

} // namespace larnowe
