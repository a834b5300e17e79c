// Typing at the start of a large memo, key by key, through the real window
// and document (a recipe loaded from its file, as Open leaves it),
// beside its floor in the same run: a bare QPlainTextEdit set up like the
// memo field (449 x 89 px, 13 px font, wrapped at its width) given the same
// text. Keys come at a steady rate, as a user types; each is timed from the
// key press until its echo is painted. Prints, per side, the median, the
// p90 and the worst key with its place in the run, and the ratios.
//
//   bench_firstkeys [MiB...] [-k KEYS] [-v]   (8 and 64 MiB, 24 keys, 6 a
//                                             second; -v prints every key)
// Targets: no key over 50 ms; the median key <= 1.2 x the bare widget's.

#include "benchwindows.h"
#include "core/recipefields.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/posixfiles.h"
#include "views/recipewindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace larnowe;

namespace {

constexpr int kKeyIntervalMs = 166;
bool eachKey = false; // -v: every key, with the page faults it took

// Ingredient lines of 76 characters and CR LF, which wrap in the memo.
std::string memoBytes(std::size_t bytes) {
    const std::string line =
        "250 g flour, 2 eggs, a pinch of salt, stir until smooth and bake for an h.\r\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() + line.size() <= bytes)
        text += line;
    return text;
}

std::string record(const std::string& memo) {
    std::string r = "1/2/97";
    r += std::string(2, '\0') + "Big soup" + std::string(2, '\0') + memo + std::string(2, '\0') +
         std::string(2, '\0') + "Me" + std::string(2, '\0');
    return r;
}

long minorFaults() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Types `keys` letters at the start of the memo, one every kKeyIntervalMs;
// each key's time runs until the memo has painted it.
std::vector<double> typeAtStart(QPlainTextEdit* memo, int keys) {
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    wait(300);
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < keys; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        const long faults = minorFaults();
        clock.start();
        QApplication::sendEvent(memo, &press);
        QApplication::sendEvent(memo, &release);
        memo->viewport()->repaint();
        QCoreApplication::processEvents();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (eachKey)
            std::fprintf(stderr, "key %d: %.2f ms, %ld page faults\n", i + 1, ms.back(),
                         minorFaults() - faults);
        wait(kKeyIntervalMs);
    }
    if (!memo->toPlainText().startsWith(QString(keys, u'x'))) {
        std::fprintf(stderr, "the keys did not reach the memo\n");
        std::exit(1);
    }
    return ms;
}

std::vector<double> program(const std::string& bytes, int keys) {
    larnowe::bench::ShownRecipe shown;
    RecipeDocument& recipe = shown.recipe;
    RecipeWindow* window = shown.window;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    out.close();
    PosixFileSystem files;
    Result<std::unique_ptr<ReadableFile>> file = files.openRead(path);
    if (!file || loadRecipe(recipe, std::move(*file)).kind != LoadOutcome::Loaded) {
        std::fprintf(stderr, "the recipe did not load\n");
        std::exit(1);
    }
    return typeAtStart(window->memo(RecipeField::Ingredients), keys);
}

std::vector<double> floor(const std::string& memoText, int keys) {
    QWidget content;
    QPlainTextEdit* memo = larnowe::bench::showBareMemo(content);
    memo->setPlainText(
        QString::fromStdString(memoText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return typeAtStart(memo, keys);
}

double quantile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double idx = (double(v.size()) - 1) * p;
    const auto lo = std::size_t(idx);
    const double f = idx - double(lo);
    return lo + 1 >= v.size() ? v.back() : v[lo] + f * (v[lo + 1] - v[lo]);
}

void report(const char* side, const std::vector<double>& ms) {
    const auto worst = std::max_element(ms.begin(), ms.end());
    std::printf("    %-8s median %.2f ms, p90 %.2f ms, worst %.1f ms (key %d)\n", side,
                quantile(ms, .5), quantile(ms, .9), *worst, int(worst - ms.begin()) + 1);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::vector<int> sizes;
    int keys = 24;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0)
            eachKey = true;
        else if (std::strcmp(argv[i], "-k") == 0 && i + 1 < argc)
            keys = std::max(4, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {8, 64};
    std::printf("typing at the start of a memo: %d keys, one every %d ms\n", keys, kKeyIntervalMs);
    for (const int mib : sizes) {
        const std::string memo = memoBytes(std::size_t(mib) << 20);
        const std::vector<double> a = program(record(memo), keys);
        const std::vector<double> b = floor(memo, keys);
        std::printf("  %d MiB:\n", mib);
        report("larnowe", a);
        report("floor", b);
        const double worst = *std::max_element(a.begin(), a.end());
        const double median = quantile(a, .5) / quantile(b, .5);
        std::printf("    median ratio %.2f (target <= 1.2: %s); p90 ratio %.2f; worst key %.1f ms "
                    "(target <= 50 ms: %s)\n",
                    median, median <= 1.2 ? "met" : "NOT met", quantile(a, .9) / quantile(b, .9),
                    worst, worst <= 50 ? "met" : "NOT met");
        std::fflush(stdout);
    }
    return 0;
}
