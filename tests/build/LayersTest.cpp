// The include lines of every source file against the layers of the tree: a file includes its own
// layer and the layers below it, never one above. The build links each library with only the
// libraries below it; this also catches an upward include of a header without code of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A layer: the folders it holds (from the top of the tree, ending in '/') and the layers it sits
// on directly. Layers are listed from the bottom up, and each sits only on layers listed before.
struct Layer {
    std::string name;
    std::vector<std::string> folders;
    std::vector<std::string> on;
};

const std::vector<Layer> houseLayers = {
    {"platform", {"platform/"}, {}},
    {"server interface", {"plcvar/interface/"}, {"platform"}},
    {"server", {"plcvar/"}, {"server interface"}},
    {"script", {"studio/script/"}, {"platform"}},
    {"page model", {"studio/document/", "studio/objects/"}, {"script", "server interface"}},
    {"test run", {"studio/testrun/"}, {"page model"}},
    {"designer", {"studio/designer/"}, {"test run"}},
    {"studio program", {"studio/app/"}, {"designer"}},
    {"panel", {"panel/"}, {"test run"}},
    {"tools", {"tools/"}, {"studio program", "panel", "server"}},
    {"tests and benchmarks", {"tests/", "bench/"}, {"tools"}},
};

// Where a quoted include is looked for after the including file's own folder: the top of the
// tree and the server interface, as the libraries' include paths have them.
const std::vector<std::string> includePaths = {"", "plcvar/interface/"};

class LayerTable {
public:
    // Table faults (a layer on one not listed before it) go to problems.
    LayerTable(std::vector<Layer> layers, std::vector<std::string>& problems) : layers_(std::move(layers))
    {
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            std::set<std::size_t> below;
            const auto listedBefore = layers_.begin() + long(i);
            for (const std::string& name : layers_[i].on) {
                const auto found = std::find_if(layers_.begin(), listedBefore,
                                                [&](const Layer& l) { return l.name == name; });
                if (found == listedBefore) {
                    problems.push_back(layers_[i].name + " sits on " + name + ", which is not listed below it");
                    continue;
                }
                const std::size_t at = std::size_t(found - layers_.begin());
                below.insert(at);
                below.insert(reachable_[at].begin(), reachable_[at].end());
            }
            reachable_.push_back(below);
        }
    }

    // The layer whose folder is the longest start of the path; -1 for none.
    int layerOf(const std::string& path) const
    {
        int best = -1;
        std::size_t bestLength = 0;
        for (std::size_t i = 0; i < layers_.size(); ++i)
            for (const std::string& folder : layers_[i].folders)
                if (path.compare(0, folder.size(), folder) == 0 && folder.size() > bestLength) {
                    best = int(i);
                    bestLength = folder.size();
                }
        return best;
    }

    bool mayInclude(int from, int to) const
    {
        return from == to || reachable_[std::size_t(from)].count(std::size_t(to)) != 0;
    }

    const std::string& name(int layer) const { return layers_[std::size_t(layer)].name; }

private:
    std::vector<Layer> layers_;
    std::vector<std::set<std::size_t>> reachable_;
};

bool isSource(const fs::path& path)
{
    static const std::set<std::string> extensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
    return extensions.count(path.extension().string()) != 0;
}

// Source files below root, as paths from root with '/'; build trees and hidden folders are left out.
std::vector<std::string> sourcesBelow(const fs::path& root)
{
    std::vector<std::string> sources;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.starts_with('.') || (it.depth() == 0 && name == "build"))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && isSource(it->path()))
            sources.push_back(fs::relative(it->path(), root).generic_string());
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

// The file of ours an include names, as a path from root; empty for a system or generated header.
std::string resolve(const fs::path& root, const std::string& includer, const std::string& named)
{
    std::vector<fs::path> candidates = {fs::path(includer).parent_path() / named};
    for (const std::string& path : includePaths)
        candidates.push_back(fs::path(path) / named);
    for (const fs::path& candidate : candidates) {
        const fs::path normal = candidate.lexically_normal();
        if (!normal.empty() && *normal.begin() != ".." && fs::is_regular_file(root / normal))
            return normal.generic_string();
    }
    return {};
}

