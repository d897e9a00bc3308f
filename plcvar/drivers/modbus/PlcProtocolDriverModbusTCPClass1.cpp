/*
 * Adds discrete inputs, coils and input registers to the holding registers that the Modbus/TCP
 * base class handles. The area of an access picks the image, an area not handled here goes on to
 * the base class or gives null, and buildPlan hands all four images to the plan builder. The two
 * switches are atomics, so they can be changed while another thread reads them.
 */
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusTCPClass1.h"

#include "plcvar/interface/IDatabaseServer.h"

PlcProtocolDriverModbusTCPClass1::PlcProtocolDriverModbusTCPClass1(int slaveID, bool useWordSwap,
                                                                   bool use32bitReg)
    : PlcProtocolDriverModbusTCP(slaveID, useWordSwap), use32bitReg(use32bitReg) {}

std::string PlcProtocolDriverModbusTCPClass1::protocolName() { return "Modbus/TCP Class 1"; }

bool PlcProtocolDriverModbusTCPClass1::setEnableFC06State(int state) {
    functionCode6.store(state != 0);
    return true;
}

bool PlcProtocolDriverModbusTCPClass1::setAlwaysReadFullBytes(int state) {
    fullBytes.store(state != 0);
    return true;
}

ModbusVariablesManagerInt16* PlcProtocolDriverModbusTCPClass1::registerImages(int area) {
    if (area == PLC_AREA_ANALOG_INPUT)
        return &inputRegisters;
    return PlcProtocolDriverModbusTCP::registerImages(area);
}

ModbusVariablesManagerBoolean* PlcProtocolDriverModbusTCPClass1::booleanImages(int area) {
    if (area == PLC_AREA_INPUT)
        return &discreteInputs;
    if (area == PLC_AREA_OUTPUT)
        return &coils;
    return nullptr;
}

// Needs the constructor's option, a holding area and an address from 0 up to, but not including,
// register32Limit; holding registers from the limit on stay 16 bits wide.
bool PlcProtocolDriverModbusTCPClass1::is32BitRegister(int area, int address) const {
    return use32bitReg && holdingArea(area) && address >= 0 &&
           address < ModbusVariablesPlanBuilder::register32Limit;
}

bool PlcProtocolDriverModbusTCPClass1::useFunctionCode6() const { return functionCode6.load() != 0; }

bool PlcProtocolDriverModbusTCPClass1::readFullBytes() const { return fullBytes.load() != 0; }

void PlcProtocolDriverModbusTCPClass1::buildPlan(ModbusVariablesPlanBuilder& builder,
                                                 bool bytes) {
    // The holding registers enter the plan by one of the two calls, not both, so they are not
    // requested twice.
    if (use32bitReg)
        builder.addRegisters32(holdingRegisters);
    else
        builder.addRegisters(holdingRegisters, ModbusVariablesPlanBuilder::holdingRegisters);
    builder.addBits(discreteInputs, ModbusVariablesPlanBuilder::discreteInputs, bytes);
    builder.addBits(coils, ModbusVariablesPlanBuilder::coils, bytes);
    builder.addRegisters(inputRegisters, ModbusVariablesPlanBuilder::inputRegisters);
}

void PlcProtocolDriverModbusTCPClass1::clearImages() {
    // The base class does not know the three images declared here, so they have to be cleared
    // beside its own.
    PlcProtocolDriverModbusTCP::clearImages();
    discreteInputs.clearAll();
    coils.clearAll();
    inputRegisters.clearAll();
}

void PlcProtocolDriverModbusTCPClass1::clearDeviceValidity(int device) {
    PlcProtocolDriverModbusTCP::clearDeviceValidity(device);
    discreteInputs.clearDeviceValidity(device);
    coils.clearDeviceValidity(device);
    inputRegisters.clearDeviceValidity(device);
}
