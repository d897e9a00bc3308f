#pragma once
// The shared fields of the Check box and Radio button in a page file's text dump.
#include "studio/document/TKindRegistry.h"
#include "studio/objects/checkbox/TButtonControlFields.h"

class TButtonControlDump {
public:
    static void describe(const TButtonControlFields& fields, TKindRegistry::Fields& out);
};
