// Editing a page of 1,000 objects: select all, a move by arrow key, undo, copy and paste,
// save and load. Prints the median time of each step and its share of the 50 ms target.
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TPageEditor.h"
#include "studio/designer/TStudioKinds.h"
#include "studio/document/TGridSettings.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/text/TTextObject.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int objectCount = 1000;
constexpr double targetMs = 50.0;
constexpr int rounds = 5;

// The objects are created with the page as parent and are not kept here, so each call adds 1,000
// more to what the page already holds. Callers that need exactly 1,000 must delete the old ones
// first.
void fill(TPanelPage* page)
{
    for (int i = 0; i < objectCount; ++i) {
        // A grid of 25 columns and 40 rows. The last object, i = 999, has column 24 and row 39, so
        // it lands at x = 980, y = 1190, still inside the 1100 by 1300 page.
        const int x = 20 + (i % 25) * 40, y = 20 + (i / 25) * 30;
        if (i % 2)
            new TLedObject(page, x, y);
        else
            new TTextObject(page, x, y);
    }
}

// Median of the rounds; prepare runs untimed before each round.
double measure(const std::function<void()>& prepare, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        step();
        // Delivered inside the timed span, so that work the step only posted is charged to it and
        // not to the next round's preparation.
        QCoreApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 5 rounds this is index 2, the middle of the sorted times, so one slow round does not
    // shift the figure.
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform while it is constructed. A value
    // that is already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TStudioKinds::registerAll();
    TScriptedInteraction quiet;
    QTemporaryDir dir;
    const std::string file = dir.filePath("bench.vtn").toStdString();

    QWidget owner;
    owner.resize(1100, 1300);
    auto* page = new TPanelPage(&owner);
    page->setPageSize(1100, 1300);
    TGridSettings grid;
    auto* editor = new TPageEditor(page, grid);
    fill(page);

    struct Row {
        const char* name;
        double ms;
    };
    std::vector<Row> rows;
    const auto nothing = [] {};
    rows.push_back({"select all", measure([&] { editor->clearSelection(); }, [&] { editor->selectAll(); })});
    // Nothing moves the page back between rounds, so the five moves add up.
    rows.push_back({"move by arrow", measure([&] { editor->selectAll(); }, [&] { editor->moveSelection(1, 0); })});
    // Each round needs a fresh change to take back, so the align runs in the untimed preparation.
    rows.push_back({"undo (after align)", measure([&] {
                        editor->selectAll();
                        editor->align(TPageEditor::Left);
                    }, [&] { editor->undo(); })});
    rows.push_back({"copy", measure([&] { editor->selectAll(); }, [&] { editor->copy(); })});
    rows.push_back({"paste", measure([&] {
                        editor->selectAll();
                        editor->copy();
                        editor->deleteSelection();
                        fill(page);
                    }, [&] { editor->paste(); })});
    // Back to 1,000 objects for the file steps.
    editor->selectAll();
    editor->deleteSelection();
    fill(page);
    TPanelFile saver;
    // Must run before the load step, which reads the file written here.
    rows.push_back({"save", measure(nothing, [&] { saver.save(*page, file, [] { return true; }); })});
    std::unique_ptr<TPanelPage> loaded;
    // The page of the round before is destroyed in the preparation; otherwise the reset in the
    // step would add that cost to the load time.
    rows.push_back({"load", measure([&] { loaded.reset(); }, [&] {
                        TPanelFile reader;
                        loaded.reset(reader.load(file, &owner));
                    })});

    std::printf("%d objects, median of %d rounds, target %.0f ms\n", objectCount, rounds, targetMs);
    std::printf("%-20s %10s %10s\n", "step", "ms", "of target");
    bool allWithin = true;
    for (const Row& row : rows) {
        std::printf("%-20s %10.2f %9.2fx\n", row.name, row.ms, row.ms / targetMs);
        // A step of exactly 50 ms still counts as within. The verdict is only printed; the exit
        // code stays 0 either way.
        allWithin = allWithin && row.ms <= targetMs;
    }
    std::printf("%s\n", allWithin ? "all steps within target" : "some steps above target");
    TObjectClipboard::instance().clear();
    return 0;
}
