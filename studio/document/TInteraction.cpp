#include "studio/document/TInteraction.h"

#include "studio/document/TQtInteraction.h"

namespace {

TInteraction* installed = nullptr;

}  // namespace

TInteraction::~TInteraction() = default;

TInteraction& TInteraction::current()
{
    if (installed)
        return *installed;
    static TQtInteraction qt;
    return qt;
}

TInteraction* TInteraction::install(TInteraction* interaction)
{
    TInteraction* previous = installed;
    installed = interaction;
    return previous;
}
