#pragma once
// The nineteen Button actions and the lamp colour table.
#include <QColor>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace TButtonActions {

enum Code : std::uint16_t {
    None = 0,
    ChangePanel = 1,
    OpenTerminal = 2,
    Exit = 3,
    ShowVideo = 4,
    SetFlagMomentary = 5,
    TestLed = 6,
    SetRegister = 7,
    ToggleFlag = 8,
    SynchronDataTransfer = 9,
    ActivateWindow = 10,
    SetSrFlag = 11,
    ResetSrFlag = 12,
    ShowOptionsMenu = 13,
    WordAnd = 14,
    WordOr = 15,
    WordXor = 16,
    WordAndNot = 17,
    WriteByte = 18,
};
constexpr int count = 19;
constexpr int colourCount = 18;

// The list entry of the action; empty outside 0 to 18.
const char* name(int code);
// Actions on a bit, on a register and value.
bool isBitAction(int code);
bool isRegisterAction(int code);
// Actions that write the Button's variable (and so use its channel and area).
bool writesVariable(int code);

// Change panel, Open terminal, Exit and Show options menu belong to the panel device. A Button
// hands them to the device's handler; without one (the studio's test run) it answers that they
// are not available in test mode.
bool isDeviceAction(int code);
struct DeviceRequest {
    int action = None;
    std::string pageName;    // Change panel: the page file's name without folder and extension
    std::string password;    // empty: the action needs none
    int numberArgument = 0;  // Open terminal: the slave ID
};
using DeviceHandler = std::function<void(QWidget* button, const DeviceRequest& request)>;
// Installs the handler (an empty one restores the test run's answer); gives back the previous.
DeviceHandler setDeviceHandler(DeviceHandler handler);
void performDeviceAction(QWidget* button, const DeviceRequest& request);

const char* colourName(int index);
// Black for both outside 0 to 17.
QColor litColour(int index);
QColor darkColour(int index);

}  // namespace TButtonActions
