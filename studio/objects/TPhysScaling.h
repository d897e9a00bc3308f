#pragma once
// Linear scaling of a raw 16-bit register to a physical value with a unit, and back. Lives
// inside another object's record; stored as an object entry with its own tag.
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QWidget;
class TPanelStream;

class TPhysScaling {
public:
    static constexpr std::uint16_t tag = 315;
    static constexpr std::size_t maxUnit = 7;

    bool twosComplement = false;
    std::uint8_t reserved = 1;
    std::int16_t minimum = 0;
    std::int16_t maximum = 100;
    std::uint16_t decimals = 0;
    std::string unit;
    std::uint32_t reservedWord = 0;
    bool unitOffered = false;  // set by the owner before edit()

    TPhysScaling() = default;
    // Copies the stored fields; the registers start cleared.
    TPhysScaling(const TPhysScaling& other);
    TPhysScaling& operator=(const TPhysScaling& other);

    // The record after the tag. A unit longer than 7 characters is cut to 7.
    void readRecord(TPanelStream& s);
    void writeRecord(TPanelStream& s) const;
    // Object entry: tag 315 and the record, or tag 0 for none. Another tag fails the stream.
    static std::unique_ptr<TPhysScaling> readEntry(TPanelStream& s);
    static void writeEntry(TPanelStream& s, const TPhysScaling* phys);

    // Text of a raw value; remembers the value rounded (R0) and times ten rounded (R1).
    QString render(bool withUnit, std::int32_t raw);
    // The widest text the record produces, for sizing.
    QString sample() const;
    std::int32_t reg(int k) const;
    // A typed physical value back to the raw register value; false when refused.
    bool parse(const QString& text, std::int32_t& raw) const;

    // Opens the PHYS dialog on the record; true on OK.
    bool edit(bool offerUnit, QWidget* parent);

    double physical(std::int32_t raw) const;

private:
    void bounds(double& low, double& high) const;
    std::int32_t r0_ = 0;
    std::int32_t r1_ = 0;
};
