// Figures for pages of 100, 1,000 and 10,000 objects (or the counts named): load, save, render, compiling every
// script and one script cycle, with the growth per tenfold objects (linear work grows 10x).
// Each object's script reads one object and writes another, found by name.
#include "studio/designer/TPageRenderer.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/text/TTextObject.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median of rounds; large pages get fewer rounds.
double median(int rounds, const std::function<void()>& work)
{
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i)
        samples.push_back(milliseconds(work));
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

std::string nameOf(int i)
{
    return "o" + std::to_string(i);
}

std::unique_ptr<TPanelPage> buildPage(QWidget* owner, int count)
{
    auto page = std::make_unique<TPanelPage>(owner);
    page->setPageSize(1024, 1024);
    for (int i = 0; i < count; ++i) {
        auto* text = new TTextObject(page.get(), (i % 100) * 10, (i / 100) % 100 * 10);
        text->setName(nameOf(i));
        text->setScript("Level follower.\r\n$ if (" + nameOf((i + 7) % count) + ".intValue > 3) " +
                        nameOf((i + 1) % count) + ".show = 1;\r\n$ intValue = intValue + 1;");
    }
    return page;
}

struct Figures {
    int count;
    double load, save, render, compile, cycle;
};

Figures measure(QWidget* owner, int count, const std::string& folder)
{
    const int rounds = count >= 10000 ? 3 : count > 100 ? 9 : 21;
    const std::string file = folder + "/page" + std::to_string(count) + ".vtn";
    Figures f {count, 0, 0, 0, 0, 0};
    std::unique_ptr<TPanelPage> page = buildPage(owner, count);
    TPanelFile keeper;
    f.save = median(rounds, [&] { keeper.save(*page, file); });
    keeper.close();
    QCoreApplication::sendPostedEvents();
    page.reset();

    // A load is done when what it posted is delivered, as the studio's event loop does at once;
    // tearing a page down with its events still queued costs a search of the queue per object.
    std::vector<double> loads;
    for (int i = 0; i < rounds; ++i) {
        page.reset();
        TPanelFile reader;
        loads.push_back(milliseconds([&] {
            page.reset(reader.load(file, owner));
            QCoreApplication::sendPostedEvents();
        }));
    }
    std::nth_element(loads.begin(), loads.begin() + loads.size() / 2, loads.end());
    f.load = loads[loads.size() / 2];
    if (!page || static_cast<int>(page->objects().size()) != count) {
        std::fprintf(stderr, "bench_page: the page of %d objects did not load\n", count);
        std::exit(1);
    }
    TPageRenderer::Options options;
    options.clientSize = QSize(1024, 768);
    f.render = median(rounds, [&] { TPageRenderer::render(*page, options); });
    f.compile = median(rounds, [&] {
        for (TPanelObject* object : page->objects())
            if (!object->compileScript())
                std::exit(1);
    });
    f.cycle = median(rounds * 3, [&] {
        for (TPanelObject* object : page->objects())
            object->scriptCycle(0, nullptr, 2);
    });
    QCoreApplication::sendPostedEvents();
    page.reset();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TScriptedInteraction quiet;
    TStudioKinds::registerAll();
    QWidget owner;
    owner.resize(1024, 800);
    // Pages load into a shown window, as in the designer (a hidden one skips most of the work).
    owner.show();
    QCoreApplication::processEvents();
    const std::string folder = std::filesystem::temp_directory_path().string() + "/bench_page." +
                               std::to_string(::getpid());
    std::filesystem::create_directories(folder);

    // Other object counts may be named on the command line.
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {100, 1000, 10000};
    std::vector<Figures> rows;
    for (const int count : counts)
        rows.push_back(measure(&owner, count, folder));
    std::filesystem::remove_all(folder);

    std::printf("%-8s %10s %10s %10s %12s %12s   (milliseconds, median)\n", "objects", "load", "save",
                "render", "compile-all", "script cycle");
    for (const Figures& r : rows)
        std::printf("%-8d %10.2f %10.2f %10.2f %12.2f %12.3f\n", r.count, r.load, r.save, r.render,
                    r.compile, r.cycle);
    std::printf("growth from row to row (linear: the ratio of the object counts)\n");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Figures& a = rows[i - 1];
        const Figures& b = rows[i];
        std::printf("%d->%-5d %9.1fx %9.1fx %9.1fx %11.1fx %11.1fx\n", a.count, b.count, b.load / a.load,
                    b.save / a.save, b.render / a.render, b.compile / a.compile, b.cycle / a.cycle);
    }
    return 0;
}
