// Editing a page of 1,000 objects.
//
// Part 1, against 50 ms a step: select all, a move by arrow key, undo, copy and paste, save and
// load.
// Part 2, the undo stack, against 10 ms a step: undo and redo of one step of each kind, and 100
// undos in a row; the memory a full stack of 100 steps holds, against 50 MB.
// Part 3, zoom: a drag step at 400 % (the rubber band moved and the view painted), against a
// frame of 16 ms.
// Prints the median time of each step and its share of its target; in parts 2 and 3 the page is
// shown, and the painting that follows a step is given beside it.
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TPageEditor.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/designer/TZoomView.h"
#include "studio/document/TGridSettings.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/text/TTextObject.h"

#include <QApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int objectCount = 1000;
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

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Median of the rounds; prepare runs untimed before each round.
double measure(const std::function<void()>& prepare, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        step();
        QCoreApplication::processEvents();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Resident memory in bytes, after the allocator gave back what it could.
double residentBytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

struct Row {
    std::string name;
    double value;
    double target;
    const char* unit;
    double painted = -1;  // ms the window then took to paint the change, when measured apart
};

bool print(const char* title, const std::vector<Row>& rows)
{
    std::printf("\n%s\n%-34s %10s %10s %10s %10s\n", title, "step", "value", "target", "of target", "painted");
    bool within = true;
    for (const Row& row : rows) {
        std::printf("%-34s %10.2f %10.0f %9.2fx  %-3s", row.name.c_str(), row.value, row.target, row.value / row.target,
                    row.unit);
        if (row.painted >= 0)
            std::printf(" %8.2f ms", row.painted);
        std::printf("\n");
        within = within && row.value <= row.target;
    }
    return within;
}

// The median of a step and of the painting that follows it, measured apart.
struct Timed {
    double step;
    double painted;
};

Timed median(std::vector<Timed> runs)
{
    std::vector<double> steps, paints;
    for (const Timed& t : runs) {
        steps.push_back(t.step);
        paints.push_back(t.painted);
    }
    std::sort(steps.begin(), steps.end());
    std::sort(paints.begin(), paints.end());
    return {steps[steps.size() / 2], paints[paints.size() / 2]};
}

Timed timed(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    const double ms = msSince(start);
    const auto paint = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    return {ms, msSince(paint)};
}

// Part 1.
bool editing(TPanelPage* page, TPageEditor* editor, QWidget& owner, const std::string& file)
{
    std::vector<Row> rows;
    const auto nothing = [] {};
    const auto row = [&](const char* name, double ms) { rows.push_back({name, ms, 50, "ms"}); };
    row("select all", measure([&] { editor->clearSelection(); }, [&] { editor->selectAll(); }));
    row("move by arrow", measure([&] { editor->selectAll(); }, [&] { editor->moveSelection(1, 0); }));
    row("undo (after align)", measure([&] {
        editor->selectAll();
        editor->align(TPageEditor::Left);
    }, [&] { editor->undo(); }));
    row("copy", measure([&] { editor->selectAll(); }, [&] { editor->copy(); }));
    row("paste", measure([&] {
        editor->selectAll();
        editor->copy();
        editor->deleteSelection();
        fill(page);
    }, [&] { editor->paste(); }));
    editor->selectAll();
    editor->deleteSelection();
    fill(page);
    TPanelFile saver;
    row("save", measure(nothing, [&] { saver.save(*page, file, [] { return true; }); }));
    std::unique_ptr<TPanelPage> loaded;
    row("load", measure([&] { loaded.reset(); }, [&] {
        TPanelFile reader;
        loaded.reset(reader.load(file, &owner));
    }));
    return print("editing, target 50 ms a step", rows);
}

// Part 2: each kind of step is done once, then undone and redone in turns.
bool undoStack(TPanelPage* page, TPageEditor* editor)
{
    const auto one = [&](int i) { return page->objects()[std::size_t(i)]; };
    const struct {
        const char* name;
        std::function<void()> edit;
    } steps[] = {
        {"move one object", [&] { editor->select(one(10)); editor->moveSelection(1, 0); }},
        {"align 1,000 objects", [&] { editor->selectAll(); editor->align(TPageEditor::Top); }},
        {"bring one to front", [&] { editor->select(one(20)); editor->bringToFront(); }},
        {"rename one (a dialog's OK)", [&] {
             TPanelObject* o = one(30);
             editor->recordEdit(QStringLiteral("Rename"), {o}, [&] { o->setName(o->name() + "x"); });
         }},
        {"delete one", [&] { editor->select(one(40)); editor->deleteSelection(); }},
        {"insert one", [&] { editor->beginInsert(302); editor->pageButtonDown(0, QPoint(500, 500)); }},
        {"delete 1,000", [&] { editor->selectAll(); editor->deleteSelection(); }},
    };
    std::vector<Row> rows;
    for (const auto& step : steps) {
        editor->undoStack().clear();
        step.edit();
        QCoreApplication::processEvents();
        std::vector<Timed> undo, redo;
        for (int r = 0; r < rounds; ++r) {
            undo.push_back(timed([&] { editor->undo(); }));
            redo.push_back(timed([&] { editor->redo(); }));
        }
        editor->undo();
        const Timed u = median(undo), d = median(redo);
        rows.push_back({std::string("undo ") + step.name, u.step, 10, "ms", u.painted});
        rows.push_back({std::string("redo ") + step.name, d.step, 10, "ms", d.painted});
    }

    // 100 steps of the kinds a person makes (one object moved, renamed, restacked, deleted,
    // inserted, and now and then all of them aligned), then undone in a row.
    editor->undoStack().clear();
    const double before = residentBytes();
    for (int i = 0; i < 100; ++i)
        steps[std::size_t(i % 6)].edit();
    const double typical = residentBytes() - before;
    std::vector<Timed> each;
    for (int i = 0; i < 100 && editor->undoStack().canUndo(); ++i)
        each.push_back(timed([&] { editor->undo(); }));
    const auto slowest = [&](auto part) {
        double most = 0;
        for (const Timed& t : each)
            most = std::max(most, part(t));
        return most;
    };
    double all = 0, allPainted = 0;
    for (const Timed& t : each) {
        all += t.step;
        allPainted += t.painted;
    }
    rows.push_back({"100 undos in a row, slowest", slowest([](const Timed& t) { return t.step; }), 10, "ms",
                    slowest([](const Timed& t) { return t.painted; })});
    rows.push_back({"100 undos in a row, all", all, 1000, "ms", allPainted});
    rows.push_back({"stack of 100 such steps", typical / 1e6, 50, "MB"});

    // The worst stack: 100 steps that each record every object (a font for all of them).
    editor->undoStack().clear();
    const double heavyBefore = residentBytes();
    for (int i = 0; i < 100; ++i) {
        editor->selectAll();
        const std::vector<TPanelObject*> all = editor->selected();
        editor->recordEdit(QStringLiteral("Font"), all, [&] {
            for (TPanelObject* o : all)
                o->setScript(std::to_string(i));
        });
    }
    rows.push_back({"stack of 100 steps over 1,000", (residentBytes() - heavyBefore) / 1e6, 50, "MB"});
    editor->undoStack().clear();
    return print("undo stack, target 10 ms a step, 50 MB a stack", rows);
}

// Part 3: a drag of one object at 400 %, each mouse step painted.
bool zoomedDrag()
{
    QTemporaryDir dir;
    TDesignerWindow window({}, dir.filePath("Vireton.ini").toStdString());
    window.resize(1200, 900);
    window.show();
    QCoreApplication::processEvents();
    TPanelPage* page = window.page();
    page->setPageSize(1100, 1300);
    fill(page);
    window.setZoom(400);
    TPageEditor* editor = window.editor();
    TPanelObject* object = page->objects()[0];
    QWidget* viewport = window.zoomView()->viewport();
    editor->objectClicked(object, QPoint(25, 25), false);
    editor->beginMove();
    std::vector<double> steps;
    for (int i = 0; i < 60; ++i) {
        const auto start = std::chrono::steady_clock::now();
        editor->mouseMoved(QPoint(25 + i, 25 + i / 2));
        viewport->repaint();
        steps.push_back(msSince(start));
    }
    editor->buttonUp(0, QPoint(85, 55));
    std::sort(steps.begin(), steps.end());
    return print("zoom, target one frame", {{"drag step at 400 %, median", steps[steps.size() / 2], 16, "ms"},
                                            {"drag step at 400 %, slowest", steps.back(), 16, "ms"}});
}

}  // namespace

int main(int argc, char** argv)
{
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

    std::printf("%d objects, median of %d rounds\n", objectCount, rounds);
    // As this part always ran: the page not shown.
    bool within = editing(page, editor, owner, file);
    // Shown from here on, so the painting after each step is measured too.
    owner.show();
    QCoreApplication::processEvents();
    within = undoStack(page, editor) && within;
    within = zoomedDrag() && within;
    std::printf("\n%s\n", within ? "all steps within target" : "some steps above target");
    TObjectClipboard::instance().clear();
    return 0;
}
