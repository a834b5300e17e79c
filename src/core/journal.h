#pragma once

#include "core/journallog.h"
#include "core/ovkrecord.h"
#include "core/recordtext.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The recovery journal. While a recipe window has unsaved changes its fields
// are kept in an entry file of its own in the state folder's recovery/, so a
// crash, a kill or a power cut loses nothing; at the next start the entries
// whose owner is gone are offered back. An entry is a base, the recipe as it
// stood, and the edits made since, appended as they come (journallog.h).
// These are the rules for what an entry holds, what the files are called and
// whose they are; writing them is the platform layer's job (a base through a
// temporary file and a rename, edits appended, each synced), timing is
// JournalDebounce's (journaldebounce.h).

namespace larnowe {

// ---- Entry file -------------------------------------------------------------
//
// A text header, each line ending in '\n', then the base, then the edits
// made since it (journallog.h):
//
//   larnowe-journal 3
//   path <n>             then a line of exactly n bytes: the window's file
//   caption <n>          then a line of exactly n bytes: the window's caption
//   base <n> <l0> <l1> <l2> <l3> <l4> <hash>
//                        then exactly n bytes: the record; then edit records
//
// Numbers are plain decimal (no sign, no leading zero). The path is the
// file's name as the file system has it: any bytes but NUL, newlines and
// bytes that are not UTF-8 included, as its length says where it ends. The
// record is the recipe's file bytes as encodeRecipe writes them; hash is
// the XXH64 of every byte of the header before it and of the record, in 16
// lower-case hex digits, so that no part of what an entry says can change
// unseen; l0..l4 are the lengths of the
// fields' text as the record shows it, in UTF-16 code units, which every
// edit record is checked against. Nothing in an entry is taken on trust: the
// reader refuses a header or base that is not exactly what the writer
// writes, and cuts the edit records at the first one that is not.
//
// Version 2, which a released build wrote and which is still read, has the
// base line "base <n> <hash> <l0> ... <l4>", its hash the record's alone:
// nothing vouches for its path and caption.

struct JournalEntry final {
    std::string filePath; // absolute, the file system's bytes; empty for a recipe never saved
    std::string caption;  // UTF-8
    std::string record;   // the recipe's file bytes (encodeRecipe): the base
    JournalFieldLengths baseLengths{}; // the fields' lengths as the base shows them
    std::vector<JournalEdit> edits{};  // made since the base, in order
    // Whether the hash covers the path and caption too; not in version 2.
    bool headVouched = true;

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

inline constexpr std::size_t kJournalPathMaxBytes = 4096;
inline constexpr std::size_t kJournalCaptionMaxBytes = 1024;
// Every header the reader takes ends within this many bytes.
inline constexpr std::size_t kJournalHeaderMaxBytes = 8192;

// Why the reader refused an entry; None when it accepted it.
enum class JournalRefusal {
    None,
    Empty,             // no bytes at all (a file created but never written)
    NotAJournal,       // does not start with "larnowe-journal "
    UnknownVersion,    // a journal of a version this reader does not know
    MalformedLine,     // a header line missing, misspelt or not ended by '\n'
    BadNumber,         // a length that is not plain decimal or does not fit
    BeyondInput,       // a length that runs past the end of the input
    TrailingBytes,     // more bytes than the entry's size given to JournalEntryCheck
    HashMismatch,      // the record is not the one the header vouches for
    BadPath,           // not absolute, or holds a NUL
    PathTooLong,       // more than kJournalPathMaxBytes
    BadCaption,        // holds a NUL or a newline
    CaptionTooLong,    // more than kJournalCaptionMaxBytes
    RecordNotLoadable, // decodeRecipe would not load the record
};

// An entry's base as it goes to disk, the record not copied: the head, then
// the record's pieces (each field's bytes and its end), which view the
// fields given and live no longer than they do.
struct JournalBase final {
    std::string head;
    std::vector<std::string_view> record;
    std::uint64_t hash = 0; // the record's, which the first edit record chains to
};
// lengths: the fields' text lengths as the window shows them. A path the
// reader would refuse (relative, too long, or holding a NUL) is written as
// empty, so the recipe comes back as a new one rather than not at all; a
// caption has each NUL and newline replaced by a space and is cut to
// kJournalCaptionMaxBytes at a character boundary. The record is written as
// it is: one that does not load (a Date beyond the reader's bound) is
// refused when read, as it would be from a saved file.
JournalBase encodeJournalBase(std::string_view filePath, std::string_view caption,
                              const FieldViews& fields, const JournalFieldLengths& lengths);
// The same for a record in any pieces.
JournalBase encodeJournalBase(std::string_view filePath, std::string_view caption,
                              std::vector<std::string_view> record,
                              const JournalFieldLengths& lengths);
// The edit records written right after a base, chained to it; tail is set to
// where the entry then goes on.
std::string encodeBaseEdits(const JournalBase& base, const std::vector<JournalEdit>& edits,
                            JournalTail& tail);

// The entry, or nullopt with the reason in *why. Linear in the input, and
// allocates no more than a few times the input's size, whatever lengths the
// header claims. *tail tells where the entry goes on: after its last edit
// record taken, which is where the input ends unless records were cut.
std::optional<JournalEntry> decodeJournalEntry(std::string_view bytes,
                                               JournalRefusal* why = nullptr,
                                               JournalTail* tail = nullptr);
// The same, taking the bytes over: the record is what is left of them once
// the header and the edits are cut off, so a large entry is not held twice.
std::optional<JournalEntry> takeJournalEntry(std::string bytes, JournalRefusal* why = nullptr,
                                             JournalTail* tail = nullptr);

// Reaches decodeJournalEntry's verdict on an entry given piece by piece, in
// order, holding no more than a header and a few bytes of the record: an
// entry can be vouched for without being read into memory whole. Edit
// records never decide the verdict, so they need not be fed.
class JournalEntryCheck final {
public:
    // size: how many bytes the entry has, all of which are to be fed.
    explicit JournalEntryCheck(std::uint64_t size);

