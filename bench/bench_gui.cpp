// Figures of the desktop window with a large SGML statement, on the offscreen
// platform:
//   bench_gui quiet  [COUNT|FILE]   the load without a window (the baseline)
//   bench_gui window [COUNT|FILE]   load into the window, sort, select all, take
//                                   over a pattern, scroll to the end; peak memory
//   bench_gui cycles [COUNT|FILE] N load and undo N times; memory after each
//   bench_gui shots  FILE DIR       screenshots of the window, light and dark
// COUNT (default 1000000) makes a generated statement in the temporary folder.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <system_error>

#include "gui/form_import_loading.h"
#include "gui/form_main.h"
#include "gui/qt_views.h"
#include "gui/row_table_view.h"
#include "statement_generator.h"
#include "ui_form_main.h"
#include "workspace/import_loading.h"
#include "workspace/parsed_file_presenter.h"

namespace {

using namespace ledgerlift;

// Resident memory high-water mark in MB: Linux gives ru_maxrss in kilobytes. It never falls, so
// with a COUNT it also covers the statement text generated earlier in this process.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Resident memory at this moment, which unlike the peak can fall, so runCycles can compare a load
// with its undo. It scans the status file for the VmRSS line; strtod skips the blanks after the
// label and stops at the unit. The result is 0 if no such line is found.
double currentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// The statement and settings this run makes, in a folder of its own that goes
// with the run.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
        // string, and it becomes the path only after the call succeeds.
        std::string pattern = (std::filesystem::temp_directory_path() / "ledgerlift-bench-gui-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("bench_gui: cannot make a scratch folder");
            std::exit(1);
        }
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the folder in its destructor while the other object still used it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Made on the first call, so a quiet run on a given FILE creates no folder. The static is
// destroyed at a normal exit, which removes the folder; leaving through _Exit skips that.
const ScratchFolder& scratch()
{
    static const ScratchFolder folder;
    return folder;
}

// Turns the argument into a path. Digits alone are a count, nothing at all means 1,000,000, and
// anything else is returned as a path: "5000" gives statement-5000.qfx in the scratch folder,
// while "./5000" names an existing file.
std::string statementFile(const std::string& arg)
{
    if (!arg.empty() && !std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return arg;
    const std::size_t count = arg.empty() ? 1000000 : std::strtoull(arg.c_str(), nullptr, 10);
    const auto path = scratch().Path() / ("statement-" + std::to_string(count) + ".qfx");
    const std::string text = bench::GenerateStatement(bench::StatementForm::Sgml, count);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is handed out.
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return path.string();
}

// Wall time of one call in milliseconds. Work that f only queues as events counts only if f also
// runs processEvents.
template <typename F> double timed(F&& f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Finds a column by its header text, so the measurements do not depend on the column order; -1 if
// no header matches.
int column(RowTableView* view, const char* caption)
{
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String(caption))
            return c;
    return -1;
}

// Lies inside the scratch folder and is removed with it. Calling this again is harmless, as
// create_directories accepts a folder that exists.
std::string settingsFolder()
{
    const auto folder = scratch().Path() / "settings";
    std::filesystem::create_directories(folder);
    return folder.string();
}

int runQuiet(const std::string& file)
{
    TParsedFilePresenter& presenter = ParsedFilePresenter();
    const double ms = timed([&] { presenter.ShowFile(file, "", 0); });
    std::printf("quiet load: %zu rows in %.0f ms, peak %.0f MB\n", presenter.ListView().Count(), ms, peakMb());
    return 0;
}

int runWindow(const std::string& file)
{
    Dialogs().testMode = true;
    TfmMain window({}, settingsFolder());
    window.resize(1000, 700);
    window.show();
    // Handles what show() has queued, so that the first layout and paint are not charged to the
    // load.
    QCoreApplication::processEvents();
    RowTableView* view = window.ListView(ActiveSection::Transactions);

    // The longest stretch without event handling during the load.
    QElapsedTimer sinceEvents;
    double longestGap = 0;
    // Each call ends one gap and starts the next: calls at 10, 25 and 70 ms after the start give
    // gaps of 10, 15 and 45, and 45 is kept.
    window.ProgressHost().onEvents = [&] {
        longestGap = std::max(longestGap, static_cast<double>(sinceEvents.nsecsElapsed()) / 1e6);
        sinceEvents.restart();
    };
    sinceEvents.start();
    const double load = timed([&] { window.LoadFiles({file}); });
    // The callback refers to locals of this function and would go on changing longestGap during
    // the later steps.
    window.ProgressHost().onEvents = nullptr;
    std::printf("window load: %d rows in %.0f ms; longest time without events %.0f ms\n", view->model()->rowCount(),
        load, longestGap);

    for (const char* caption : {"Amount", "Payee"}) {
        const int c = column(view, caption);
        const double ms = timed([&] {
            // Raises the header's own click signal, so the sort takes the path of a user's click;
            // handling events inside the timing adds the repaint it causes.
            emit view->horizontalHeader()->sectionClicked(c);
            QCoreApplication::processEvents();
        });
        std::printf("sort by %s: %.0f ms\n", caption, ms);
    }
    // The same sorts without a view attached: what the workspace itself takes.
    {
        TParsedFilePresenter& presenter = ParsedFilePresenter();
        RowList& list = presenter.ListView();
        // The observer is kept to be put back below. While the list has none, no events are
        // handled here, so the view does not paint rows whose new order its model was not told of.
        IRowListObserver* model = dynamic_cast<IRowListObserver*>(view->model());
        list.SetObserver(nullptr);
        for (const char* caption : {"Amount", "Payee"}) {
            const int c = column(view, caption);
            const double ms = timed([&] { presenter.SortBy(list, c, SortDirection::Descending); });
            std::printf("sort by %s in the workspace alone: %.0f ms\n", caption, ms);
        }
        // Attached again before the next sort, so that the model hears of that one and the view
        // catches up with the list.
        list.SetObserver(model);
        const double ms = timed([&] {
            presenter.SortBy(list, column(view, "Row #"), SortDirection::Ascending);
            QCoreApplication::processEvents();
        });
        std::printf("sort back by Row #, with the view: %.0f ms\n", ms);
    }
    // Two clicks, one each way. The label is read from the box after the click, so it is right
    // whatever state the box started in.
    for (int i = 0; i < 2; ++i) {
        const double ms = timed([&] {
            window.Form().ckSelectAll->click();
            QCoreApplication::processEvents();
        });
        std::printf("select all (%s): %.0f ms\n", window.Form().ckSelectAll->isChecked() ? "on" : "off", ms);
    }
    // The pattern is typed on the settings page outside the timing; going back to the grid is the
    // step measured.
    window.Form().pcMain->setCurrentWidget(window.Form().tsSettings);
    window.Form().cbCurrencyFormat->setEditText("0.000;-0.000");
    const double takeOver = timed([&] {
        window.Form().pcMain->setCurrentWidget(window.Form().tsGrid);
        QCoreApplication::processEvents();
    });
    std::printf("pattern taken over (every row refilled): %.0f ms\n", takeOver);
    const double scroll = timed([&] {
        view->scrollToBottom();
        // repaint() paints at once, where update() would only queue the painting and leave it out
        // of the time.
        view->viewport()->repaint();
    });
    std::printf("scroll to the end and paint: %.1f ms\n", scroll);
    const double page = timed([&] {
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        view->viewport()->repaint();
    });
    std::printf("page up and paint: %.1f ms\n", page);
    window.Form().pcMain->setCurrentWidget(window.Form().tsFile);
    const double source = timed([&] {
        window.SourceView()->verticalScrollBar()->setValue(window.SourceView()->verticalScrollBar()->maximum() / 2);
        window.SourceView()->viewport()->repaint();
    });
    std::printf("source tab: jump to the middle and paint: %.1f ms\n", source);
    std::printf("peak memory: %.0f MB\n", peakMb());
    // _Exit does not flush stdio buffers, so without this, output sent to a pipe or file could be
    // lost.
    std::fflush(stdout);
    // The figures are out; freeing a million records is not measured. Only
    // the scratch folder goes.
    std::error_code ignored;
    // _Exit also skips the destructor of the static scratch folder, so it is removed by hand.
    std::filesystem::remove_all(scratch().Path(), ignored);
    std::_Exit(0);
}

// Loads and undoes the same file in one window. If the figure after undo keeps climbing from cycle
// to cycle, memory is being held on to. A count of zero or less prints nothing.
int runCycles(const std::string& file, int cycles)
{
    Dialogs().testMode = true;
    TfmMain window({}, settingsFolder());
    QCoreApplication::processEvents();
    for (int i = 1; i <= cycles; ++i) {
        window.LoadFiles({file});
        const double loaded = currentMb();
        window.UndoLastLoad();
        std::printf("cycle %d: %.0f MB loaded, %.0f MB after undo\n", i, loaded, currentMb());
        // Flushed every time, so finished cycles stay on record if a later one dies.
        std::fflush(stdout);
    }
    return 0;
}

int runShots(const std::string& file, const std::string& folder)
{
    Dialogs().testMode = true;
    std::filesystem::create_directories(folder);
    TfmMain window({}, settingsFolder());
    window.resize(900, 560);
    window.show();
    QCoreApplication::processEvents();
    window.LoadFiles({file});
    const auto shoot = [&](const std::string& name) {
        // Pending layout, style and tab changes are applied before the window is drawn into the
        // picture.
        QCoreApplication::processEvents();
        window.grab().save(QString::fromStdString(folder + "/" + name + ".png"));
    };
    shoot("light-table");
    // Fusion draws with the palette's colours, which native styles may partly ignore. The light
    // picture is taken before this, in the default style.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Button, QColor(53, 53, 56));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    QApplication::setPalette(dark);
    shoot("dark-table");
    window.Form().pcMain->setCurrentWidget(window.Form().tsFile);
    shoot("dark-source");
    window.Form().pcMain->setCurrentWidget(window.Form().tsSettings);
    shoot("dark-settings");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_gui quiet|window|cycles|shots [COUNT|FILE] [N|DIR]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string file = statementFile(argc > 2 ? argv[2] : "");
    // Runs before any QApplication exists, so the baseline carries no cost of the desktop
    // toolkit's start.
    if (mode == "quiet")
        return runQuiet(file);
    // Must come before the QApplication is constructed, since that is when Qt chooses its platform
    // plugin. It replaces any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (mode == "window")
        return runWindow(file);
    if (mode == "cycles")
        return runCycles(file, argc > 3 ? std::atoi(argv[3]) : 10);
    if (mode == "shots")
        return runShots(file, argc > 3 ? argv[3] : "shots");
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
