/*
 * Renders a page as line-based text: header and flags, page settings, document information,
 * channels, then the objects. describe walks these parts in a fixed order and collects the lines
 * in one stream. Text fields of the page go through quote, so they stay on one line, and bit
 * fields go through hex at a fixed width. Fields special to an object kind come from the describer
 * registered for it.
 */
#include "studio/document/TPageDump.h"

#include "studio/document/TCommParams.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"

#include <cstdio>
#include <sstream>

namespace {

std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    // The star takes the minimum width from digits: 0x21 with 8 digits gives 0x00000021. A larger
    // value is not cut, and prefix, eight digits and terminator fit the buffer.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string flagNames(std::uint32_t flags)
{
    // The names come out in table order. A set bit that is not listed here adds nothing, which is
    // why describe prints the raw value as well.
    static const std::pair<std::uint32_t, const char*> names[] = {
        {TPanelFile::flagImage, "image"},
        {TPanelFile::flagProtected, "protection"},
        {TPanelFile::flagChannel0, "channel0"},
        {TPanelFile::flagProperties, "properties"},
        {TPanelFile::flagBackground, "background"},
        {TPanelFile::flagDocumentInfo, "docinfo"},
        {TPanelFile::flagInfoDisplay, "infodisplay"},
        {TPanelFile::flagChannels1To7, "channels1-7"},
    };
    std::string out;
    // The space goes in front of every name but the first, so there is none at either end.
    for (const auto& [bit, name] : names)
        if (flags & bit)
            out += (out.empty() ? "" : " ") + std::string(name);
    return out;
}

// Shared by the page and its objects, so both records have the same form.
void window(std::ostream& out, const char* indent, const TWindowRecord& w)
{
    out << indent << "window: status " << w.status << " flags " << hex(w.flags, 2) << " style "
        << hex(w.style, 8) << " exstyle " << hex(w.exStyle, 8) << " param " << hex(w.creationParam, 8)
        << "\n";
}

}  // namespace

