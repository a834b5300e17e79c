#pragma once

#include "core/check.h"

#include <array>
#include <string>
#include <string_view>

namespace larnowe {

// A recipe's fields in file order, the order used everywhere a recipe is
// written, read or printed.
enum class RecipeField { Date, RecipeName, Ingredients, Directions, RecipeFrom };

inline constexpr int kRecipeFieldCount = 5;

struct RecipeFieldInfo final {
    std::string_view name; // what the user and a screen reader call it
    bool multiLine;        // Enter starts a new line; CR LF between lines on disk
};

// The one list of fields: the document keeps one text of each, the window
// makes a row of each, the record holds them in this order.
inline constexpr std::array<RecipeFieldInfo, kRecipeFieldCount> kRecipeFieldTable{{
    {"Date", false},
    {"Recipe Name", false},
    {"Ingredients", true},
    {"Directions", true},
    {"Recipe From", false},
}};

inline constexpr std::array<RecipeField, kRecipeFieldCount> kRecipeFieldOrder{
    RecipeField::Date, RecipeField::RecipeName, RecipeField::Ingredients, RecipeField::Directions,
    RecipeField::RecipeFrom};

constexpr int fieldIndex(RecipeField f) {
    return int(f);
}

constexpr const RecipeFieldInfo& fieldInfo(RecipeField f) {
    return kRecipeFieldTable[std::size_t(f)];
}

constexpr bool isMultiLine(RecipeField f) {
    return fieldInfo(f).multiLine;
}

// The fields' bytes in file order: file bytes in whatever encoding the
// file uses, or UTF-8 text, as the user of each says.
struct RecipeFields final {
    std::string date;
    std::string name;
    std::string ingredients;
    std::string directions;
    std::string from;

    friend bool operator==(const RecipeFields&, const RecipeFields&) = default;
};

// Field by file-order index 0..4.
inline std::string& fieldAt(RecipeFields& f, int index) {
    LARNOWE_ASSERT(index >= 0 && index < kRecipeFieldCount);
    switch (index) {
    case 0:
        return f.date;
    case 1:
        return f.name;
    case 2:
        return f.ingredients;
    case 3:
        return f.directions;
    default:
        return f.from;
    }
}

// One member for each field of the table, in its order.
static_assert(sizeof(RecipeFields) == kRecipeFieldCount * sizeof(std::string));

inline const std::string& fieldAt(const RecipeFields& f, int index) {
    return fieldAt(const_cast<RecipeFields&>(f), index);
}

inline std::string& fieldAt(RecipeFields& f, RecipeField field) {
    return fieldAt(f, fieldIndex(field));
}

inline const std::string& fieldAt(const RecipeFields& f, RecipeField field) {
    return fieldAt(f, fieldIndex(field));
}

} // namespace larnowe
