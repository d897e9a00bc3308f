#pragma once
// The lines a moved or resized object snaps to: the left edges, centres and right edges (and the
// top edges, middles and bottom edges) of the page and of every object that does not move. A
// value within the threshold of a line goes onto the nearest one.
#include <QRect>

#include <initializer_list>
#include <optional>
#include <vector>

class TPanelObject;
class TPanelPage;

class TAlignmentGuides {
public:
    struct Match {
        int offset = 0;           // what brings the value onto the line
        std::optional<int> line;  // the line, when one is near enough
    };

    // The lines of the page and of its objects but the moving ones.
    void collect(const TPanelPage& page, const std::vector<TPanelObject*>& moving);
    // The nearest line to any of the values, within the threshold (page pixels).
    Match matchX(std::initializer_list<int> values, int threshold) const;
    Match matchY(std::initializer_list<int> values, int threshold) const;

private:
    static Match nearest(const std::vector<int>& lines, std::initializer_list<int> values, int threshold);

    std::vector<int> xs_;
    std::vector<int> ys_;
};
