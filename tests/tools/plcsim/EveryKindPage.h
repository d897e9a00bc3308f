#pragma once
// A page that holds every kind that uses a PLC variable on every protocol a test run speaks:
// channel 0 COMLI, 1 Modbus/TCP class 0, 2 Modbus/TCP class 1, 3 Modbus RTU class 1 (unit 2),
// 4 S7 ISO-on-TCP (default datablock 1), each on 127.0.0.1 at port basePort + channel, with
// the areas each protocol offers.
class TPanelPage;

namespace EveryKindPage {

constexpr int basePort = 5106;
constexpr int channels = 5;

void build(TPanelPage* page);

}  // namespace EveryKindPage
