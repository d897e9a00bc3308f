#include "studio/objects/button/TButtonActions.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"

#include <utility>

namespace TButtonActions {

namespace {

DeviceHandler& deviceHandler()
{
    static DeviceHandler handler;
    return handler;
}

// The position is the action code: entry 8, "Toggle flag", belongs to ToggleFlag = 8. A new code
// needs its name at the same place and a higher count.
constexpr const char* names[count] = {
    "None", "Change panel (page)", "Open terminal", "Exit", "Show video", "Set flag (momentary)",
    "Test LED", "Set register", "Toggle flag", "Synchron data transfer", "Activate window",
    "Set SR flag", "Reset SR flag", "Show options menu", "Word AND", "Word OR", "Word XOR",
    "Word AND NOT", "Write Byte"};

struct Colour {
    const char* name;
    int lit[3];
    int dark[3];
};

// The dark shade has 128 for 255 and otherwise half the value rounded down, so Orange 255, 165, 0
// becomes 128, 82, 0.
constexpr Colour colours[colourCount] = {
    {"Blue", {0, 0, 255}, {0, 0, 128}},          {"Red", {255, 0, 0}, {128, 0, 0}},
    {"Yellow", {255, 255, 0}, {128, 128, 0}},    {"Lime", {0, 255, 0}, {0, 128, 0}},
    {"Magenta", {255, 0, 255}, {128, 0, 128}},   {"Cyan", {0, 255, 255}, {0, 128, 128}},
    {"Maroon", {128, 0, 0}, {64, 0, 0}},         {"Green", {0, 128, 0}, {0, 64, 0}},
    {"Navy", {0, 0, 128}, {0, 0, 64}},           {"Olive", {128, 128, 0}, {64, 64, 0}},
    {"Purple", {128, 0, 128}, {64, 0, 64}},      {"Teal", {0, 128, 128}, {0, 64, 64}},
    {"Black", {0, 0, 0}, {0, 0, 0}},             {"Silver", {192, 192, 192}, {96, 96, 96}},
    {"Gray", {128, 128, 128}, {64, 64, 64}},     {"White", {255, 255, 255}, {128, 128, 128}},
    {"Orange", {255, 165, 0}, {128, 82, 0}},     {"Steelblue", {70, 130, 180}, {35, 65, 90}},
};

}  // namespace

const char* name(int code)
{
    return code >= 0 && code < count ? names[code] : "";
}

bool isBitAction(int code)
{
    return code == SetFlagMomentary || code == ToggleFlag || code == SetSrFlag || code == ResetSrFlag;
}

bool isRegisterAction(int code)
{
    // The range test relies on the codes 14 to 18 staying consecutive.
    return code == SetRegister || (code >= WordAnd && code <= WriteByte);
}

bool writesVariable(int code)
{
    return isBitAction(code) || isRegisterAction(code);
}

bool isDeviceAction(int code)
{
    return code == ChangePanel || code == OpenTerminal || code == Exit || code == ShowOptionsMenu;
}

DeviceHandler setDeviceHandler(DeviceHandler handler)
{
    return std::exchange(deviceHandler(), std::move(handler));
}

void performDeviceAction(QWidget* button, const DeviceRequest& request)
{
    if (deviceHandler()) {
        deviceHandler()(button, request);
        return;
    }
    const QString text = QStringLiteral("The action \"%1\" is not available in test mode.")
                             .arg(QString::fromLatin1(name(request.action)));
    TInteraction::current().messageBox(button, text, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONEXCLAMATION);
}

const char* colourName(int index)
{
    return index >= 0 && index < colourCount ? colours[index].name : "";
}

QColor litColour(int index)
{
    // An unset lamp colour, 0xFFFF, also ends here.
    if (index < 0 || index >= colourCount)
        return Qt::black;
    const auto& c = colours[index].lit;
    return QColor(c[0], c[1], c[2]);
}

QColor darkColour(int index)
{
    if (index < 0 || index >= colourCount)
        return Qt::black;
    const auto& c = colours[index].dark;
    return QColor(c[0], c[1], c[2]);
}

}  // namespace TButtonActions
