#pragma once
// One device's image of a Modbus address range: which addresses are polled, which are known and
// their values. Images are written by the communication thread and read by any thread.
class ModbusVariablesBase {
public:
    ModbusVariablesBase() = default;
    ModbusVariablesBase(const ModbusVariablesBase&) = delete;
    ModbusVariablesBase& operator=(const ModbusVariablesBase&) = delete;
    virtual ~ModbusVariablesBase();

    // Forgets every poll mark and every validity flag.
    virtual void clear() = 0;
};
