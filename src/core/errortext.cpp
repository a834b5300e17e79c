/*
 * Builds the English messages for failed reads and writes and for saves cut off midway. The errno
 * text is the base: the save message wraps it, closing it with a full stop before adding a second
 * sentence. Nothing is kept between calls.
 */
#include "core/errortext.h"

#include <cerrno>

namespace larnowe {

std::string ioErrorText(int e) {
    switch (e) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
        return "File access denied";
    default:
        // The number is kept so that a failure without its own wording can still be told apart.
        return "I/O error " + std::to_string(e);
    }
}

std::string withFullStop(const std::string& text) {
    // Compared as unsigned, so the last byte of a non-ASCII character also sorts after the full
    // stop. "File not found" gains one; text ending in ".", ")" or "!" stays as it is, and so does
    // empty text.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        return text + '.';
    return text;
}

std::string writeErrorText(int e, const std::string& keptCopy) {
    if (keptCopy.empty())
        return ioErrorText(e);
    return withFullStop(ioErrorText(e)) +
           "  The file may be damaged; a copy of it as it was before this save is kept in " +
           keptCopy + ".";
}

std::string interruptedSavesText(const std::vector<std::string>& undone,
                                 const std::vector<std::pair<std::string, std::string>>& kept) {
    // One paragraph for the undone saves together, then one per file that could not be restored.
    // Both lists empty give an empty string.
    std::vector<std::string> parts;
    if (undone.size() == 1) {
        parts.push_back("An interrupted save was undone: " + undone.front() +
                        " is as it was before that save.");
    } else if (!undone.empty()) {
        std::string part =
            "Interrupted saves were undone; these files are as they were before them:";
        for (const std::string& file : undone)
            part.append(1, '\n').append(file);
        parts.push_back(std::move(part));
    }
    for (const auto& [file, copy] : kept) {
        std::string part = "An interrupted save of ";
        part.append(file)
            .append(" could not be undone: the file may be damaged; a copy of it as it was "
                    "before that save is kept in ")
            .append(copy)
            .append(".");
        parts.push_back(std::move(part));
    }
    std::string out;
    // The separator goes before a paragraph only when something precedes it, so the message
    // neither starts nor ends with blank lines.
    for (const std::string& part : parts)
        out.append(out.empty() ? "" : "\n\n").append(part);
    return out;
}

} // namespace larnowe
