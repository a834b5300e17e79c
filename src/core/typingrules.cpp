/*
 * Judges edits to recipe fields and trims insertions that go too far. editAccepted applies the
 * length limits of the field and then the encoding rule; fitEdit isolates the insertion with
 * splitEdit and asks editAccepted about heads of it until the longest acceptable one is found.
 * Cp1252Spots separately keeps the positions of characters Windows-1252 lacks, so that after
 * assign an edit costs a scan of the added text only.
 */
#include "core/typingrules.h"

#include <algorithm>

namespace larnowe {

namespace {

// Appends to `out` the positions of the characters of `text` Windows-1252
// cannot hold, counting from `base`; returns the UTF-16 units of `text`.
std::size_t collectSpots(std::string_view text, std::size_t base, std::vector<std::size_t>& out) {
    // Two counters run side by side: i in bytes, unit in UTF-16 units. In "a😀b" from base 0 the
    // spot is 1, "b" is at unit 3 and the result is 4.
    std::size_t unit = base;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run = asciiRunLength(text, i);
        i += run;
        unit += run;
        if (i == text.size())
            break;
        const Utf8Char c = decodeUtf8(text, i);
        if (c.length == 0 || !inCp1252(c.codePoint))
            out.push_back(unit);
        // An ill-formed byte has code point 0 and so counts one unit, matching the single byte
        // skipped below.
        unit += c.codePoint > 0xFFFF ? 2 : 1;
        i += c.length > 0 ? static_cast<std::size_t>(c.length) : 1;
    }
    return unit - base;
}

} // namespace

bool dateFits(std::string_view utf8Date, TextEncoding enc) {
    return countCodePoints(utf8Date) <= kDateMaxChars &&
           encodedSize(utf8Date, enc) <= kDateMaxBytes;
}

bool dateEditAccepted(std::string_view oldUtf8Date, std::string_view newUtf8Date,
                      TextEncoding enc) {
    // One encoding for both sizes, or they would not compare: ten "é" are 10 bytes in Windows-1252
    // but 20 in UTF-8.
    const TextEncoding written = writeEncoding(enc, holdsInCp1252(newUtf8Date));
    return lengthEditAccepted(countCodePoints(newUtf8Date), countCodePoints(oldUtf8Date),
                              kDateMaxChars) &&
           lengthEditAccepted(encodedSize(newUtf8Date, written), encodedSize(oldUtf8Date, written),
                              kDateMaxBytes);
}

bool editAccepted(RecipeField field, std::string_view oldText, std::string_view newText,
                  const EditContext& context) {
    // Returns before the check on context.date below, which would judge the Date as it was before
    // this edit.
    if (field == RecipeField::Date)
        return dateEditAccepted(oldText, newText,
                                writeEncoding(context.encoding, context.othersHoldInCp1252));
    if (field == RecipeField::RecipeName &&
        !lengthEditAccepted(countCodePoints(newText), countCodePoints(oldText), kNameMaxChars))
        return false;
    // The edit that first needs UTF-8 rewrites the whole recipe in it, the
    // Date included.
    if (context.encoding == TextEncoding::Windows1252 && !holdsInCp1252(newText) &&
        holdsInCp1252(oldText))
        return utf8KeepsDateLoadable(context.date);
    // Also reached when oldText already did not fit Windows-1252: the recipe is due for UTF-8
    // anyway, so this edit forces nothing new.
    return true;
}

bool insertAccepted(std::string_view inserted, const EditContext& context) {
    if (context.encoding != TextEncoding::Windows1252 || holdsInCp1252(inserted))
        return true;
    return utf8KeepsDateLoadable(context.date);
}

