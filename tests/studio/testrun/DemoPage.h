#pragma once
// The demo page examples/demo.vtn: Text and Numeric variable objects on registers 0 to 2 and an
// LED on coil 0, on channel 0 = Modbus/TCP class 1 at 127.0.0.1 and the port plcsim serves it on.
class TPanelPage;

namespace DemoPage {

constexpr int simulatorPort = 5020;
void build(TPanelPage& page);

}  // namespace DemoPage
