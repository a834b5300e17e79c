// Recovering a large recipe after a crash, beside an Open of the same file in
// the same run, through the real main window, journal, loader and files: a
// recipe whose Ingredients hold MiB of short lines, and an entry the journal
// left for it with `edits` one-character edits at scattered places (none
// merges with another). Each run opens the file in a new main window and
// times it until the window is shown whole and answers; then, in another,
// recovers the entry and times the same. Printed: each run's times and the
// longest the event loop went unanswered (a 5 ms timer's widest gap), and
// the median ratio of recovery to Open.
//
//   bench_replay [MiB edits [runs [line]]]   (default: 8 1500 5, then 64 20000 3)
//
// With `line`, the Ingredients are one line with no break, which a window
// lays out whole on every change of it.

#include "core/journal.h"
#include "core/journallog.h"
#include "documents/recoveryjournal.h"
#include "documents/recoveryprompt.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/qtplatform.h"
#include "platform/tooltips.h"
#include "shell/mainwindow.h"
#include "shell/recipewindowlist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace larnowe;

namespace {

class Answers final : public MessageBoxes {
public:
    Button ask(Kind kind, const QString&, Buttons) override {
        return kind == Kind::Confirm ? Yes : Ok;
    }
    void generalError(const QString&) override {}
};

class Chooser final : public FileDialogs {
public:
    QString path;
    QString openFile(const Request&) override { return path; }
    QString saveFile(const Request&) override { return {}; }
};

struct Timed {
    double ms = 0;
    double widestGapMs = 0;
};

// Runs op, then turns the event loop until the busy cursor is down and a
// queued call comes back: the window shown whole and answering.
template <class Op> Timed timed(Op op) {
    QElapsedTimer sinceTick;
    double widest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        widest = std::max(widest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticks.start();
    op();
    bool answered = false;
    while (!answered || QApplication::overrideCursor() != nullptr) {
        if (QApplication::overrideCursor() == nullptr && !answered)
            QTimer::singleShot(0, [&answered] { answered = true; });
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    Timed t;
    t.ms = double(clock.nsecsElapsed()) / 1e6;
    widest = std::max(widest, double(sinceTick.nsecsElapsed()) / 1e6);
    t.widestGapMs = widest;
    return t;
}

struct Case {
    std::string record;
    std::string entry;
};

Case makeCase(const std::string& path, int mib, int edits, bool oneLine) {
    const std::string line = oneLine ? "250 g flour, 2 eggs, a pinch of salt "
                                     : "250 g flour, 2 eggs, a pinch of salt\r\n";
    std::string memo;
    while (memo.size() + line.size() <= std::size_t(mib) << 20)
        memo += line;
    const std::string fields[] = {"1/2/97", "Bread", memo, "Knead.", "Gran"};
    Case c;
    JournalFieldLengths lengths{};
    for (int i = 0; i < kRecipeFieldCount; ++i) {
        c.record += fields[i];
        c.record.append(2, '\0');
        lengths[std::size_t(i)] = fields[i].size();
    }
    lengths[2] -= std::uint64_t(std::count(memo.begin(), memo.end(), '\r'));
    const JournalBase base =
        encodeJournalBase(path, "Bread", std::vector<std::string_view>{c.record}, lengths);
    c.entry = base.head + c.record;
    JournalTail tail{c.entry.size(), 1, base.hash};
    std::mt19937_64 random(7);
    for (int i = 0; i < edits; ++i) {
        const std::uint64_t at = random() % (lengths[2] + 1);
        appendJournalEdit(c.entry, {2, at, 0, "x"}, tail);
        ++lengths[2];
    }
    return c;
}

void writeFile(const std::string& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    ::chmod(path.c_str(), mode);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run(int mib, int edits, int runs, bool oneLine = false) {
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    const std::string path = dir.filePath(QStringLiteral("bread.txt")).toStdString();
    const Case c = makeCase(path, mib, edits, oneLine);
    writeFile(path, c.record, 0644);
    const std::string recovery = state.toStdString() + "/larnowe/recovery";
    QDir().mkpath(QString::fromStdString(recovery));
    ::chmod(state.toLocal8Bit().constData(), 0700);
    ::chmod((state.toStdString() + "/larnowe").c_str(), 0700);
    ::chmod(recovery.c_str(), 0700);

    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        QtPlatform real;
        Answers answers;
        Chooser chooser;
        chooser.path = QString::fromStdString(path);
        Platform p = real.services();
        p.messages = &answers;
        p.fileDialogs = &chooser;
        ToolTips toolTips;
        Timed open;
        {
            MainWindow window(p, toolTips);
            window.resize(1000, 700);
            window.show();
            open = timed([&] { window.openRecipe(); });
            if (window.recipes().count() != 1)
                std::fprintf(stderr, "the recipe did not open\n");
        }
        // Only this entry: what the last run's window left is no part of it.
        QDir folder(QString::fromStdString(recovery));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
        writeFile(recovery + "/1-dead.0.entry", c.entry, 0600);
        Timed recover;
        {
            MainWindow window(p, toolTips);
            window.resize(1000, 700);
            window.show();
            recover = timed([&] { offerRecovery(*window.recoveryJournal(), answers); });
            if (window.recipes().count() != 1)
                std::fprintf(stderr, "the recipe was not recovered\n");
            window.recoveryJournal()->flush();
        }
        ratios.push_back(recover.ms / open.ms);
        std::printf("%3d MiB, %5d edits: open %8.1f ms (widest gap %6.1f ms), recovery %8.1f ms "
                    "(widest gap %6.1f ms): %.2f x\n",
                    mib, edits, open.ms, open.widestGapMs, recover.ms, recover.widestGapMs,
                    ratios.back());
        std::fflush(stdout);
    }
    std::printf("%3d MiB, %5d edits: recovery / open, median of %d: %.2f\n", mib, edits, runs,
                median(ratios));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3) {
        run(std::atoi(argv[1]), std::atoi(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 5,
            argc >= 5 && std::string(argv[4]) == "line");
        return 0;
    }
    run(8, 1500, 5);
    run(64, 20000, 3);
    return 0;
}