EditSplit splitEdit(std::string_view oldText, std::string_view newText) {
    const std::size_t common = std::min(oldText.size(), newText.size());
    const auto startsInside = [](std::string_view text, std::size_t at) {
        return at < text.size() && isUtf8Continuation(text[at]);
    };
    EditSplit s;
    while (s.prefix < common && oldText[s.prefix] == newText[s.prefix])
        ++s.prefix;
    // "é" (C3 A9) changed to "è" (C3 A8) shares C3; the prefix goes back from 1 to 0 to keep the
    // character whole.
    while (s.prefix > 0 && (startsInside(oldText, s.prefix) || startsInside(newText, s.prefix)))
        --s.prefix;
    // The tail may not reach into the prefix. For "aa" to "aaa" the prefix is 2 and the suffix
    // stays 0; an overlap would make the insertion's length in fitEdit wrap around.
    while (s.suffix < common - s.prefix &&
           oldText[oldText.size() - 1 - s.suffix] == newText[newText.size() - 1 - s.suffix])
        ++s.suffix;
    // The shared tail is the same bytes in both, so one of them tells.
    while (s.suffix > 0 && startsInside(oldText, oldText.size() - s.suffix))
        --s.suffix;
    return s;
}

std::optional<FittedEdit> fitEdit(RecipeField field, std::string_view oldText,
                                  std::string_view newText, const EditContext& context) {
    const EditSplit split = splitEdit(oldText, newText);
    const std::string_view prefix = newText.substr(0, split.prefix);
    const std::string_view inserted =
        newText.substr(split.prefix, newText.size() - split.prefix - split.suffix);
    const std::string_view suffix = newText.substr(newText.size() - split.suffix);
    // The new text with only the first bytes of the insertion; the count must end on a character
    // boundary.
    const auto withHead = [&](std::size_t bytes) {
        std::string text;
        text.reserve(prefix.size() + bytes + suffix.size());
        text.append(prefix).append(inserted.substr(0, bytes)).append(suffix);
        return FittedEdit{std::move(text), prefix.size() + bytes};
    };
    // Tried whole first: the search below relies on the full insertion being known not to fit.
    if (editAccepted(field, oldText, newText, context))
        return withHead(inserted.size());

    std::vector<std::size_t> ends; // ends[k - 1]: bytes of the first k characters
    for (std::size_t i = 0; i < inserted.size(); i += utf8CharLength(inserted, i))
        ends.push_back(i + utf8CharLength(inserted, i));
    // Longer heads only add characters and bytes, so the heads that fit are
    // those up to some length: halve the range between the longest known to
    // fit (none counts) and the shortest known not to (all of it).
    std::size_t lo = 0;
    std::size_t hi = ends.size();
    // With 10 characters of which 3 fit, mid is 5, 2, 3, 4 and lo ends at 3.
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (editAccepted(field, oldText, withHead(ends[mid - 1]).text, context))
            lo = mid;
        else
            hi = mid;
    }
    // Also the result for a refused edit that inserts nothing, as ends is then empty.
    if (lo == 0)
        return std::nullopt;
    return withHead(ends[lo - 1]);
}

void Cp1252Spots::assign(std::string_view utf8) {
    m_spots.clear();
    collectSpots(utf8, 0, m_spots);
}

void Cp1252Spots::replace(std::size_t position, std::size_t removed, std::string_view added) {
    std::vector<std::size_t> fresh;
    const std::size_t addedUnits = collectSpots(added, position, fresh);
    const auto first = std::lower_bound(m_spots.begin(), m_spots.end(), position);
    // Spots in [first, last) lay in the removed text.
    const auto last = std::lower_bound(first, m_spots.end(), position + removed);
    // Shifted before the erase, which invalidates these iterators. Each spot here is at least
    // position + removed, so the subtraction cannot wrap. With spots 2 and 7, replacing 2 units at
    // 3 by "ab☺" moves 7 to 8 and adds 5.
    for (auto it = last; it != m_spots.end(); ++it)
        *it = *it - removed + addedUnits;
    const auto at = m_spots.erase(first, last);
    // The new spots lie between those kept before and the shifted ones, so the order stays
    // ascending, as lower_bound needs.
    m_spots.insert(at, fresh.begin(), fresh.end());
}

} // namespace larnowe
