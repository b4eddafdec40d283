// What a seller waits for, measured on the real programs as whole processes:
// the desktop program from exec to its main window on screen, from the
// window's close to the process gone (with the peak resident memory over the
// whole life), the first open of a large file from before the grid's indexes,
// and velmora-cli's export of 10,000 products with 3 pictures each.
//
// Needs an X display with a window manager (the close is the window
// manager's close message), for example with Xvfb and openbox:
//
//   Xvfb :71 -screen 0 1400x900x24 & DISPLAY=:71 openbox &
//   DISPLAY=:71 VELMORA_STAGE=$PWD/build/stage build/bench/bench_process
//
// Arguments: the account sizes (default 5 100000 300000); --runs N (default 5);
// --export N (products of the export and of the import of what it wrote,
// default 10000; 0 skips both; the import's floor beside it: the same pictures
// copied, the same rows inserted in one transaction, one sync);
// --compaction N (one close that compacts an account of N products of which a
// third were deleted; default none).
// Every figure is wall clock, median (min-max) of the runs; processor time
// (user + system) beside it. "Cold" runs start after the system's page cache
// was dropped (as root; elsewhere only the account's files, the program and
// the Qt libraries, and the run says so); "warm" runs follow each other.

#include "scalefolder.h"

#include "startup/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTextStream>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace velmora;
using namespace velmora::bench;

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Processor time (user + system) a running process has used so far.
double processCpu(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

void dropTreeFromPageCache(const QString& folder, const QStringList& patterns = {}) {
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        dropFromPageCache(it.next());
}

// ---- the X display ----

class Display {
public:
    Display() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        clientList_ = atom("_NET_CLIENT_LIST");
        pidAtom_ = atom("_NET_WM_PID");
        nameAtom_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
        protocols_ = atom("WM_PROTOCOLS");
        deleteWindow_ = atom("WM_DELETE_WINDOW");
        ok_ = clientList_ != XCB_NONE;
    }
    ~Display() { xcb_disconnect(connection_); }
    bool ok() const { return ok_; }

    // The viewable top-level window of the process whose title starts with prefix.
    xcb_window_t findWindow(pid_t pid, const QString& prefix) {
        for (xcb_window_t window : property(root_, clientList_, XCB_ATOM_WINDOW)) {
            const std::vector<uint32_t> owner = property(window, pidAtom_, XCB_ATOM_CARDINAL);
            if (owner.empty() || pid_t(owner.front()) != pid) continue;
            if (!title(window).startsWith(prefix) || !isViewable(window)) continue;
            return window;
        }
        return XCB_NONE;
    }

    // Whether the window shows what the program drew: a strip across its
    // middle holds more than a few colours. Until its first paint a window
    // shows the plain background behind it.
    bool isPainted(xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry) return false;
        const uint16_t width = geometry->width;
        const uint16_t height = geometry->height;
        free(geometry);
        if (width < 16 || height < 16) return false;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, int16_t(height / 2), width, 4, ~0u),
            nullptr);
        if (!image) return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        std::vector<uint32_t> colours;
        for (int i = 0; i < count && colours.size() <= 3; ++i) {
            const uint32_t colour = pixels[i] & 0xFFFFFFu;
            if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
        }
        free(image);
        return colours.size() > 3;
    }

    // What the window manager's close button sends.
    void askToClose(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols_;
        event.data.data32[0] = deleteWindow_;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        free(reply);
        return result;
    }

    std::vector<uint32_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 4096), nullptr);
        std::vector<uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    }

    QString title(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, nameAtom_, utf8_, 0, 1024), nullptr);
        QString text;
        if (reply)
            text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                     xcb_get_property_value_length(reply));
        free(reply);
        return text;
    }

    bool isViewable(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return viewable;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t clientList_ = XCB_NONE, pidAtom_ = XCB_NONE, nameAtom_ = XCB_NONE, utf8_ = XCB_NONE;
    xcb_atom_t protocols_ = XCB_NONE, deleteWindow_ = XCB_NONE;
    bool ok_ = false;
};

// ---- one life of a program ----

