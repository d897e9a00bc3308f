/*
 * Keeps objects in the order they were selected, while each object's own selected flag decides
 * whether its entry still counts. add(), remove() and clear() change the list first and message
 * the object afterwards; readers filter by the flag, so stale entries do no harm.
 */
#include "studio/designer/TSelection.h"

#include "studio/document/TWindowMessage.h"
#include "studio/objects/TPanelObject.h"

#include <algorithm>

std::vector<TPanelObject*> TSelection::objects() const
{
    std::vector<TPanelObject*> live;
    for (const auto& object : objects_)
        if (object && object->isSelected())
            live.push_back(object.data());
    return live;
}

bool TSelection::contains(const TPanelObject* object) const
{
    return object && object->isSelected() &&
           std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void TSelection::add(TPanelObject* object)
{
    // The selected flag is the membership: objects are selected through this list only.
    if (!object || object->isSelected())
        return;
    // Deselected behind the list's back: its old place goes.
    if (!members_.insert(object).second)
        objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    objects_.emplace_back(object);
    object->sendMessage(TWindowMessage::Select);
}

void TSelection::remove(TPanelObject* object)
{
    if (!object)
        return;
    members_.erase(object);
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    // An object deselected elsewhere has its flag down already and gets no second message.
    if (object->isSelected())
        object->sendMessage(TWindowMessage::Deselect);
}

void TSelection::toggle(TPanelObject* object)
{
    if (contains(object))
        remove(object);
    else
        add(object);
}

void TSelection::clear()
{
    // The copy is taken before the lists are emptied, so code reached from a Deselect message
    // already finds the selection empty.
    const auto live = objects();
    objects_.clear();
    members_.clear();
    for (TPanelObject* object : live)
        object->sendMessage(TWindowMessage::Deselect);
}

QRect TSelection::unitedPageRect() const
{
    QRect united;
    // Uniting with a null QRect gives the other rectangle, so the empty start adds no origin
    // point.
    for (const TPanelObject* object : objects())
        united = united.united(object->pageRect());
    return united;
}
