/*
 * Writes and reads back the chained edit records that follow a journal entry's base. The writer
 * numbers each record from the caller's tail, seeds its hash with the previous one and moves the
 * tail on; the reader walks the same chain and stops at the first record that fails a check. Both
 * leave the tail ready for the next append, so records must be written in order through one tail.
 */
#include "core/journallog.h"

#include "core/utf8.h"

#include <optional>

namespace larnowe {

namespace {

constexpr std::string_view kKeyword = "edit ";
// "edit ", five numbers each followed by a space, the hash and the newline.
constexpr std::size_t kLongestLine =
    kKeyword.size() + 5 * (kPlainDecimalMaxChars + 1) + kHashTextDigits + 1;

// The chain value is the seed, so a record verifies only directly after the one it was written
// behind.
std::uint64_t recordHash(std::string_view numbers, std::string_view text, std::uint64_t chain) {
    Xxh64 h(chain);
    h.update(numbers);
    h.update(text);
    return h.digest();
}

// A record's first line, split into its numbers.
struct RecordLine final {
    std::string_view numbers; // "<seq> <field> <position> <removed> <n>", as hashed
    std::uint64_t seq = 0;
    std::uint64_t field = 0;
    std::uint64_t position = 0;
    std::uint64_t removed = 0;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::size_t length = 0; // of the line, its newline included
};

bool readLine(std::string_view log, RecordLine& line) {
    // The search stops at the longest line a writer can produce, so a log without newlines is not
    // scanned to its end.
    const std::size_t end = log.substr(0, kLongestLine).find('\n');
    if (end == std::string_view::npos || !log.starts_with(kKeyword))
        return false;
    std::string_view rest = log.substr(kKeyword.size(), end - kKeyword.size());
    const std::size_t lastSpace = rest.rfind(' ');
    if (lastSpace == std::string_view::npos)
        return false;
    const std::optional<std::uint64_t> hash = parseHashText(rest.substr(lastSpace + 1));
    if (!hash)
        return false;
    line.hash = *hash;
    // Kept as a view of the bytes read, because the hash covers the numbers as written.
    line.numbers = rest.substr(0, lastSpace);
    std::string_view numbers = line.numbers;
    std::uint64_t* const into[] = {&line.seq, &line.field, &line.position, &line.removed,
                                   &line.size};
    for (std::size_t i = 0; i < std::size(into); ++i) {
        const std::size_t space = numbers.find(' ');
        const bool last = i + 1 == std::size(into);
        // Exactly one space between the numbers, none after the last.
        if ((space == std::string_view::npos) != last)
            return false;
        const std::optional<std::uint64_t> number = parsePlainDecimal(numbers.substr(0, space));
        if (!number)
            return false;
        *into[i] = *number;
        numbers.remove_prefix(last ? numbers.size() : space + 1);
    }
    line.length = end + 1;
    return true;
}

} // namespace

void appendJournalEdit(std::string& out, const JournalEdit& edit, JournalTail& tail) {
    const std::size_t start = out.size();
    out.append(kKeyword);
    const std::size_t numbersAt = out.size();
    out += std::to_string(tail.nextSeq);
    out += ' ';
    out += std::to_string(std::uint64_t(edit.field));
    out += ' ';
    out += std::to_string(edit.position);
    out += ' ';
    out += std::to_string(edit.removed);
    out += ' ';
    out += std::to_string(edit.added.size());
    // Hashed before anything more is appended: the view into out ends at the last number and would
    // dangle if out reallocated.
    const std::uint64_t hash =
        recordHash(std::string_view(out).substr(numbersAt), edit.added, tail.hash);
    out += ' ';
    out += hashText(hash);
    out += '\n';
    out.append(edit.added);
    out += '\n';
    // Edit 1 on field 2 at 0, removing 0 and adding "ab", is a 32-byte line, 2 bytes of text and a
    // newline: size grows by 35.
    tail.size += out.size() - start;
    ++tail.nextSeq;
    tail.hash = hash;
}

std::vector<JournalEdit> readJournalLog(std::string_view log, JournalFieldLengths& lengths,
                                        JournalTail& tail) {
    std::vector<JournalEdit> edits;
    for (;;) {
        RecordLine line;
        if (!readLine(log, line) || line.seq != tail.nextSeq || line.field >= lengths.size())
            break;
        const std::string_view rest = log.substr(line.length);
        // The text and the newline after it.
        if (line.size >= rest.size() || rest[line.size] != '\n')
            break;
        const std::string_view text = rest.substr(0, line.size);
        if (recordHash(line.numbers, text, tail.hash) != line.hash)
            break;
        std::uint64_t& length = lengths[line.field];
        // Position is checked first, so the subtraction cannot wrap below zero.
        if (line.position > length || line.removed > length - line.position || !isStrictUtf8(text))
            break;
        // Changed only after every check passed, so a cut record leaves lengths and tail
        // untouched. Length 10, removing 3 and adding "ab", gives 9.
        length = length - line.removed + utf16Length(text);
        edits.push_back({int(line.field), line.position, line.removed, std::string(text)});
        const std::size_t taken = line.length + line.size + 1;
        tail.size += taken;
        ++tail.nextSeq;
        tail.hash = line.hash;
        log.remove_prefix(taken);
    }
    return edits;
}

} // namespace larnowe
