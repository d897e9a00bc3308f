// Alignment guides: a move or a resize near another object's edge or centre, or the page's,
// snaps onto it while the line shows.
#include "EditorFixture.h"

namespace {

class Guides : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Without the grid a move goes exactly where the mouse takes it, unless a guide takes it.
        grid.show = false;
        target = text(100, 50, 60, 20, "target");
        moving = text(10, 200, 40, 20, "moving");
    }

    // Drags the moving object so that its top-left would land at the point.
    std::pair<std::optional<int>, std::optional<int>> dragTo(QPoint topLeft)
    {
        editor->objectClicked(moving, QPoint(15, 205), false);
        editor->beginMove();
        const QPoint release = QPoint(15, 205) + topLeft - QPoint(10, 200);
        editor->mouseMoved(release);
        const std::pair shown{editor->shownGuideX(), editor->shownGuideY()};
        editor->buttonUp(0, release);
        return shown;
    }

    TTextObject* target = nullptr;
    TTextObject* moving = nullptr;
};

TEST_F(Guides, AMoveNearAnEdgeOrCentreSnapsOntoItWhileTheLineShows)
{
    const struct {
        const char* what;
        QPoint to;
        QPoint landed;
        std::optional<int> guideX;
        std::optional<int> guideY;
    } cases[] = {
        {"left on left", {103, 300}, {100, 300}, 100, std::nullopt},
        {"right on right", {118, 300}, {120, 300}, 160, std::nullopt},
        {"left on right", {164, 300}, {160, 300}, 160, std::nullopt},
        {"centre on the page's centre", {138, 300}, {140, 300}, 160, std::nullopt},
        {"top on bottom, both axes", {103, 68}, {100, 70}, 100, 70},
        {"nothing near", {40, 300}, {40, 300}, std::nullopt, std::nullopt},
        {"six pixels off", {54, 300}, {54, 300}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        moving->setPageRect(QRect(10, 200, 40, 20));
        const auto [x, y] = dragTo(c.to);
        EXPECT_EQ(x, c.guideX);
        EXPECT_EQ(y, c.guideY);
        EXPECT_EQ(moving->pageRect().topLeft(), c.landed);
        EXPECT_EQ(editor->shownGuideX(), std::nullopt) << "the line goes with the release";
    }

    // Turned off, nothing snaps; with the grid on, an axis without a guide goes on the grid.
    editor->setGuidesEnabled(false);
    moving->setPageRect(QRect(10, 200, 40, 20));
    dragTo({103, 300});
    EXPECT_EQ(moving->pageRect().topLeft(), QPoint(103, 300));
    editor->setGuidesEnabled(true);
    grid.show = true;
    moving->setPageRect(QRect(10, 200, 40, 20));
    dragTo({103, 299});
    EXPECT_EQ(moving->pageRect().topLeft(), QPoint(100, 304));
}

TEST_F(Guides, AResizedEdgeSnapsOntoALine)
{
    editor->select(moving);
    editor->handlePressed(4);  // the right edge
    editor->mouseMoved(QPoint(157, 230));
    EXPECT_EQ(editor->shownGuideX(), 160);
    EXPECT_EQ(editor->shownGuideY(), std::nullopt) << "the right edge handle moves no top or bottom";
    editor->buttonUp(0, QPoint(157, 230));
    EXPECT_EQ(moving->pageRect(), QRect(10, 200, 150, 20));
    EXPECT_EQ(editor->shownGuideX(), std::nullopt);
}

}  // namespace
