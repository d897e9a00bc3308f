#pragma once
// Texts for values from value text files ("larmtext.txt": a decimal number, then the text, per
// line). A file is read on the first lookup that names it and kept unchanged from then on; a
// missing file is kept as a file without entries.
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class TValueTextCache {
public:
    static constexpr int maxEntryText = 255;

    // The first entry for value, cut to maxLength characters; defaultText when there is none.
    QString textForValue(const QString& fileName, std::int32_t value, int maxLength,
                         const QString& defaultText);
    // The first entry whose text equals text exactly.
    std::optional<std::int32_t> valueForText(const QString& fileName, const QString& text);

private:
    using Entries = std::vector<std::pair<std::int32_t, QString>>;
    struct File {
        QString name;
        Entries entries;
    };
    const Entries& entries(const QString& fileName);
    static Entries load(const QString& fileName);

    std::vector<File> files_;
};
