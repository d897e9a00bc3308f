/*
 * Looks up value texts in both directions by scanning a file's entries in line order, so the first
 * of several duplicates wins. Both lookups go through entries(), which loads a file once per name
 * and caches even an empty result, so a file that could not be opened is not tried again.
 */
#include "studio/objects/TValueTextCache.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

QString TValueTextCache::textForValue(const QString& fileName, std::int32_t value, int maxLength,
                                      const QString& defaultText)
{
    for (const auto& [v, text] : entries(fileName))
        if (v == value)
            return text.left(maxLength);
    return defaultText;
}

std::optional<std::int32_t> TValueTextCache::valueForText(const QString& fileName,
                                                          const QString& text)
{
    for (const auto& [v, t] : entries(fileName))
        if (t == text)
            return v;
    return std::nullopt;
}

// The reference lasts only until another file is added, because growth of files_ can move its
// elements.
const TValueTextCache::Entries& TValueTextCache::entries(const QString& fileName)
{
    for (const File& f : files_)
        if (f.name == fileName)
            return f.entries;
    files_.push_back({fileName, load(fileName)});
    return files_.back().entries;
}

TValueTextCache::Entries TValueTextCache::load(const QString& fileName)
{
    Entries entries;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray content = file.readAll();
    // Lines without a number or with one outside 32 bits are skipped; the rest of the file counts.
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const char* start = line.constData();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it, so an old ERANGE would reject good
        // lines.
        errno = 0;
        const long long number = std::strtoll(start, &end, 10);
        if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX)
            continue;
        // "12 Pump on" gives 12 and "Pump on"; the cut comes before the separating space is
        // dropped.
        QByteArray text = line.mid(static_cast<int>(end - start)).left(maxEntryText);
        if (text.startsWith(' '))
            text.remove(0, 1);
        entries.emplace_back(static_cast<std::int32_t>(number), QString::fromLatin1(text));
    }
    return entries;
}
