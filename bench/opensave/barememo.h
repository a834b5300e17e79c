#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QWidget>

namespace larnowe::bench {

// The floor's memo: a bare QPlainTextEdit placed, sized, wrapped and lettered
// as a recipe window's Ingredients, in a shown window of the same size.
inline QPlainTextEdit* showBareMemo(QWidget& content) {
    QFont font = content.font();
    font.setPixelSize(13);
    content.setFont(font);
    content.resize(457, 350);
    auto* memo = new QPlainTextEdit(&content);
    memo->setGeometry(0, 64, 449, 89);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    content.show();
    return memo;
}

} // namespace larnowe::bench
