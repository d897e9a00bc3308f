/*
 * Defines the virtual destructor that lets images be destroyed through a base pointer.
 */
#include "plcvar/server/ModbusVariablesBase.h"

ModbusVariablesBase::~ModbusVariablesBase() = default;
