#pragma once

namespace larnowe {

// Pixels of a bundled glyph, premultiplied ARGB32, generated at build time.
struct EmbeddedIcon {
    const char* name; // "document-new-16": file name without .png
    int width;
    int height;
    const unsigned char* pixels;
};

extern const EmbeddedIcon kEmbeddedIcons[];
extern const int kEmbeddedIconCount;

} // namespace larnowe