struct Life {
    bool ok = false;
    double mappedWall = 0; // exec -> main window viewable
    double shownWall = 0;  // exec -> main window painted (a command line run: exec -> end)
    double shownCpu = 0;
    double closeWall = 0; // close message -> process gone
    double lifeCpu = 0;
    double peakMB = 0;    // over the whole life
    bool progressSeen = false;
    QString failure;
};

pid_t spawn(const QString& program, const QStringList& arguments, const QString& home) {
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env{QByteArray("VELMORA_HOME=") + QFile::encodeName(home), "QT_QPA_PLATFORM=xcb"};
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "VELMORA_HOME=", 13) && strncmp(*e, "QT_QPA_PLATFORM=", 16)) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Its output would mix with the table.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv.front(), &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Starts a desktop program and times its main window (title starting with
// title): viewable, then painted; then closes it as a person does.
Life runDesktop(Display& display, const QString& program, const QString& title, const QString& home) {
    Life life;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn(program, {}, home);
    if (pid < 0) {
        life.failure = QStringLiteral("cannot start ") + program;
        return life;
    }
    xcb_window_t window = XCB_NONE;
    while (window == XCB_NONE) {
        if (!life.progressSeen && display.findWindow(pid, QStringLiteral("正在建立产品索引")) != XCB_NONE)
            life.progressSeen = true;
        window = display.findWindow(pid, title);
        if (window != XCB_NONE) break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            life.failure = QStringLiteral("velmora ended before its window showed");
            return life;
        }
        if (clock.elapsed() > 600'000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            life.failure = QStringLiteral("no window after 10 minutes");
            return life;
        }
        usleep(2000);
    }
    life.mappedWall = double(clock.nsecsElapsed()) / 1e9;
    while (!display.isPainted(window) && clock.elapsed() < 600'000)
        usleep(1000);
    life.shownWall = double(clock.nsecsElapsed()) / 1e9;
    life.shownCpu = processCpu(pid);

    // Looked at like a person would before closing it.
    usleep(300'000);
    QElapsedTimer closing;
    closing.start();
    display.askToClose(window);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    life.closeWall = double(closing.nsecsElapsed()) / 1e9;
    life.lifeCpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    life.peakMB = double(usage.ru_maxrss) / 1024.0;
    life.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!life.ok) life.failure = program + QStringLiteral(" ended with status %1").arg(status);
    return life;
}

Life runVelmora(Display& display, const QString& stage, const QString& home) {
    return runDesktop(display, stage + QStringLiteral("/velmora"), QStringLiteral("Velmora - "), home);
}

Life runCli(const QString& stage, const QString& home, const QStringList& arguments) {
    Life life;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn(stage + QStringLiteral("/velmora-cli"), arguments, home);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        life.failure = QStringLiteral("cannot run velmora-cli");
        return life;
    }
    life.shownWall = double(clock.nsecsElapsed()) / 1e9;
    life.lifeCpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    life.peakMB = double(usage.ru_maxrss) / 1024.0;
    life.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!life.ok) life.failure = QStringLiteral("velmora-cli ended with status %1").arg(status);
    return life;
}

// ---- figures ----

QString spread(std::vector<double> values, const char* unit, int decimals) {
    if (values.empty()) return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2 ? values[values.size() / 2]
                                            : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    return QStringLiteral("%1 %4 (%2-%3)")
        .arg(median, 0, 'f', decimals)
        .arg(values.front(), 0, 'f', decimals)
        .arg(values.back(), 0, 'f', decimals)
        .arg(QLatin1StringView(unit));
}

QString loadAverage() {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    return QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 1).arg(load[1], 0, 'f', 1).arg(load[2], 0, 'f', 1);
}

// "Cold": the system's whole page cache dropped where the system allows it;
// otherwise the files of the account, the program and the Qt libraries are
// evicted one by one (other libraries stay cached), and the run says so.
void dropProgramFromPageCache(const QString& stage, const QString& home) {
    static bool told = false;
    if (dropSystemCache()) return;
    if (!told) out() << "cold: the system's page cache cannot be dropped here (not root?); only the account's "
                        "files, the program and the Qt libraries are evicted" << Qt::endl;
    told = true;
    dropTreeFromPageCache(home);
    dropTreeFromPageCache(stage, {QStringLiteral("velmora*")});
    dropTreeFromPageCache(QStringLiteral("/usr/lib/x86_64-linux-gnu"), {QStringLiteral("libQt6*")});
}