// Builds a quoted text of printable ASCII only, so a script with line breaks still takes one line
// of the dump.
std::string TPageDump::quote(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
        // and print with extra digits.
        const auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped too, which keeps a typed backslash and n distinct from a real
        // line break.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            // Always two digits, so byte 0xE9 becomes \xE9; four characters and the terminator
            // fit.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Version and flags come from the caller rather than from the page, while the magic printed is the
// constant, not a value read from a file.
std::string TPageDump::describe(const TPanelPage& page, std::uint16_t version, std::uint32_t flags)
{
    std::ostringstream out;
    out << "header: magic " << hex(TPanelFile::fileMagic, 4) << " version " << hex(version, 4) << "\n";
    out << "flags: " << hex(flags, 8) << " " << flagNames(flags) << "\n";

    out << "page:\n";
    out << "  size: " << page.pageWidth() << " x " << page.pageHeight() << "\n";
    out << "  title: " << quote(page.title()) << "\n";
    window(out, "  ", page.windowAttributes());
    out << "  address format: " << page.addressFormat() << "\n";
    // The colour is printed even when disabled, so a stored but inactive value can still be seen.
    out << "  background colour: " << (page.backgroundColorEnabled() ? "enabled " : "disabled ")
        << hex(page.backgroundColor(), 8) << "\n";
    out << "  background image: " << quote(page.backgroundImage()) << "\n";
    const TLogFont& f = page.defaultFont();
    // The one-byte fields are cast to int because a stream would print them as characters.
    out << "  default font: " << quote(f.faceName) << " height " << f.height << " width " << f.width
        << " escapement " << f.escapement << " orientation " << f.orientation << " weight " << f.weight
        << " italic " << int(f.italic) << " underline " << int(f.underline) << " strikeout "
        << int(f.strikeOut) << " charset " << int(f.charSet) << " precision " << int(f.outPrecision)
        << "/" << int(f.clipPrecision) << " quality " << int(f.quality) << " pitch "
        << hex(f.pitchAndFamily, 2) << "\n";
    out << "  default text colour: " << hex(page.defaultTextColor(), 8) << "\n";
    out << "  reserved:";
    for (const std::uint32_t w : page.reservedWords())
        out << " " << hex(w, 8);
    out << " " << hex(page.reservedWord16(), 4) << "\n";
    out << "  return to start: " << (page.properties().returnToStart ? 1 : 0) << "\n";
    out << "  inactivity time: " << page.properties().inactivityTime << "\n";
    out << "  protected: " << (page.isProtected() ? "yes" : "no") << "\n";

    const TDocumentInfo& info = page.documentInfo();
    out << "document info:\n";
    if (info.timeStampValid) {
        const auto& t = info.timeStamp;
        // Eight 16-bit values have at most 40 digits, so even a nonsensical stamp fits with its
        // separators.
        char stamp[96];
        // Index 2 holds the day of the week, so the date skips from 1 to 3 and the weekday comes
        // last.
        std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u (weekday %u)", t[0], t[1],
                      t[3], t[4], t[5], t[6], t[7], t[2]);
        out << "  time stamp: " << stamp << "\n";
    } else {
        out << "  time stamp: none\n";
    }
    // Pairs each label with a pointer to its text, which avoids copying; the array's order is the
    // order in the dump.
    const std::pair<const char*, const std::string*> texts[] = {
        {"author", &info.author},
        {"organization", &info.organization},
        {"project", &info.project},
        {"version", &info.version},
        {"comment", &info.comment},
        {"original file name", &info.originalFileName},
        {"legal copyright", &info.legalCopyright},
        {"legal trademark", &info.legalTrademark},
    };
    for (const auto& [name, text] : texts)
        out << "  " << name << ": " << quote(*text) << "\n";
    out << "  display flags: " << hex(info.displayFlags, 8) << "\n";

    // Every channel is printed in full, whether specified or not; the mask on the first line tells
    // which values count.
    for (int ch = 0; ch < TPanelPage::channelCount; ++ch) {
        const TCommParams& p = page.commParams(ch);
        out << "channel " << ch << ":\n";
        // Five digits reach the highest mask bit, 0x20000.
        out << "  specified: " << hex(p.specifiedMask, 5) << "\n";
        // The number stands beside the name because an unknown code has no name: 7 prints as 7 and
        // an empty pair of quotes.
        out << "  connection type: " << p.connectionType << " " << quote(TCommParams::connectionTypeName(p.connectionType)) << "\n";
        out << "  ip address: " << quote(p.ipAddress) << "\n";
        out << "  port: " << p.portNumber << "\n";
        out << "  mac address: " << quote(p.macAddress) << "\n";
        // A bool prints as 0 or 1 with the stream's default format.
        out << "  use spp: " << p.useSpp << "\n";
        out << "  keep connection: " << p.keepConnection << "\n";
        out << "  protocol: " << p.protocol << " " << quote(TCommParams::protocolName(p.protocol)) << "\n";
        out << "  device id: " << p.deviceId << "\n";
        out << "  s7 default datablock: " << p.s7DefaultDatablock << "\n";
        out << "  life bit: " << p.lifeBitEnabled << " " << quote(p.lifeBitAddress) << "\n";
        out << "  32-bit registers: " << p.use32BitRegisters << "\n";
        out << "  word swap: " << p.wordSwap << "\n";
        out << "  poll interval: " << p.pollInterval << "\n";
        out << "  s7 rack/slot: " << p.s7Rack << "/" << p.s7Slot << "\n";
    }

    const TKindRegistry& kinds = TKindRegistry::instance();
    out << "objects: " << page.objects().size() << "\n";
    int index = 0;
    // Objects keep the page's order, and the index is the position in that list, counted from 0.
    for (const TPanelObject* o : page.objects()) {
        // An object of an unregistered class is still listed: it gets tag 0 and the common fields,
        // but none of its own.
        const TKindRegistry::Kind* kind = kinds.findObject(*o);
        out << "object " << index++ << ": tag " << (kind ? kind->tag : 0) << " " << quote(o->kindName())
            << " name " << quote(o->name()) << "\n";
        const QRect r = o->pageRect();
        out << "  rect: " << r.x() << "," << r.y() << " " << r.width() << " x " << r.height() << "\n";
        out << "  id: " << o->numericId() << "\n";
        out << "  channel: " << o->channel() << "\n";
        out << "  visible: " << (o->isVisibleFlag() ? 1 : 0) << "\n";
        out << "  locked: " << (o->isLocked() ? 1 : 0) << "\n";
        out << "  creation order: " << o->creationOrder() << "\n";
        out << "  kind byte: " << hex(o->kindByte(), 2) << "\n";
        window(out, "  ", o->windowAttributes());
        out << "  script: " << quote(o->script()) << "\n";
        // The describer is optional, and calling an empty std::function would throw.
        if (kind && kind->describer) {
            TKindRegistry::Fields fields;
            kind->describer(*o, fields);
            // Values go out as the describer gives them, without quote, so a describer must keep
            // line breaks out of them itself.
            for (const auto& [name, value] : fields)
                out << "  " << name << ": " << value << "\n";
        }
    }
    return out.str();
}
