#pragma once
// The page's selected objects in the order they were selected, each once. Objects that were
// destroyed or deselected behind the editor's back drop out when the list is read.
#include <QPointer>
#include <QRect>

#include <unordered_set>
#include <vector>

class TPanelObject;

class TSelection {
public:
    std::vector<TPanelObject*> objects() const;
    bool contains(const TPanelObject* object) const;
    bool empty() const { return objects().empty(); }
    std::size_t size() const { return objects().size(); }

    // Each sends the object its select or deselect message.
    void add(TPanelObject* object);
    void remove(TPanelObject* object);
    void toggle(TPanelObject* object);
    void clear();

    // Union of the selected rectangles in page coordinates; empty without a selection.
    QRect unitedPageRect() const;

private:
    std::vector<QPointer<TPanelObject>> objects_;
    // The objects ever added and not removed since; only compared, never followed.
    std::unordered_set<const TPanelObject*> members_;
};