// Cold and warm starts of a desktop program whose main window's title
// starts with title: exec to first paint (to map beside it), close, memory.
void reportStarts(Display& display, const QString& stage, const QString& program, const QString& title,
                  const QString& home, const QString& label, int runs) {
    for (const bool cold : {true, false}) {
        std::vector<double> mapped, shown, shownCpu, close, lifeCpu, peak;
        for (int r = 0; r < runs; ++r) {
            if (cold) dropProgramFromPageCache(stage, home);
            const Life life = runDesktop(display, program, title, home);
            if (!life.ok) {
                out() << label << ": " << life.failure << Qt::endl;
                continue;
            }
            mapped.push_back(life.mappedWall);
            shown.push_back(life.shownWall);
            shownCpu.push_back(life.shownCpu);
            close.push_back(life.closeWall);
            lifeCpu.push_back(life.lifeCpu);
            peak.push_back(life.peakMB);
        }
        out() << "| " << label << " | " << (cold ? "cold" : "warm") << " | " << spread(shown, "s", 2) << " (mapped "
              << spread(mapped, "s", 2) << ") | " << spread(shownCpu, "s", 2) << " | " << spread(close, "s", 2) << " | "
              << spread(lifeCpu, "s", 2) << " | " << spread(peak, "MB", 0) << " | " << loadAverage() << " |" << Qt::endl;
    }
}

void reportVelmoraStarts(Display& display, const QString& stage, const QString& home, const QString& size, int runs) {
    reportStarts(display, stage, stage + QStringLiteral("/velmora"), QStringLiteral("Velmora - "), home, size, runs);
}

// The floor of the start-up in the same run: the table program linked with
// the same libraries, started and painted the same way.
void reportFloor(Display& display, const QString& stage, int runs) {
    QTemporaryDir home;
    reportStarts(display, stage, QStringLiteral(VELMORA_FLOOR_PROGRAM), QStringLiteral("Floor table"), home.path(),
                 QStringLiteral("floor: a Qt table, same libraries"), runs);
}

// velmora-cli's title search as a whole process, the search typed at once:
// exec to the page of found products printed.
void reportSearch(const QString& stage, const QString& home, const QString& size, int runs) {
    for (const bool cold : {true, false}) {
        std::vector<double> wall, cpu, peak;
        for (int r = 0; r < runs; ++r) {
            if (cold) dropProgramFromPageCache(stage, home);
            const Life life = runCli(stage, home, {QStringLiteral("products"), QStringLiteral("--search"),
                                                   QStringLiteral("Silk Scarf"), QStringLiteral("test")});
            if (!life.ok) {
                out() << size << ", search: " << life.failure << Qt::endl;
                continue;
            }
            wall.push_back(life.shownWall);
            cpu.push_back(life.lifeCpu);
            peak.push_back(life.peakMB);
        }
        out() << "| " << size << " | velmora-cli products --search, " << (cold ? "cold" : "warm") << " | "
              << spread(wall, "s", 3) << " | " << spread(cpu, "s", 3) << " | - | - | " << spread(peak, "MB", 0)
              << " | " << loadAverage() << " |" << Qt::endl;
    }
}

// The five indexes the grid's searches use, dropped: a file from before them.
bool dropGridIndexes(const QString& productFile) {
    sqlite3* db = rawOpen(productFile);
    bool ok = true;
    for (const char* name : {"prod_title", "prod_cate", "prod_group1", "prod_checkstatus", "prod_uploadstatus"})
        ok = rawExec(db, QStringLiteral("drop index if exists ") + QLatin1StringView(name)) && ok;
    sqlite3_close(db);
    return ok;
}

