#include "studio/designer/TBalloonWindow.h"
#include "studio/designer/TToolbar.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// An idle toolbar neither asks for button states nor repaints, but follows every change that
// input, its own commands or the clipboard can bring, and keeps its balloon check.
TEST(Toolbar, AsksForStatesOnlyWhenTheyCanChange)
{
    QWidget window;
    window.resize(300, 100);
    auto* bar = new TToolbar(&window);
    bar->setGeometry(0, 0, 300, TToolbar::height);
    auto* other = new QPushButton(QStringLiteral("elsewhere"), &window);
    other->setGeometry(0, 50, 100, 30);
    bar->setItems({{1, 0, QStringLiteral("one"), {}}, {0, 6, {}, {}}, {2, 0, QStringLiteral("two"), {}}});
    int asked = 0;
    bool twoEnabled = false;
    int clicked = 0;
    bar->setEnabledQuery([&](int command) {
        ++asked;
        return command != 2 || twoEnabled;
    });
    QObject::connect(bar, &TToolbar::command, [&](int command) { clicked = command; });
    PaintCounter counter;
    bar->installEventFilter(&counter);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);

    asked = 0;
    counter.paints = 0;
    QTest::qWait(450);
    EXPECT_EQ(asked, 0) << "idle: no state is asked";
    EXPECT_EQ(counter.paints, 0) << "idle: nothing is repainted";

    // A disabled button does nothing; once its state changes through input elsewhere, it works.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(2).center());
    EXPECT_EQ(clicked, 0);
    twoEnabled = true;
    asked = 0;
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000)) << "a changed state is drawn";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(2).center());
    EXPECT_EQ(clicked, 2);

    // The balloon check stays on its 100 ms timer.
    QTest::mouseMove(bar, bar->buttonRect(1).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->balloon()->isVisible(); }, 2000));
}

}  // namespace
