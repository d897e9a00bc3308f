#pragma once
// The example page examples/controls.vtn: every control kind bound to plcsim's Modbus slave.
class TPanelPage;

namespace ControlsExample {

// The simulator's Modbus/TCP port on 127.0.0.1, as scripts/run-studio starts it.
constexpr int simulatorPort = 5020;

// The whole page: channel 0, the input fields, sliders and bars on the left, the charts, check
// boxes and radio buttons on the right.
void build(TPanelPage* page);

}  // namespace ControlsExample
