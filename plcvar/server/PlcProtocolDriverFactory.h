#pragma once
// Maps a protocol code to its driver.
#include <memory>

class CommParam;
class PlcProtocolDriverBase;

class PlcProtocolDriverFactory {
public:
    // The driver for params.protocol, built from the parameters it needs; null for the codes
    // that have no driver.
    static std::unique_ptr<PlcProtocolDriverBase> create(const CommParam& params);
};