// Every include that runs up a layer, and every source file outside the layers, as
// "file:line: text"; the table's own faults first.
std::vector<std::string> upwardIncludes(const fs::path& root, const std::vector<Layer>& layers)
{
    std::vector<std::string> problems;
    const LayerTable table(layers, problems);
    static const std::regex includeLine(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    for (const std::string& source : sourcesBelow(root)) {
        const int from = table.layerOf(source);
        if (from < 0) {
            problems.push_back(source + ": in no layer; give its folder a line in the layer table");
            continue;
        }
        std::ifstream in(root / source);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (line.find("include") == std::string::npos || !std::regex_search(line, match, includeLine))
                continue;
            const std::string target = resolve(root, source, match[1].str());
            const int to = target.empty() ? -1 : table.layerOf(target);
            if (to >= 0 && !table.mayInclude(from, to))
                problems.push_back(source + ":" + std::to_string(number) + ": the " + table.name(from) +
                                   " includes " + target + " of the " + table.name(to));
        }
    }
    return problems;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(Layers, NoIncludeOfTheTreeRunsUpALayer)
{
    const char* top = std::getenv("HMIKORVO_TEST_SOURCE_DIR");
    ASSERT_NE(top, nullptr);
    const fs::path root(top);
    const std::vector<std::string> problems = upwardIncludes(root, houseLayers);
    EXPECT_TRUE(problems.empty()) << joined(problems);

    // A table whose folders were renamed would find nothing to check.
    std::vector<std::string> ignored;
    const LayerTable table(houseLayers, ignored);
    std::map<int, int> filesPerLayer;
    for (const std::string& source : sourcesBelow(root))
        ++filesPerLayer[table.layerOf(source)];
    for (std::size_t i = 0; i < houseLayers.size(); ++i)
        EXPECT_GT(filesPerLayer[int(i)], 0) << houseLayers[i].name << " holds no source file";
}

// The checker itself, on small trees of its own.
TEST(Layers, TheCheckerFindsWhatRunsUpAndNothingElse)
{
    const std::vector<Layer> layers = {
        {"base", {"base/"}, {}},
        {"model", {"app/model/"}, {"base"}},
        {"view", {"app/view/"}, {"model"}},
        {"program", {"app/"}, {"view"}},
    };
    struct File {
        const char* path;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"own layer, the one below and one further down",
         {{"base/B.h", ""},
          {"app/model/M.h", "#include \"base/B.h\"\n"},
          {"app/view/V.cpp", "#include \"app/view/V.h\"\n  #  include \"app/model/M.h\"\n#include <base/B.h>\n"},
          {"app/view/V.h", ""}},
         {}},
        {"an include up a layer, by its path from the top",
         {{"app/model/M.cpp", "// the model\n#include <vector>\n#include \"app/view/V.h\"\n"}, {"app/view/V.h", ""}},
         {"app/model/M.cpp:3: the model includes app/view/V.h of the view"}},
        {"up two layers, in angle brackets",
         {{"base/B.cpp", "#include <app/view/V.h>\n"}, {"app/view/V.h", ""}},
         {"base/B.cpp:1: the base includes app/view/V.h of the view"}},
        {"up a layer through the including file's folder",
         {{"app/model/M.cpp", "#include \"../view/V.h\"\n#include \"M.h\"\n"}, {"app/model/M.h", ""},
          {"app/view/V.h", ""}},
         {"app/model/M.cpp:1: the model includes app/view/V.h of the view"}},
        {"the longest folder decides: the program may include the view",
         {{"app/main.cpp", "#include \"app/view/V.h\"\n"}, {"app/view/V.h", ""},
          {"app/view/W.cpp", "#include \"app/main.cpp\"\n"}},
         {"app/view/W.cpp:1: the view includes app/main.cpp of the program"}},
        {"commented out, generated or missing headers are no includes of ours",
         {{"app/model/M.cpp", "// #include \"app/view/V.h\"\n#include \"ui_dialog.h\"\n#include \"app/view/Gone.h\"\n"},
          {"app/view/V.h", ""}},
         {}},
        {"a source file outside every layer",
         {{"tools/T.cpp", ""}},
         {"tools/T.cpp: in no layer; give its folder a line in the layer table"}},
        {"files in build trees and hidden folders are not read",
         {{"build/x/M.cpp", "#include \"app/view/V.h\"\n"}, {".git/M.cpp", ""}, {"app/view/V.h", ""}},
         {}},
    };
    for (const Case& c : cases) {
        const fs::path root = fs::temp_directory_path() / ("layers-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const File& file : c.files) {
            fs::create_directories((root / file.path).parent_path());
            std::ofstream(root / file.path) << file.text;
        }
        EXPECT_EQ(upwardIncludes(root, layers), c.problems) << c.what;
        fs::remove_all(root);
    }

    std::vector<std::string> problems;
    const LayerTable table({{"model", {"model/"}, {"view"}}, {"view", {"view/"}, {}}}, problems);
    EXPECT_EQ(problems, std::vector<std::string>{"model sits on view, which is not listed below it"});
}

}  // namespace