// Every product names three pictures of its own, real JPEG files of the
// sample account (hard links, so that the source costs no disk).
bool givePictures(ScaleFolder& folder, const QString& exportFolder) {
    const QString images = folder.dir.filePath(QStringLiteral("image/test/"));
    QStringList samples = QDir(images).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    if (samples.isEmpty()) return false;
    sqlite3* db = rawOpen(folder.productFile());
    bool ok = rawExec(db, QStringLiteral("begin"));
    const QList<qint64> ids = rawNumbers(db, QStringLiteral("select id from prod"));
    for (qsizetype i = 0; ok && i < ids.size(); ++i) {
        QStringList names;
        for (int p = 0; p < 3; ++p) {
            const QString name = QStringLiteral("P%1%2.jpg").arg(ids.at(i), 8, 16, QLatin1Char('0')).arg(p);
            const QString sample = images + samples.at((i * 3 + p) % samples.size());
            ok = ::link(QFile::encodeName(sample).constData(), QFile::encodeName(images + name).constData()) == 0 && ok;
            names << u'"' + name + u'"';
        }
        ok = rawExec(db, QStringLiteral("update prod set pic = ?, des = ? where id = ?"),
                     QVariantList{QString(u'[' + names.join(u',') + u']'), QStringLiteral("<p>plain</p>"),
                                  ids.at(i)}) &&
             ok;
    }
    ok = rawExec(db, QStringLiteral("commit")) && ok;
    sqlite3_close(db);
    QDir(exportFolder).removeRecursively();
    return ok;
}

// A close that compacts: a third of the products deleted before the start,
// so that the product file is worth compacting when the window closes.
void reportCompactingClose(Display& display, const QString& stage, int products) {
    ScaleFolder folder;
    QString why;
    if (!folder.fill(products, &why)) {
        out() << "compaction: " << why << Qt::endl;
        return;
    }
    sqlite3* db = rawOpen(folder.productFile());
    const bool deleted = rawExec(db, QStringLiteral("delete from prod where id % 3 = 0"));
    sqlite3_close(db);
    const qint64 before = QFileInfo(folder.productFile()).size();
    const Life life = deleted ? runVelmora(display, stage, folder.dir.path()) : Life();
    if (!life.ok) {
        out() << "compaction: " << (deleted ? life.failure : QStringLiteral("the delete failed")) << Qt::endl;
        return;
    }
    out() << "| " << products << ", a third deleted | compacted at close, file " << before / (1024 * 1024) << " MB -> "
          << QFileInfo(folder.productFile()).size() / (1024 * 1024) << " MB | " << spread({life.shownWall}, "s", 2)
          << " | " << spread({life.shownCpu}, "s", 2) << " | " << spread({life.closeWall}, "s", 2) << " | "
          << spread({life.lifeCpu}, "s", 2) << " | " << spread({life.peakMB}, "MB", 0) << " | " << loadAverage()
          << " |" << Qt::endl;
}

// The export's rows; afterwards the exported folder (product.csv and its
// pictures) is left at target for the import.
void reportExport(const QString& stage, ScaleFolder& folder, const QString& target, int products, int runs) {
    for (const bool cold : {true, false}) {
        std::vector<double> wall, cpu, peak;
        for (int r = 0; r < runs; ++r) {
            QDir(target).removeRecursively();
            if (cold) dropProgramFromPageCache(stage, folder.dir.path());
            const Life life =
                runCli(stage, folder.dir.path(), {QStringLiteral("export"), target, QStringLiteral("--all")});
            if (!life.ok) {
                out() << "export: " << life.failure << Qt::endl;
                continue;
            }
            const qsizetype copied = QDir(target + QStringLiteral("/image")).entryList(QDir::Files).size();
            if (copied != qsizetype(products) * 3) out() << "export: " << copied << " pictures copied" << Qt::endl;
            wall.push_back(life.shownWall);
            cpu.push_back(life.lifeCpu);
            peak.push_back(life.peakMB);
        }
        out() << "| export " << products << " products, 3 pictures each | " << (cold ? "cold" : "warm") << " | "
              << spread(wall, "s", 2) << " | " << spread(cpu, "s", 2) << " | " << spread(peak, "MB", 0) << " | - | "
              << loadAverage() << " |" << Qt::endl;
    }
}

