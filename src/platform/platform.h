#pragma once

namespace larnowe {

class MessageBoxes;
class FileDialogs;
class FileSystem;
class JournalFolder;
class PrintService;
class LinkOpener;
class UserActivity;

// Everything the program asks of the operating system, handed to the main
// window in one piece so tests can script each service. Not owning.
struct Platform final {
    MessageBoxes* messages = nullptr;
    FileDialogs* fileDialogs = nullptr;
    FileSystem* files = nullptr;
    PrintService* printing = nullptr;
    LinkOpener* links = nullptr;
    // Where unsaved changes are kept against a crash; none keeps no journal.
    JournalFolder* journal = nullptr;
    // Whether the user is in the middle of something, for what may wait.
    UserActivity* activity = nullptr;
};

} // namespace larnowe
