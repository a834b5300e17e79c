#include "recipefields.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace larnowe::test {

QByteArray record(const QList<QByteArray>& five) {
    QByteArray out;
    for (const QByteArray& f : five)
        out += f + QByteArray(2, '\0');
    return out;
}

Fields fieldsOf(const TMDIChild* c) {
    Fields out;
    for (int i = 0; i < TMDIChild::FieldCount; ++i)
        out << c->fieldText(Field(i));
    return out;
}

bool anyModified(const TMDIChild* c) {
    for (int i = 0; i < TMDIChild::FieldCount; ++i)
        if (c->isFieldModified(Field(i)))
            return true;
    return false;
}

void edit(TMDIChild* c, Field f, const QString& text) {
    c->setFieldText(f, text);
    if (auto* e = qobject_cast<QLineEdit*>(c->fieldWidget(f)))
        e->setModified(true);
    else
        qobject_cast<QPlainTextEdit*>(c->fieldWidget(f))->document()->setModified(true);
}

void fill(TMDIChild* c, const Fields& five) {
    for (int i = 0; i < TMDIChild::FieldCount; ++i)
        edit(c, Field(i), five[i]);
}

void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace larnowe::test
