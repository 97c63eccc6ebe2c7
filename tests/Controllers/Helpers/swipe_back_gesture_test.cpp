#include "Controllers/Helpers/swipe_back_gesture.h"

#include <gtest/gtest.h>

TEST(SwipeBackGesture, ClosesOnlyOnSwipesFromTheLeftEdge) {
    struct Case {
        double start, end;
        bool taken, closes;
    } cases[] = {
        {5, 600, true, true},     // from the edge, far enough
        {15, 150, true, false},   // from the edge, too short (30 % of 1000 is 300)
        {400, 1000, false, false} // from the middle of the page
    };
    for (auto c : cases) {
        kl::SwipeBackGesture g;
        EXPECT_EQ(g.press(c.start, 1000), c.taken) << c.start;
        g.move(c.end);
        EXPECT_EQ(g.release(), c.closes) << c.start;
        EXPECT_FALSE(g.active());
    }
}
