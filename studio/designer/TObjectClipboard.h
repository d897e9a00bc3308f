#pragma once
// The designer's own object clipboard: snapshots of copied objects, shared by every page of
// the program and kept across page changes.
#include "studio/objects/TObjectSnapshot.h"

#include <memory>
#include <vector>

class TObjectClipboard {
public:
    static TObjectClipboard& instance();

    bool empty() const { return snapshots_.empty(); }
    std::size_t size() const { return snapshots_.size(); }
    void clear() { snapshots_.clear(); }
    void add(std::unique_ptr<TObjectSnapshot> snapshot) { snapshots_.push_back(std::move(snapshot)); }
    const std::vector<std::unique_ptr<TObjectSnapshot>>& snapshots() const { return snapshots_; }

private:
    std::vector<std::unique_ptr<TObjectSnapshot>> snapshots_;
};
