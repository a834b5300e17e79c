// Opening a recipe whose Ingredients are one long line, on the path a large
// recipe takes (the real loader, document and window, shown in a frame),
// beside its floor in the same run: a bare QPlainTextEdit set up like the
// memo field (449 x 89 px, 13 px font, wrapped at its width) that reads the
// same file, decodes the line and is given it in one piece. Paired runs,
// alternating which goes first; prints each side's median, the median of
// the per-pair ratios with its interquartile range, and the longest the
// loader's side left the event loop without a turn.
//
//   bench_longline [PAIRS]   (3 pairs of each: 600 KiB of words, 520 KiB
//                             without a space)
// Target: open <= 1.25 x the floor.

#include "benchwindows.h"
#include "core/ovkrecord.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "documents/recipeloader.h"
#include "platform/posixfiles.h"
#include "views/recipewindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace larnowe;

namespace {

// A recipe whose Ingredients are `bytes` of one line: words, or one unbroken
// run of letters and digits (a pasted hash or encoded image).
QByteArray longLineRecipe(qsizetype bytes, bool words) {
    QByteArray line;
    line.reserve(bytes);
    const QByteArray word = words ? QByteArray("flour sugar butter eggs ") : QByteArray("a8Zq3");
    while (line.size() < bytes)
        line += word;
    line.truncate(bytes);
    QByteArray record("1/2/97");
    record += QByteArray(2, '\0') + "Long line" + QByteArray(2, '\0') + line + QByteArray(2, '\0') +
              QByteArray(2, '\0') + "Me" + QByteArray(2, '\0');
    return record;
}

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

struct Timed {
    double ms = 0;
    double longestTurnMs = 0;
};

// The program's side: the loader fills a recipe shown in its window.
Timed openThroughLoader(const QString& path) {
    larnowe::bench::ShownRecipe shown;
    RecipeDocument& recipe = shown.recipe;
    settle();

    PosixFileSystem files;
    QElapsedTimer clock;
    clock.start();
    Result<std::unique_ptr<ReadableFile>> file = files.openRead(path);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    recipe.setLoading(true);
    RecipeLoader loader(std::move(*file), recipe);
    QEventLoop loop;
    qint64 lastTurn = clock.elapsed();
    qint64 longest = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTurn);
        lastTurn = now;
    });
    turns.start();
    loader.start([&] {
        if (loader.outcome().kind == LoadOutcome::Rejected) {
            std::fprintf(stderr, "the recipe was rejected\n");
            std::exit(1);
        }
        loader.fill([&] { loop.quit(); });
    });
    loop.exec();
    recipe.setLoading(false);
    settle();
    Timed t;
    t.ms = double(clock.nsecsElapsed()) / 1e6;
    t.longestTurnMs = double(longest);
    if (recipe.fieldText(RecipeField::Ingredients).isEmpty()) {
        std::fprintf(stderr, "the Ingredients did not arrive\n");
        std::exit(1);
    }
    return t;
}

// The floor: the same line given whole to a bare memo.
Timed openBare(const QString& path) {
    QWidget content;
    QPlainTextEdit* memo = larnowe::bench::showBareMemo(content);
    settle();

    QElapsedTimer clock;
    clock.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray bytes = f.readAll();
    f.close();
    qsizetype at = 0;
    for (int field = 0; field < 2; ++field)
        at = bytes.indexOf('\0', at) + 2;
    const qsizetype end = bytes.indexOf('\0', at);
    memo->setPlainText(QString::fromUtf8(bytes.constData() + at, end - at));
    settle();
    Timed t;
    t.ms = double(clock.nsecsElapsed()) / 1e6;
    return t;
}

double quantile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double idx = (double(v.size()) - 1) * p;
    const auto lo = std::size_t(idx);
    const double f = idx - double(lo);
    return lo + 1 >= v.size() ? v.back() : v[lo] + f * (v[lo + 1] - v[lo]);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    struct Case {
        const char* name;
        qsizetype bytes;
        bool words;
    };
    const Case cases[] = {{"600 KiB of words", qsizetype(600) * 1024, true},
                          {"520 KiB without a space", qsizetype(520) * 1024, false}};
    std::printf("long line: %d pairs of each, alternating which goes first\n", pairs);
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(longLineRecipe(c.bytes, c.words)) < 0)
            return 1;
        out.close();
        std::vector<double> program, floor, ratio, turns;
        for (int i = 0; i < pairs; ++i) {
            Timed a, b;
            if (i % 2 == 0) {
                a = openThroughLoader(path);
                b = openBare(path);
            } else {
                b = openBare(path);
                a = openThroughLoader(path);
            }
            program.push_back(a.ms);
            floor.push_back(b.ms);
            ratio.push_back(a.ms / b.ms);
            turns.push_back(a.longestTurnMs);
        }
        const double med = quantile(ratio, .5);
        std::printf("  %s: larnowe %.0f ms, floor %.0f ms; ratio median %.2f, IQR %.2f..%.2f "
                    "(target <= 1.25: %s); longest without a turn %.0f ms\n",
                    c.name, quantile(program, .5), quantile(floor, .5), med, quantile(ratio, .25),
                    quantile(ratio, .75), med <= 1.25 ? "met" : "NOT met", quantile(turns, .5));
        std::fflush(stdout);
    }
    return 0;
}
