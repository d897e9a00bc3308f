/*
 * Appends the shared button fields to a dump as name and text pairs, in a fixed order, for the
 * kinds to extend with their own.
 */
#include "studio/objects/checkbox/TButtonControlDump.h"

#include "studio/document/TPageDump.h"

void TButtonControlDump::describe(const TButtonControlFields& f, TKindRegistry::Fields& out)
{
    out.emplace_back("caption", TPageDump::quote(f.caption));
    out.emplace_back("area", std::to_string(f.area));
    out.emplace_back("datablock", std::to_string(f.datablock));
    out.emplace_back("own font", f.ownFont ? "1" : "0");
    // The stored font has no effect without the own font flag, so it is left out.
    if (f.ownFont)
        out.emplace_back("font", TPageDump::quote(f.font.faceName) + " " + std::to_string(f.font.height));
}
