#include "documents/memopieces.h"

#include <QTextDocument>
#include <QtGui/private/qtextdocument_p.h>
#include <algorithm>
#include <cstring>

namespace larnowe {

MemoPieces::MemoPieces(const QTextDocument& memo, int pieceLength)
    : m_memo(memo), m_pieceLength(std::max(pieceLength, 2)) {
    m_text.reserve(m_pieceLength + 1);
    restart();
}

std::size_t MemoPieces::sizeBound() const {
    // Three bytes at most for each UTF-16 unit, and a line break ("\n", the
    // CR LF a save makes of it) takes one unit.
    return std::size_t(m_memo.characterCount() - 1) * 3;
}

// The document's own fragments, straight from its buffer, through Qt's
// private API: the public calls (QTextCursor::selectedText, QTextBlock::text)
// look each fragment up from the root, which makes a save's read eight times
// as slow. That API holds only for the Qt release the program is built
// against, hence the package's exact dependency on it.

void MemoPieces::restart() {
    m_at = 0;
    m_revision = m_memo.revision();
    m_fragment = QTextDocumentPrivate::get(&m_memo)->begin().n;
    m_inFragment = 0;
}

void MemoPieces::readRange(int end) {
    // m_fragment indexes the fragment map, which any edit may rebuild.
    Q_ASSERT(m_memo.revision() == m_revision);
    const QTextDocumentPrivate* doc = QTextDocumentPrivate::get(&m_memo);
    const QString buffer = doc->buffer(); // shared, not copied
    QTextDocumentPrivate::FragmentIterator it(&doc->fragmentMap(), int(m_fragment));
    while (m_at < end && !it.atEnd()) {
        const QTextFragmentData* f = *it;
        const int length = std::min(int(f->size_array[0]) - m_inFragment, end - m_at);
        m_text.append(QStringView(buffer).mid(f->stringPosition + m_inFragment, length));
        m_at += length;
        m_inFragment += length;
        if (m_inFragment == int(f->size_array[0])) {
            ++it;
            m_inFragment = 0;
        }
    }
    m_fragment = it.n;
}

std::string_view MemoPieces::next() {
    const int end = m_memo.characterCount() - 1; // less the separator after the last block
    if (m_at >= end)
        return {};
    m_text.resize(0); // its room stays
    int to = std::min(end, m_at + m_pieceLength);
    if (to < end && m_memo.characterAt(to - 1).isHighSurrogate())
        ++to; // the pair goes whole
    readRange(to);
    m_piece = m_text.toUtf8();
    // Blocks and Shift+Enter breaks are both line ends, U+2029 and U+2028:
    // E2 80 A9 and E2 80 A8 in UTF-8, found faster there than in UTF-16.
    char* const begin = m_piece.data();
    char* const stop = begin + m_piece.size();
    char* out = begin;
    for (char* p = begin; p != stop;) {
        auto* e2 = static_cast<char*>(std::memchr(p, '\xE2', std::size_t(stop - p)));
        if (e2 == nullptr)
            e2 = stop;
        if (out != p)
            std::memmove(out, p, std::size_t(e2 - p));
        out += e2 - p;
        p = e2;
        if (p == stop)
            break;
        if (stop - p >= 3 && p[1] == '\x80' && (p[2] == '\xA8' || p[2] == '\xA9')) {
            *out++ = '\n';
            p += 3;
        } else {
            *out++ = *p++;
        }
    }
    return {begin, std::size_t(out - begin)};
}

} // namespace larnowe
