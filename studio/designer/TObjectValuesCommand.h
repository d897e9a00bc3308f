#pragma once
// A step that changed one value of each of some objects and nothing else: their rectangles
// (move, resize, align, centre, position), their stacking ranks or their locks. The objects are
// kept by their place in the page's list, which every step on the stack leaves as it found it.
// Steps with a merge id (arrow-key moves) merge with the step before when it moved the same
// objects; a burst that ends where it began leaves no step.
#include "studio/designer/TEditCommand.h"
#include "studio/designer/TPageEditor.h"
#include "studio/document/TPanelPage.h"

#include <cstddef>
#include <utility>
#include <vector>

template <class Value>
class TObjectValuesCommand : public TEditCommand {
public:
    using Changes = std::vector<std::pair<TPanelObject*, Value>>;
    using Apply = void (*)(TPanelPage& page, const Changes& changes);

    TObjectValuesCommand(TPageEditor& editor, const QString& name, Apply applyValues,
                         std::vector<std::size_t> indices, std::vector<Value> before,
                         std::vector<Value> after, int mergeId = -1)
        : TEditCommand(editor, name),
          applyValues_(applyValues),
          indices_(std::move(indices)),
          before_(std::move(before)),
          after_(std::move(after)),
          mergeId_(mergeId)
    {
    }

    int id() const override { return mergeId_; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = dynamic_cast<const TObjectValuesCommand*>(other);
        if (!next || next->indices_ != indices_)
            return false;
        after_ = next->after_;
        setObsolete(after_ == before_);
        return true;
    }

protected:
    std::vector<TPanelObject*> apply(bool forward) override
    {
        TPanelPage& page = *editor().page();
        const std::vector<Value>& values = forward ? after_ : before_;
        Changes changes;
        std::vector<TPanelObject*> objects;
        for (std::size_t i = 0; i < indices_.size(); ++i) {
            if (indices_[i] >= page.objects().size())
                continue;
            TPanelObject* object = page.objects()[indices_[i]];
            changes.emplace_back(object, values[i]);
            objects.push_back(object);
        }
        applyValues_(page, changes);
        return objects;
    }

private:
    Apply applyValues_;
    std::vector<std::size_t> indices_;
    std::vector<Value> before_;
    std::vector<Value> after_;
    int mergeId_;
};