    // The next bytes. False once the verdict is reached, when more need not
    // be read.
    bool feed(std::string_view piece);
    // The verdict once every byte was fed, or feed said no more; fed more or
    // fewer than size, the entry is refused (BeyondInput or TrailingBytes).
    JournalRefusal verdict() const;

private:
    void takeRecord(std::string_view bytes);

    std::uint64_t m_size;
    std::uint64_t m_fed = 0;
    JournalRefusal m_refusal = JournalRefusal::None;
    std::string m_head; // the header's bytes until it is read
    bool m_inRecord = false;
    std::uint64_t m_recordSize = 0;
    std::uint64_t m_recordFed = 0;
    std::uint64_t m_claimedHash = 0;
    Xxh64 m_xxh;
    std::string m_recordStart; // as much as decides whether the record loads
};

// ---- Names and owners ---------------------------------------------------------
//
// Each running copy of the program has a session id, 1 to 40 characters of
// [0-9a-f-]. It holds the lock file "session-<id>.lock" while it runs; its
// entries are "<id>.<serial>.entry", the serial being the window's (decimal,
// no leading zero, below one million); a file being written is the entry's
// name plus ".tmp".

inline constexpr std::size_t kSessionIdMaxChars = 40;
inline constexpr int kEntrySerialLimit = 1000000;

bool isValidSessionId(std::string_view id);

// "session-<id>.lock"; empty for an invalid id, which names no file.
std::string sessionLockName(std::string_view id);
// The id of a lock file's name; nullopt for any other name.
std::optional<std::string> parseSessionLockName(std::string_view name);

// "<id>.<serial>.entry"; empty for an invalid id or a serial out of range.
std::string entryName(std::string_view id, int serial);
// The temporary file an entry is written through: entry name + ".tmp".
std::string entryTempName(std::string_view entryName);

struct JournalEntryId final {
    std::string sessionId;
    int serial = 0;

    // By session, then by serial as a number.
    friend auto operator<=>(const JournalEntryId&, const JournalEntryId&) = default;
};

// The owner and serial of an entry's file name; nullopt for anything else
// (temporary and lock files, paths, hidden names, ids or serials out of form).
std::optional<JournalEntryId> parseEntryName(std::string_view name);

// The sessions other than ownSessionId that a folder's file names speak of
// (by a lock, an entry or a temporary file), sorted. Each is either live or
// a run that has ended, which only trying its lock tells.
std::vector<std::string> sessionsNamed(const std::vector<std::string>& names,
                                       std::string_view ownSessionId);

// What runs that have ended left among a folder's file names: their entries,
// sorted by session and serial, and their temporary files (writes cut off).
// Names of this session, of a live one, or that are neither entries nor
// their temporary files are left out.
struct OrphanedFiles final {
    std::vector<JournalEntryId> entries;
    std::vector<std::string> tempFiles;

    friend bool operator==(const OrphanedFiles&, const OrphanedFiles&) = default;
};
OrphanedFiles orphanedFiles(const std::vector<std::string>& names,
                            const std::vector<std::string>& liveSessionIds,
                            std::string_view ownSessionId);

// ---- A journal that fails -------------------------------------------------------

// "Unsaved changes cannot be kept for recovery in <folder>: <reason>." with
// the reason as ioErrorText words it.
std::string journalFailureNotice(std::string_view folder, int err);

// When the user is told that the journal does not keep their changes: once
// for a run of failures, and again only after the journal worked in between.
// A failure not told yet is forgotten when the journal works again before,
// as nothing is at risk any more.
class JournalTrouble final {
public:
    // The outcome of writing an entry, or of opening the folder: 0 or errno.
    void onResult(int err);
    // The failure to tell of now; 0 when there is none.
    int due() const { return m_failing && !m_told ? m_error : 0; }
    void told() { m_told = true; }

private:
    bool m_failing = false;
    bool m_told = false;
    int m_error = 0;
};

// ---- Start-up question ----------------------------------------------------------

// "Larnowe was not closed properly. Do you wish to recover <n> unsaved
// recipe(s)?"
std::string recoveryQuestion(int count);

} // namespace larnowe
