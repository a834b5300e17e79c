#pragma once

namespace larnowe {

class MessageBoxes;
class FileDialogs;
class FileSystem;
class PrintService;
class Shell;

// Everything the program asks of the operating system, handed to the main
// window in one piece so tests can script each service. Not owning.
struct Platform final {
    MessageBoxes* messages = nullptr;
    FileDialogs* fileDialogs = nullptr;
    FileSystem* files = nullptr;
    PrintService* printing = nullptr;
    Shell* shell = nullptr;
};

} // namespace larnowe
