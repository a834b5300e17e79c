#pragma once

#include "core/saverecord.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string_view>

class QTextDocument;

namespace larnowe {

// A memo's text as a save takes it (UTF-8, "\n" for each line break, as
// RecipeDocument::fieldText gives it), read from its document a range at a
// time: a save of a large memo holds a piece of its text, never a copy of all
// of it. The document must not change while its pieces are read.
class MemoPieces final : public TextPieces {
public:
    // About this many characters a piece; a surrogate pair is never cut.
    static constexpr int kPieceLength = 64 * 1024;

    explicit MemoPieces(const QTextDocument& memo, int pieceLength = kPieceLength);
    std::string_view next() override;
    void restart() override;
    std::size_t sizeBound() const override;

private:
    void readRange(int end);

    const QTextDocument& m_memo;
    int m_pieceLength;
    int m_at = 0; // characters given so far
    // Where m_at is in the document's fragments (see readRange), as of its
    // revision m_revision.
    quint32 m_fragment = 0;
    int m_inFragment = 0;
    int m_revision = 0;
    QString m_text;
    QByteArray m_piece;
};

} // namespace larnowe
