/*
 * Copies a page's settings into a plain value and writes such a value back to a page. The reading
 * and the writing half cover the same fields, so a field added to one belongs in the other too, or
 * undo would not restore it.
 */
#include "studio/designer/TPageSettings.h"

#include "studio/document/TPanelPage.h"

// The channel loops run to channelCount but index this array, so a differing count must stop the
// build.
static_assert(std::tuple_size_v<decltype(TPageSettings::channels)> == TPanelPage::channelCount);

TPageSettings TPageSettings::of(const TPanelPage& page)
{
    TPageSettings s;
    s.width = page.pageWidth();
    s.height = page.pageHeight();
    s.backgroundImage = page.backgroundImage();
    s.backgroundColorEnabled = page.backgroundColorEnabled();
    s.backgroundColor = page.backgroundColor();
    s.defaultFont = page.defaultFont();
    s.defaultTextColor = page.defaultTextColor();
    s.addressFormat = page.addressFormat();
    s.documentInfo = page.documentInfo();
    s.properties = page.properties();
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        s.channels[std::size_t(channel)] = page.commParams(channel);
    return s;
}

void TPageSettings::applyTo(TPanelPage& page) const
{
    // Restoring only a colour, for instance, makes no setPageSize call.
    if (width != page.pageWidth() || height != page.pageHeight())
        page.setPageSize(width, height);
    page.setBackground(backgroundImage, backgroundColorEnabled, backgroundColor);
    page.setDefaultFont(defaultFont);
    page.setDefaultTextColor(defaultTextColor);
    page.setAddressFormat(addressFormat);
    page.setDocumentInfo(documentInfo);
    page.setProperties(properties);
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        page.commParams(channel) = channels[std::size_t(channel)];
}
