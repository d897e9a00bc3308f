#pragma once
// What the page's own dialogs edit and the page file keeps besides the objects: size, background,
// text defaults, address format, document information, page properties and the eight channels.
// An undo step keeps it from before and after the change. The protection is left out on purpose:
// undoing a protection must not lift it without the password.
#include "studio/document/TCommParams.h"
#include "studio/document/TDocumentInfo.h"
#include "studio/document/TLogFont.h"
#include "studio/document/TPanelProperties.h"

#include <array>
#include <cstdint>
#include <string>

class TPanelPage;

struct TPageSettings {
    int width = 0;
    int height = 0;
    std::string backgroundImage;
    bool backgroundColorEnabled = true;
    std::uint32_t backgroundColor = 0;
    TLogFont defaultFont;
    std::uint32_t defaultTextColor = 0;
    int addressFormat = 0;
    TDocumentInfo documentInfo;
    TPanelProperties properties;
    std::array<TCommParams, 8> channels;

    static TPageSettings of(const TPanelPage& page);
    void applyTo(TPanelPage& page) const;
    bool operator==(const TPageSettings&) const = default;
};
