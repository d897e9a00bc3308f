/*
 * Plugs into PlcProtocolDriverModbusTCP by overriding its virtual functions for choosing images,
 * register width, write function and poll plan, and owns the images it adds.
 */
#pragma once
// Modbus/TCP class 1: adds coils, discrete inputs and input registers, single-register and
// single-coil writes, and PLCs whose holding registers below 512 hold 32 bits each.
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusTCP.h"
#include "plcvar/server/ModbusVariablesManagerBoolean.h"

class PlcProtocolDriverModbusTCPClass1 : public PlcProtocolDriverModbusTCP {
public:
    PlcProtocolDriverModbusTCPClass1(int slaveID, bool useWordSwap, bool use32bitReg);

    std::string protocolName() override;
    bool setEnableFC06State(int state) override;
    bool setAlwaysReadFullBytes(int state) override;

protected:
    ModbusVariablesManagerInt16* registerImages(int area) override;
    ModbusVariablesManagerBoolean* booleanImages(int area) override;
    bool is32BitRegister(int area, int address) const override;
    bool useFunctionCode6() const override;
    bool readFullBytes() const override;
    void buildPlan(ModbusVariablesPlanBuilder& builder, bool fullBytes) override;
    void clearImages() override;
    void clearDeviceValidity(int device) override;

    // Fixed at construction, so the plan and the width test in is32BitRegister cannot disagree
    // later.
    const bool use32bitReg;

private:
    ModbusVariablesManagerBoolean discreteInputs;
    ModbusVariablesManagerBoolean coils;
    ModbusVariablesManagerInt16 inputRegisters;
    // Both flags hold only 0 or 1 once set; until then function code 6 is off and full bytes are
    // on.
    std::atomic<int> functionCode6{0};
    std::atomic<int> fullBytes{1};
};
