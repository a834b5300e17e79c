// Saving a large recipe, and what the program holds for it, through the real
// window, reader, writer and files.
//
//   bench_save make FILE [MiB] [cp1252]  writes a recipe whose Directions hold
//                                        MiB (64) of text, UTF-8 or Windows-1252
//   bench_save floor FILE                a bare program: reads the file, decodes
//                                        it and sets it into the same widgets
//   bench_save save FILE [runs] [edit]   opens it with loadRecipe and saves it
//                                        with writeRecipe, runs times (5); edit
//                                        types a character into the memo first
//   bench_save copy FILE [runs]          the disk's share: copy, sync, rename
//   bench_save ratio FILE [pairs]        a changed save beside its floor in
//                                        pairs (11): each pair types a key into
//                                        the memo and saves it with
//                                        writeRecipe, and copies, syncs and
//                                        renames the file saved; the order
//                                        swaps every pair. Prints the median
//                                        ratio save / floor with its quartiles
//                                        and the peak memory the save added
//                                        (VmHWM over the RSS at its start)
//
// Each prints RSS after opening and, per save, its time and the peak RSS
// during it (VmHWM, reset by writing 5 to /proc/self/clear_refs).

#include "core/lineends.h"
#include "core/ovkrecord.h"
#include "core/textcodec.h"
#include "documents/recipedocument.h"
#include "documents/recipefile.h"
#include "platform/posixfiles.h"
#include "recipetext.h"
#include "views/recipewindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace larnowe;

namespace {

using Clock = std::chrono::steady_clock;

// A line of /proc/self/status in MiB.
double statusMiB(const char* key) {
    // The kernel writes these lines as a name, a colon, blanks, a number and kB. The key has to be
    // followed at once by the colon, so a shorter name that merely begins another does not match.
    // strtod skips the blanks and stops before the unit, and 1024 turns kB into MiB: 204800 kB
    // gives 200. A key that is not found gives -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength &&
            line[keyLength] == ':')
            return std::strtod(line.c_str() + keyLength + 1, nullptr) / 1024.0;
    return -1;
}

void resetPeak() {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes it.
    // The peak is therefore already lowered to the present RSS when the caller takes its next
    // reading.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void settle(QApplication& app) {
    // Handling events can queue further ones, such as a layout that asks for a paint, so one pass
    // may not be enough before memory is measured.
    for (int i = 0; i < 3; ++i)
        app.processEvents();
}

// Opens and loads path as Open does; false unless every field was read.
bool loadWhole(FileSystem& files, RecipeDocument& recipe, const char* path) {
    Result<std::unique_ptr<ReadableFile>> file = files.openRead(QString::fromLocal8Bit(path));
    if (!file) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, std::strerror(file.error()));
        return false;
    }
    // The open file is handed over to the loader. Every outcome but Loaded counts as failure, so
    // no figure is printed for a recipe read in part.
    return loadRecipe(recipe, std::move(*file)).kind == LoadOutcome::Loaded;
}

