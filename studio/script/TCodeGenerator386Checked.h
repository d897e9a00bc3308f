#pragma once
// The 386 templates as a 32-bit host runs them: identical except that division and remainder
// by -1 are done without IDIV, so -2147483648 / -1 gives -2147483648 (and remainder 0) instead
// of a divide fault. TCodeGenerator386 keeps the exact templates for listings and dumps.
#include "studio/script/TCodeGenerator386.h"

class TCodeGenerator386Checked : public TCodeGenerator386 {
public:
    using TCodeGenerator386::TCodeGenerator386;

    void divide() override;
    void remainder() override;

protected:
    const char* className() const override { return "TCodeGenerator386Checked"; }

private:
    void checkedDivision(bool remainder);
};
