#pragma once
// Raw PLC values (8, 16 or 32 bits held in a signed 32-bit word) as text in one of fifteen
// formats, the texts that name a format, and typed texts back to raw values. No widgets here.
#include "studio/objects/TNumberFormat.h"

#include <QString>

#include <cstdint>

class TPhysScaling;
class TValueTextCache;

class TValueFormat {
public:
    enum Code : std::uint16_t {
        unsignedInteger = 0,
        signedInteger = 1,
        phys = 2,
        text = 3,
        asciiHighFirst = 4,
        asciiLowFirst = 5,
        floatingPoint = 6,
        hexadecimal = 7,
        string = 8,
        timeOfDay = 9,
        timeOfDayMs = 10,
        unsignedFixed = 11,
        signedFixed = 12,
        unixTime = 13,
        stringReversed = 14,
    };

    struct Value {
        std::int32_t raw = 0;
        bool online = false;  // from a live server in test run
        std::uint16_t format = unsignedInteger;
        TPhysScaling* phys = nullptr;  // its registers follow each PHYS text; none: a new record
        TValueTextCache* cache = nullptr;
        QString textFile;
        QString defaultText;
        TNumberFormat number;
        bool password = false;
        int width = 16;  // 8, 16 or 32
        int maxLength = 256;
        QString currentText;  // what the object shows now (string formats' edit text)
    };

    // A value typed for a variable: what is written (within the width at 8 and 16 bits), or
    // why it is refused, naming what the format accepts in its own notation.
    struct Entry {
        bool accepted = false;
        std::int32_t value = 0;  // raw value, or the bits of a float
        bool isFloat = false;
        QString refusal;
    };

    // The buffer size the kinds allow for a rendered value.
    static int maxLength(int width) { return width == 32 ? 255 : 256; }

    static QString render(const Value& v);
    // What a value entry field starts with.
    static QString editText(const Value& v);
    static QString formatName(std::uint16_t format, int width, const QString& textFile,
                              int stringLength);
    // The typed text of an operator for a variable of the format and width.
    static Entry entry(const QString& typed, std::uint16_t format, int width,
                       const TNumberFormat& number, const TPhysScaling* phys,
                       const QString& textFile, TValueTextCache* cache);
    // What a variable of the format and width takes, as "a whole number from 0 to 65535";
    // empty for the formats that cannot be entered.
    static QString acceptedText(std::uint16_t format, int width, const TNumberFormat& number,
                                const TPhysScaling* phys, const QString& textFile);
    // Whether a whole number fits the unsigned or signed integer format at the width.
    static bool fitsInteger(std::int64_t value, std::uint16_t format, int width);

    // Pieces shared by render and edit text, public for the kinds that show one of them alone.
    static QString floatText(float value, const TNumberFormat& number);
    static QString fixedDecimalText(double x, std::int32_t precision);
    static QString timeOfDayText(std::int32_t ms, bool withMs);
    static QString unixTimeText(std::uint32_t seconds);
    // The user's time format with seconds (QTime::toString pattern).
    static QString defaultTimeFormat();

private:
    static QString composeText(const Value& v, bool forEdit);
};
