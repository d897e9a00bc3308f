#pragma once
// Registers every panel object kind with the page file's kind registry; the studio and the
// page tools call it once at start-up, before the first page is read.
class TStudioKinds {
public:
    static void registerAll();
};