// Copies every file of a folder into another with plain reads and writes,
// one after another; the number copied.
qsizetype copyFiles(const QString& from, const QString& to) {
    QDir().mkpath(to);
    qsizetype copied = 0;
    std::vector<char> buffer(256 * 1024);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        const int in = ::open(QFile::encodeName(from + u'/' + name).constData(), O_RDONLY | O_CLOEXEC);
        const int outFile = ::open(QFile::encodeName(to + u'/' + name).constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = in >= 0 && outFile >= 0;
        for (ssize_t n = 0; ok && (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            ok = ::write(outFile, buffer.data(), size_t(n)) == n;
        if (in >= 0) ::close(in);
        if (outFile >= 0) ::close(outFile);
        copied += ok ? 1 : 0;
    }
    return copied;
}

// The floor of an import: the pictures copied, the products put into a
// fresh product file with one statement in one transaction, one sync of the
// file system; wall seconds, or a negative number when a step failed.
double importFloor(const QString& exported, const QString& sourceProducts, int pictures) {
    QTemporaryDir home;
    if (!test::copyProgramFolder(home.path())) return -1;
    QElapsedTimer clock;
    clock.start();
    if (copyFiles(exported + QStringLiteral("/image"), home.filePath(QStringLiteral("image/test"))) < pictures)
        return -1;
    sqlite3* from = rawOpen(sourceProducts);
    sqlite3* into = rawOpen(home.filePath(QStringLiteral("data/test/product.jpg")));
    QStringList columns;
    sqlite3_stmt* info = rawPrepare(from, QStringLiteral("pragma table_info(prod)"), {});
    while (info && sqlite3_step(info) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        if (name != QLatin1StringView("id")) columns.append(name);
    }
    sqlite3_finalize(info);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    sqlite3_stmt* rows = rawPrepare(from, QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from prod"), {});
    sqlite3_stmt* insert = rawPrepare(into,
                                      QStringLiteral("insert into prod (") + columns.join(u',') +
                                          QStringLiteral(") values (") + marks.join(u',') + u')',
                                      {});
    bool ok = rows && insert && rawExec(into, QStringLiteral("begin"));
    while (ok && sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < int(columns.size()); ++c)
            sqlite3_bind_value(insert, c + 1, sqlite3_column_value(rows, c));
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(insert);
    ok = ok && rawExec(into, QStringLiteral("commit"));
    sqlite3_close(from);
    sqlite3_close(into);
    const int folder = ::open(QFile::encodeName(home.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && folder >= 0 && ::syncfs(folder) == 0;
    if (folder >= 0) ::close(folder);
    return ok ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

// velmora-cli import of the exported folder into a fresh program folder,
// beside its floor measured right after each run.
void reportImport(const QString& stage, const ScaleFolder& folder, const QString& exported, int products, int runs) {
    const int pictures = products * 3;
    for (const bool cold : {true, false}) {
        std::vector<double> wall, cpu, peak, floor;
        for (int r = 0; r < runs; ++r) {
            QTemporaryDir home;
            if (!test::copyProgramFolder(home.path())) return;
            const qsizetype before = QDir(home.filePath(QStringLiteral("image/test"))).entryList(QDir::Files).size();
            if (cold) dropProgramFromPageCache(stage, exported);
            const Life life = runCli(stage, home.path(),
                                     {QStringLiteral("import"), exported + QStringLiteral("/product.csv")});
            if (!life.ok) {
                out() << "import: " << life.failure << Qt::endl;
                continue;
            }
            const qsizetype copied =
                QDir(home.filePath(QStringLiteral("image/test"))).entryList(QDir::Files).size() - before;
            if (copied != pictures) out() << "import: " << copied << " pictures copied" << Qt::endl;
            wall.push_back(life.shownWall);
            cpu.push_back(life.lifeCpu);
            peak.push_back(life.peakMB);
            if (cold) dropProgramFromPageCache(stage, exported);
            const double limit = importFloor(exported, folder.productFile(), pictures);
            if (limit < 0) out() << "import: the floor's copy or insert failed" << Qt::endl;
            else floor.push_back(limit);
        }
        out() << "| import " << products << " products, 3 pictures each | " << (cold ? "cold" : "warm") << " | "
              << spread(wall, "s", 2) << " | " << spread(cpu, "s", 2) << " | " << spread(peak, "MB", 0) << " | "
              << spread(floor, "s", 2) << " | " << loadAverage() << " |" << Qt::endl;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int runs = 5;
    int exportProducts = 10000;
    int compactionProducts = 0;
    QList<int> sizes;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1StringView("--runs") && i + 1 < arguments.size())
            runs = arguments.at(++i).toInt();
        else if (arguments.at(i) == QLatin1StringView("--export") && i + 1 < arguments.size())
            exportProducts = arguments.at(++i).toInt();
        else if (arguments.at(i) == QLatin1StringView("--compaction") && i + 1 < arguments.size())
            compactionProducts = arguments.at(++i).toInt();
        else
            sizes.append(arguments.at(i).toInt());
    }
    if (sizes.isEmpty()) sizes = {5, 100000, 300000};
    const QString stage = qEnvironmentVariable("VELMORA_STAGE");
    if (!QFileInfo::exists(stage + QStringLiteral("/velmora"))) {
        fprintf(stderr, "set VELMORA_STAGE to the staged program folder\n");
        return 2;
    }
    Display display;
    if (!display.ok()) {
        fprintf(stderr, "needs an X display with a window manager (see the top of bench_process.cpp)\n");
        return 2;
    }
    out() << "load average at the start: " << loadAverage() << Qt::endl;

    out() << "\n| products | cache | start-up to first paint, wall | start-up, processor | close, wall | whole life, processor "
             "| peak memory | load |\n|---|---|---|---|---|---|---|---|"
          << Qt::endl;
    if (!sizes.isEmpty() && sizes != QList<int>{0}) reportFloor(display, stage, runs);
    for (int size : sizes) {
        if (size <= 0) continue; // "0": no start-up rows
        if (size <= 5) {
            QTemporaryDir home;
            if (!test::copyProgramFolder(home.path())) return 2;
            reportVelmoraStarts(display, stage, home.path(), QString::number(size), runs);
            continue;
        }
        ScaleFolder folder;
        QString why;
        if (!folder.fill(size, &why)) {
            out() << size << ": " << why << Qt::endl;
            continue;
        }
        if (!dropGridIndexes(folder.productFile())) out() << size << ": the indexes could not be dropped" << Qt::endl;
        dropProgramFromPageCache(stage, folder.dir.path());
        const Life first = runVelmora(display, stage, folder.dir.path());
        out() << "| " << size << " | first open, indexes made" << (first.progressSeen ? ", progress shown" : ", NO progress seen")
              << " | " << spread({first.shownWall}, "s", 2) << " | " << spread({first.shownCpu}, "s", 2) << " | "
              << spread({first.closeWall}, "s", 2) << " | " << spread({first.lifeCpu}, "s", 2) << " | "
              << spread({first.peakMB}, "MB", 0) << " | " << loadAverage() << " |" << Qt::endl;
        reportVelmoraStarts(display, stage, folder.dir.path(), QString::number(size), runs);
        reportSearch(stage, folder.dir.path(), QString::number(size), runs);
    }

    if (compactionProducts > 0) reportCompactingClose(display, stage, compactionProducts);

    if (exportProducts > 0) {
        out() << "\n| export, import | cache | wall | processor | peak memory | floor: copy + one insert + one sync, "
                 "wall | load |\n|---|---|---|---|---|---|---|"
              << Qt::endl;
        ScaleFolder folder;
        QString why;
        const QString exported = folder.dir.filePath(QStringLiteral("export"));
        if (!folder.fill(exportProducts, &why) || !givePictures(folder, exported)) {
            out() << "export: " << (why.isEmpty() ? QStringLiteral("the pictures could not be made") : why) << Qt::endl;
        } else {
            reportExport(stage, folder, exported, exportProducts, runs);
            reportImport(stage, folder, exported, exportProducts, runs);
        }
    }
    return 0;
}