std::string readAll(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so the position is its size and the string is allocated once
    // at full length. The seek back is needed before the read.
    std::string bytes(std::size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

int make(const char* path, int mib, bool cp1252) {
    std::string directions;
    const std::string one = bench::recipeText();
    // One allocation for all the copies, so the string is not moved and copied as it grows.
    directions.reserve(one.size() * std::size_t(mib));
    for (int i = 0; i < mib; ++i)
        directions += one;
    // The size is counted before this conversion. Characters that take two or three bytes in UTF-8
    // take one in Windows-1252, so the file can come out smaller than the MiB asked for.
    if (cp1252)
        directions = *encodeFromDisplay(directions, TextEncoding::Windows1252);
    // The fields stand in the record's order, which floor() relies on when it sends index 3, the
    // Directions, to the second memo. The long text is moved in, not copied.
    RecipeFields fields{"1/2/97", "Bread", "Flour\r\nWater", std::move(directions), "Gran"};
    std::ofstream(path, std::ios::binary) << encodeRecipe(fields);
    return 0;
}

// The widgets of a recipe window, laid out as it lays them out, filled as
// plainly as Qt allows.
int floor(QApplication& app, const char* path) {
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    auto* window = new QMdiSubWindow(&area);
    auto* scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setFixedSize(457, 350);
    QFont font = content->font();
    font.setPixelSize(13);
    content->setFont(font);
    QLineEdit* lines[3];
    QPlainTextEdit* memos[2];
    // The third line edit lies below both memos. It takes field 4, while fields 2 and 3 go to the
    // memos, so array index and field index part ways after the first two.
    const QRect lineAt[3] = {{48, 8, 113, 24}, {264, 8, 185, 24}, {104, 320, 345, 24}};
    const QRect memoAt[2] = {{0, 64, 449, 89}, {0, 184, 449, 129}};
    for (int i = 0; i < 3; ++i) {
        lines[i] = new QLineEdit(content);
        lines[i]->setGeometry(lineAt[i]);
    }
    for (int i = 0; i < 2; ++i) {
        memos[i] = new QPlainTextEdit(content);
        memos[i]->setGeometry(memoAt[i]);
        memos[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    scroll->setWidget(content);
    window->setWidget(scroll);
    window->resize(475, 221);
    window->show();
    // The empty window is laid out and painted before the first reading, so its cost falls in the
    // RSS before and not in what the recipe adds.
    settle(app);
    const double before = statusMiB("VmRSS");
    {
        // The inner block ends before the second reading, so the file's bytes and the decoded
        // fields are destroyed by then and the widgets' own text is what the program still holds.
        const std::string bytes = readAll(path);
        const LoadResult read = decodeRecipe(std::string_view(bytes));
        // One encoding is chosen from all the fields together and then used for each of them.
        const TextEncoding enc = chooseEncoding(read.fields);
        // Decoding comes first, then the line ends for the kind of widget the field has, then the
        // QString. The record is captured by reference, as a copy would double the large text.
        const auto text = [&read, enc](int i) {
            return QString::fromStdString(
                widgetLineEnds(RecipeField(i), decodeForDisplay(fieldAt(read.fields, i), enc)));
        };
        lines[0]->setText(text(0));
        lines[1]->setText(text(1));
        memos[0]->setPlainText(text(2));
        memos[1]->setPlainText(text(3));
        lines[2]->setText(text(4));
    }
    settle(app);
    std::printf("floor: RSS before %.0f MiB, after open %.0f MiB\n", before, statusMiB("VmRSS"));
    return 0;
}

int save(QApplication& app, const char* path, int runs, bool edit) {
    PosixFileSystem files;
    // Declared before the area, so that it is destroyed after the area and the window shown in it.
    RecipeDocument recipe;
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    auto* child = new RecipeWindow(recipe, &area);
    child->show();
    settle(app);
    const double before = statusMiB("VmRSS");
    // The clock covers opening and loading but not the settling afterwards. The RSS after opening
    // does include what settling allocates.
    const Clock::time_point loadStart = Clock::now();
    if (!loadWhole(files, *child->document(), path)) {
        std::fprintf(stderr, "the recipe did not load\n");
        return 1;
    }
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    settle(app);
    const double opened = statusMiB("VmRSS");
    std::printf("save: RSS before %.0f MiB, after open %.0f MiB (open %.2f s)\n", before, opened,
                loadSeconds);
    // The character goes in once, before the runs, so every run writes the same text. It is
    // inserted through a cursor on the memo's document, not sent as a key event.
    if (edit) {
        QTextCursor end(child->memo(RecipeField::Directions)->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("!"));
    }

    // The saves go to a second file beside the recipe, which leaves the original untouched for the
    // comparison at the end.
    const QString target = QString::fromLocal8Bit(path) + QStringLiteral(".saved");
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        // Reset before each run, or the peak of loading or of an earlier save would be reported
        // for this one.
        resetPeak();
        const double start = statusMiB("VmRSS");
        const Clock::time_point t0 = Clock::now();
        if (!writeRecipe(files, *child->document(), target)) {
            std::fprintf(stderr, "the save failed\n");
            return 1;
        }
        // The time is taken before /proc is read and the line printed, so neither counts towards
        // the save.
        seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        std::printf("  save %d: %.3f s, RSS at start %.0f MiB, peak %.0f MiB (+%.0f)\n", run + 1,
                    seconds.back(), start, statusMiB("VmHWM"), statusMiB("VmHWM") - start);
    }
    std::sort(seconds.begin(), seconds.end());
    // With 5 runs this is index 2, the middle one; with 4 it is also index 2, the upper of the two
    // middle values. At least one run is needed, which main sees to.
    std::printf("  median %.3f s, min %.3f s\n", seconds[seconds.size() / 2], seconds.front());
    // An unedited recipe must come back byte for byte. After an edit the files differ by the added
    // character, so the check is left out. Every run writes the same target, so the last one is
    // compared.
    if (!edit && readAll(path) != readAll(qPrintable(target))) {
        std::fprintf(stderr, "the saved recipe differs from the file it was opened from\n");
        return 1;
    }
    return 0;
}

// cp + fdatasync + mv of path to target, in seconds; negative on failure.
double copyOnce(const std::string& path, const std::string& target) {
    // The temporary file lies in the target's directory, since rename works within one file
    // system.
    const std::string temp = target + ".tmp";
    // Allocated and zeroed before the clock starts, so this is not charged to the copy.
    std::vector<char> buffer(1 << 20);
    const Clock::time_point t0 = Clock::now();
    const int in = ::open(path.c_str(), O_RDONLY);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        return -1;
    // A read may return less than the buffer holds, so exactly n bytes are written each time. A
    // short write counts as failure.
    for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
        if (::write(out, buffer.data(), std::size_t(n)) != n)
            return -1;
    // The order matters: the data is synced before the rename gives it its final name, and the
    // wait for the disk falls within the measured time.
    if (::fdatasync(out) != 0 || ::close(out) != 0 || ::close(in) != 0 ||
        std::rename(temp.c_str(), target.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Takes its values by copy, so sorting leaves the caller's list in run order. The list must not be
// empty. A quantile between two values is interpolated: for 11 values and p 0.25, at is 2.5, so
// the result lies halfway between v[2] and v[3]; p 0.5 gives v[5] itself.
double quantile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const auto lo = std::size_t(at);
    const double f = at - double(lo);
    // With p 1.0, lo is the last index and there is no neighbour to read, so the largest value is
    // returned as it is.
    return lo + 1 < v.size() ? v[lo] + f * (v[lo + 1] - v[lo]) : v[lo];
}

int ratio(QApplication& app, const char* path, int pairs) {
    PosixFileSystem files;
    RecipeDocument recipe;
    if (!loadWhole(files, recipe, path)) {
        std::fprintf(stderr, "the recipe did not load\n");
        return 1;
    }
    settle(app);
    const std::string saved = std::string(path) + ".saved";
    const std::string copied = std::string(path) + ".copied";
    std::vector<double> ratios;
    std::vector<double> saves;
    std::vector<double> floors;
    std::vector<double> added;
    for (int pair = 0; pair < pairs; ++pair) {
        // A key at the end of the Directions: the memo no longer shows its
        // bytes, and the save encodes it afresh.
        QTextCursor end(recipe.textDocument(RecipeField::Directions));
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("!"));
        // Returns the seconds, or -1 when the save fails, the same sign copyOnce gives. The memory
        // it added is recorded after the clock has stopped.
        const auto saveOnce = [&] {
            resetPeak();
            const double start = statusMiB("VmRSS");
            const Clock::time_point t0 = Clock::now();
            if (!writeRecipe(files, recipe, QString::fromStdString(saved)))
                return -1.0;
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            added.push_back(statusMiB("VmHWM") - start);
            return seconds;
        };
        double save = 0;
        double floor = 0;
        // Pair 0 has to save first, because the copy reads the file that a save leaves. In odd
        // pairs the copy takes the previous pair's file, which is one typed character shorter.
        if (pair % 2 == 0) {
            save = saveOnce();
            floor = copyOnce(saved, copied);
        } else {
            floor = copyOnce(saved, copied);
            save = saveOnce();
        }
        if (save < 0 || floor < 0) {
            std::fprintf(stderr, "the save or the copy failed\n");
            return 1;
        }
        saves.push_back(save);
        floors.push_back(floor);
        // The ratio is formed within each pair and the median taken over the pairs, so a spell of
        // slow disk weighs on both halves of a pair and mostly cancels out. A save of 0.30 s
        // beside a copy of 0.20 s gives 1.5.
        ratios.push_back(save / floor);
    }
    // Measured on the last file saved, so the memory share below relates to the size on disk and
    // not to the text in memory.
    const double fileMiB = double(readAll(saved.c_str()).size()) / (1024.0 * 1024.0);
    std::printf("changed save of %.0f MiB: %.3f s, floor (cp + fdatasync + mv) %.3f s\n", fileMiB,
                quantile(saves, 0.5), quantile(floors, 0.5));
    std::printf("  ratio save / floor: median %.2f (quartiles %.2f-%.2f), %d pairs\n",
                quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75), pairs);
    std::printf("  peak memory added: median %.0f MiB, max %.0f MiB (%.2f of the file)\n",
                quantile(added, 0.5), quantile(added, 1.0), quantile(added, 1.0) / fileMiB);
    return 0;
}

int copy(const char* path, int runs) {
    const std::string temp = std::string(path) + ".copy.tmp";
    const std::string target = std::string(path) + ".copy";
    // One buffer serves all the runs and is set up before any of them is timed.
    std::vector<char> buffer(1 << 20);
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point t0 = Clock::now();
        const int in = ::open(path, O_RDONLY);
        const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0)
            return 1;
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            if (::write(out, buffer.data(), std::size_t(n)) != n)
                return 1;
        // Closing and renaming are part of the time, as a save has to put its file in place too.
        if (::fdatasync(out) != 0 || ::close(out) != 0 || ::close(in) != 0 ||
            std::rename(temp.c_str(), target.c_str()) != 0)
            return 1;
        seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("copy + sync + rename: median %.3f s, min %.3f s\n", seconds[seconds.size() / 2],
                seconds.front());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make|floor|save|copy|ratio FILE [...]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const char* path = argv[2];
    const auto flag = [argc, argv](const char* name) {
        return std::any_of(argv + 3, argv + argc,
                           [name](const char* a) { return !std::strcmp(a, name); });
    };
    // A word such as edit or cp1252 in this place gives 0, as does a missing argument, and each
    // mode then takes its own default. The count passed on is therefore always positive, which the
    // medians depend on.
    const int number = argc > 3 ? std::atoi(argv[3]) : 0;
    // make and copy need no widgets, so they run before any QApplication exists.
    if (mode == "make")
        return make(path, number > 0 ? number : 64, flag("cp1252"));
    if (mode == "copy")
        return copy(path, number > 0 ? number : 5);
    // QApplication picks its platform when it is constructed, so the variable has to be set first.
    // A platform the user has chosen is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (mode == "floor")
        return floor(app, path);
    if (mode == "save")
        return save(app, path, number > 0 ? number : 5, flag("edit"));
    if (mode == "ratio")
        return ratio(app, path, number > 0 ? number : 11);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
