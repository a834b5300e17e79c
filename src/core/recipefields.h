#pragma once

#include <string>

namespace larnowe {

// The five fields of a recipe in file order, the order used everywhere a
// recipe is written, read or printed. Bytes: file bytes in whatever encoding
// the file uses, or UTF-8 text, as the user of each says.
struct RecipeFields final {
    std::string date;        // Edit1
    std::string name;        // Edit2
    std::string ingredients; // Memo1
    std::string directions;  // Memo2
    std::string from;        // Edit3

    friend bool operator==(const RecipeFields&, const RecipeFields&) = default;
};

inline constexpr int kRecipeFieldCount = 5;

// A field by its place in file order.
enum class RecipeField { Date, RecipeName, Ingredients, Directions, RecipeFrom };

constexpr bool isMultiLine(RecipeField f) {
    return f == RecipeField::Ingredients || f == RecipeField::Directions;
}

// Field by file-order index 0..4.
inline std::string& fieldAt(RecipeFields& f, int index) {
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

inline const std::string& fieldAt(const RecipeFields& f, int index) {
    return fieldAt(const_cast<RecipeFields&>(f), index);
}

} // namespace larnowe
