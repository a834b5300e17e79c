#pragma once

#include <cstdint>
#include <string>

namespace larnowe {

// A colour is either an RGB value (0x00BBGGRR, red in the lowest byte) or a
// reference to a system colour that is resolved only when drawing. The two
// kinds never compare equal, even when they would look the same on screen.
class ColorValue final {
public:
    enum class Kind : std::uint8_t { Rgb, System };
    enum class SystemColor : std::uint8_t { WindowText };

    constexpr ColorValue() = default;
    // From 0x00BBGGRR: bgr(0xFF0000) is blue.
    static constexpr ColorValue bgr(std::uint32_t value) {
        return ColorValue(Kind::Rgb, value & 0xFFFFFFu);
    }
    static constexpr ColorValue system(SystemColor c) {
        return ColorValue(Kind::System, static_cast<std::uint32_t>(c));
    }

    constexpr Kind kind() const { return m_kind; }
    constexpr bool isSystem() const { return m_kind == Kind::System; }
    // RGB value (0x00BBGGRR) for Kind::Rgb; the SystemColor index for Kind::System.
    constexpr std::uint32_t value() const { return m_value; }
    constexpr std::uint8_t red() const { return m_value & 0xFF; }
    constexpr std::uint8_t green() const { return (m_value >> 8) & 0xFF; }
    constexpr std::uint8_t blue() const { return (m_value >> 16) & 0xFF; }

    friend constexpr bool operator==(const ColorValue&, const ColorValue&) = default;

private:
    constexpr ColorValue(Kind k, std::uint32_t v) : m_kind(k), m_value(v) {}
    Kind m_kind = Kind::Rgb;
    std::uint32_t m_value = 0;
};

// Set of bold, italic, underline.
struct FontStyle final {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend constexpr bool operator==(const FontStyle&, const FontStyle&) = default;
};

// Process-wide print settings; set to these defaults at start-up, changed only
// by the options dialog, read by printing. Never stored.
struct PrintSettings final {
    std::string fontName = "Courier New";
    ColorValue colour = ColorValue::bgr(0);
    int size = 12;
    FontStyle titleStyle;
    friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

} // namespace larnowe
