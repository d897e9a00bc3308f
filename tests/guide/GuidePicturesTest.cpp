/*
 * Checks the guide against the source tree and the built manual. Example pages are rendered afresh
 * by an external tool and compared pixel by pixel with the committed pictures, leaving out the
 * areas that show the time. Two further tests scan text with regular expressions: picture links in
 * the guide must lead to files, and anchors quoted in the studio's sources must be ids in the
 * manual.
 */
#include "GuideText.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path guideFolder()
{
    return fs::path(guide::sourceDir()) / "docs/guide";
}

// Date and Time objects draw the clock: their rectangles are left out of the comparison.
std::vector<QRect> clockRects(const fs::path& page)
{
    const guide::Outcome dump = guide::run(std::string(KORVO_VTNINFO) + " \"" + page.string() + "\"");
    std::vector<QRect> rects;
    std::istringstream in(dump.output);
    std::string line;
    // Tells whether the latest object line was a clock. A rect line carries no tag of its own, so
    // it belongs to the object line before it.
    bool clock = false;
    const std::regex object(R"(^object \d+: tag (\d+) )");
    const std::regex rect(R"(^  rect: (-?\d+),(-?\d+) (\d+) x (\d+))");
    std::smatch m;
    while (std::getline(in, line)) {
        // Only tags 331 and 332 are masked. For such an object, "  rect: 10,20 30 x 40" gives a
        // rectangle covering x 10 to 39 and y 20 to 59.
        if (std::regex_search(line, m, object))
            clock = m[1] == "331" || m[1] == "332";
        else if (clock && std::regex_search(line, m, rect))
            rects.emplace_back(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]));
    }
    return rects;
}

TEST(GuidePictures, EveryExamplePageHasAPictureThatMatchesWhatTheProgramDraws)
{
    const fs::path examples = fs::path(guide::sourceDir()) / "examples";
    // Its own folder: other builds on the machine render the same pages at the same time.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".vtn")
            continue;
        const std::string stem = entry.path().stem().string();
        const fs::path committed = guideFolder() / "img" / (stem + ".png");
        SCOPED_TRACE(stem);
        // A failed ASSERT ends the whole test at this page, whereas the pixel check further down
        // is an EXPECT and lets the remaining pages be compared.
        ASSERT_TRUE(fs::exists(committed)) << "run scripts/make-guide-pictures";
        const fs::path fresh = fs::path(scratch.path().toStdString()) / (stem + ".png");
        const guide::Outcome render = guide::run(std::string(KORVO_VTNINFO) + " --render \"" +
                                                 entry.path().string() + "\" \"" + fresh.string() + "\"");
        ASSERT_EQ(render.status, 0) << render.output;
        const QImage want(QString::fromStdString(committed.string()));
        const QImage got(QString::fromStdString(fresh.string()));
        // Must come before the pixel loop, which uses the bounds of one image to index both.
        ASSERT_EQ(want.size(), got.size()) << "run scripts/make-guide-pictures";
        const std::vector<QRect> masks = clockRects(entry.path());
        int differing = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                bool masked = false;
                for (const QRect& r : masks)
                    masked = masked || r.contains(x, y);
                // The comparison is exact, with no tolerance: one pixel off by one colour step
                // outside the masks fails the page.
                if (!masked && want.pixel(x, y) != got.pixel(x, y))
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << "pixels differ from the committed picture (the new one is " << fresh.string()
                                << "): run scripts/make-guide-pictures";
        if (differing == 0)
            fs::remove(fresh);
        ++compared;
    }
    // Without this, a folder holding no pages would pass with nothing compared.
    EXPECT_GT(compared, 0);
}

TEST(GuidePictures, EveryPictureTheGuideShowsExists)
{
    // Captures the target of a Markdown link into img: "](img/start.png)" yields "img/start.png",
    // which is then looked up relative to the guide folder.
    const std::regex picture(R"(\]\((img/[^)]+)\))");
    // Collects before judging, so one run reports all missing pictures, and a picture shown twice
    // on the same page is listed once.
    std::set<std::string> missing;
    for (const auto& entry : fs::directory_iterator(guideFolder())) {
        if (entry.path().extension() != ".md")
            continue;
        const std::string text = guide::slurp(entry.path().string());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), picture); it != std::sregex_iterator(); ++it)
            if (!fs::exists(guideFolder() / (*it)[1].str()))
                missing.insert(entry.path().filename().string() + ": " + (*it)[1].str());
    }
    // The lambda builds its list only on failure, since gtest evaluates the streamed message only
    // then.
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string list;
        for (const std::string& m : missing)
            list += m + "\n";
        return list;
    }();
}

}  // namespace

namespace {

// Help buttons open the manual at anchors; each must be a heading of the built page.
TEST(GuideAnchors, EveryAnchorTheStudioOpensIsInTheManual)
{
    const std::string manual = guide::slurp(KORVO_MANUAL);
    // slurp() returns an empty string for a file it cannot open, so this is where a manual that
    // was not built shows up.
    ASSERT_FALSE(manual.empty()) << KORVO_MANUAL;
    std::set<std::string> anchors;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(guide::sourceDir()) / "studio")) {
        if (entry.path().extension() != ".cpp")
            continue;
        const std::string text = guide::slurp(entry.path().string());
        // Every quoted "#anchor" of the studio's sources: Help buttons, menu items and their tables.
        const std::regex call(R"re("#([a-z][a-z0-9_-]*)")re");
        // The quotes are part of the match but not of the capture: "#alarms" in a source yields
        // alarms, while "#12" is passed over because a letter must come first.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
            anchors.insert((*it)[1].str());
    }
    // A lower bound guards against a scan that finds hardly anything and would then prove nothing.
    EXPECT_GE(anchors.size(), 10u);
    // The closing quote is part of the search, so id="alarms" does not satisfy the anchor alarm.
    for (const std::string& id : anchors)
        EXPECT_NE(manual.find("id=\"" + id + "\""), std::string::npos) << "#" << id;
}

}  // namespace
