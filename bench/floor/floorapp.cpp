// The floor for opening a recipe: what any Qt program pays to show one. A bare
// main window with the recipe window's five widgets (three QLineEdit, two
// QPlainTextEdit set up as the recipe window's memos); Ctrl+O reads the file
// named on the command line in one go, cuts it at the fields' NUL pairs,
// decodes each field from UTF-8, turns the memos' CR LF into "\n" and sets
// the texts, with the busy cursor up meanwhile, as the program has it (so
// the two are timed to the same end). Nothing of the file is kept afterwards.
//
//   bench_floorapp RECIPE_FILE
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <algorithm>
#include <array>

namespace {

QPlainTextEdit* memo(QWidget* parent, int y, int h) {
    auto* m = new QPlainTextEdit(parent);
    m->setGeometry(0, y, 449, h);
    m->setTabChangesFocus(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return m;
}

// CR LF to "\n" in one pass, in place (QString::replace moves the rest of
// the text for every 1024 matches).
QString withLineFeeds(QString text) {
    QChar* out = text.data();
    const QChar* in = out;
    const QChar* const end = in + text.size();
    for (; in != end; ++in)
        if (!(*in == u'\r' && in + 1 != end && in[1] == u'\n'))
            *out++ = *in;
    text.truncate(out - text.constData());
    return text;
}

QLineEdit* line(QWidget* parent, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 24);
    return e;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor recipe window"));
    auto* content = new QWidget;
    QFont font = content->font();
    font.setPixelSize(13);
    content->setFont(font);
    QLineEdit* date = line(content, 48, 8, 113);
    QLineEdit* name = line(content, 264, 8, 185);
    QPlainTextEdit* ingredients = memo(content, 64, 89);
    QPlainTextEdit* directions = memo(content, 184, 129);
    QLineEdit* from = line(content, 104, 320, 345);
    window.setCentralWidget(content);

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QObject::connect(open, &QAction::triggered, [&] {
        std::array<QString, 5> fields;
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                QApplication::restoreOverrideCursor();
                return;
            }
            const QByteArray bytes = f.readAll();
            qsizetype at = 0;
            for (QString& field : fields) {
                qsizetype end = bytes.indexOf('\0', at);
                if (end < 0)
                    end = bytes.size();
                field = QString::fromUtf8(bytes.constData() + at, end - at);
                at = std::min(end + 2, bytes.size());
            }
        }
        date->setText(fields[0]);
        name->setText(fields[1]);
        ingredients->setPlainText(withLineFeeds(std::move(fields[2])));
        directions->setPlainText(withLineFeeds(std::move(fields[3])));
        from->setText(fields[4]);
        QApplication::restoreOverrideCursor();
    });

    window.resize(528, 400);
    window.showMaximized();
    return app.exec();
}
