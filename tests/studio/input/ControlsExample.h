#pragma once
// The input fields, sliders and bar indicators of the example page examples/controls.vtn.
class TPanelPage;

namespace ControlsExample {

// Channel 0 as the example expects the simulator: Modbus/TCP class 1 on 127.0.0.1:1502.
void setSimulatorChannel(TPanelPage* page);
// Adds the kinds' group to the page, bound to the simulator's holding registers 0 to 5; the
// group takes the top 330 pixels of the page.
void addInputSliderBar(TPanelPage* page);

}  // namespace ControlsExample
