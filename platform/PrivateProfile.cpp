/*
 * Reads and changes INI files through a list of parsed lines. Each call reads the whole file
 * afresh, and a write puts all lines back, so comments and unknown lines survive. Names compare
 * without regard to case, and the first match wins for sections and keys alike. Nothing locks the
 * file between reading and writing, so of two overlapping writers the later one's content stays.
 */
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Returns a view into the caller's characters, which must outlive it.
std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can have,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One line of the file, with what it is: a section header, a key line or anything else.
struct Line {
    // The line as read. writeLines puts out this text and ignores the parsed fields, so a change
    // must replace the whole Line.
    std::string text;
    std::string section;  // header: the name
    std::string key;      // key line: the name
    std::string value;    // key line: the value, trimmed and unquoted
    bool isSection = false;
    bool isKey = false;
};

Line parseLine(std::string text)
{
    Line line;
    const std::string_view t = trim(text);
    if (!t.empty() && t.front() == '[') {
        // Text after the bracket is ignored, and without a closing bracket the rest of the line is
        // the name: "[Main] x" and "[Main" both give Main.
        const auto close = t.find(']');
        line.isSection = true;
        line.section = std::string(trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1)));
    } else if (const auto eq = t.find('='); eq != std::string_view::npos && t.front() != ';') {
        // The first equals sign splits the line, so "a=b=c" is key a with value b=c.
        line.isKey = true;
        line.key = std::string(trim(t.substr(0, eq)));
        std::string_view v = trim(t.substr(eq + 1));
        // One matching pair of quotes is removed. The length check keeps a lone quote from
        // counting as both ends.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        line.value = std::string(v);
    }
    // Moved last, because t is a view into text and was needed until here.
    line.text = std::move(text);
    return line;
}

std::vector<Line> readLines(const char* fileName)
{
    std::vector<Line> lines;
    // A file that cannot be opened gives no lines, just like an empty one, so a first write
    // creates it.
    std::ifstream in(fileName, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back(parseLine(std::move(text)));
    }
    return lines;
}

// Index range [begin, end) of the lines that belong to the section; begin is its header.
bool findSection(const std::vector<Line>& lines, std::string_view section, std::size_t& begin,
                 std::size_t& end)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isSection && sameName(lines[i].section, section)) {
            begin = i;
            end = i + 1;
            while (end < lines.size() && !lines[end].isSection)
                ++end;
            return true;
        }
    }
    return false;
}

// The result points into lines and holds until that vector changes.
const Line* findKey(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    std::size_t begin = 0, end = 0;
    if (!findSection(lines, section, begin, end))
        return nullptr;
    for (std::size_t i = begin + 1; i < end; ++i)
        if (lines[i].isKey && sameName(lines[i].key, key))
            return &lines[i];
    return nullptr;
}

DWORD copyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // One place is kept for the zero: "hello" into a buffer of 4 gives "hel" and returns 3.
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

// A list of names, each zero-terminated, then one more zero; cut to fit like the system does.
DWORD copyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    if (!buffer || size < 2) {
        if (buffer && size == 1)
            buffer[0] = '\0';
        return 0;
    }
    DWORD pos = 0;
    for (const std::string& name : names) {
        for (char c : name) {
            // Keeps room for the name's zero and the final one. With size 6, the names "ab" and
            // "cd" are stored as "ab" and "c", and 5 is returned. The break ends this name only,
            // and its zero is still added below.
            if (pos + 2 >= size)
                break;
            buffer[pos++] = c;
        }
        if (pos + 2 > size)
            break;
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    return pos;
}

bool writeLines(const char* fileName, const std::vector<Line>& lines)
{
    std::string content;
    for (const Line& line : lines) {
        content += line.text;
        content += '\n';
    }
    // Written beside the target and then renamed over it, so a reader finds the old content or the
    // new, not half of it. The process id keeps two processes from sharing a temporary file.
    const std::string temp = std::string(fileName) + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // Buffered data may be written out only on closing, so a full disk can first show here.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), fileName) != 0) {
        // remove may change errno, and the caller should see the first error.
        const int error = errno;
        std::remove(temp.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

// The default stands for a missing key, not for text without digits: "abc" gives 0 and "12ab"
// gives 12. A negative number comes back as its unsigned counterpart, "-5" as 4294967291.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key || !fileName)
        return static_cast<UINT>(defaultValue);
    const std::vector<Line> lines = readLines(fileName);
    const Line* line = findKey(lines, section, key);
    if (!line)
        return static_cast<UINT>(defaultValue);
    const std::string& v = line->value;
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    // Wraps like the 32-bit conversion instead of overflowing.
    UINT result = 0;
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
        result = result * 10u + static_cast<UINT>(v[i] - '0');
    return negative ? 0u - result : result;
}

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName)
{
    // Without a file name the lookup goes on over no lines, so the default or an empty list is
    // returned.
    const std::vector<Line> lines = fileName ? readLines(fileName) : std::vector<Line>{};
    // A null section asks for the section names, and a null key below asks for the key names of
    // one section. Repeated names are listed each time they occur.
    if (!section) {
        std::vector<std::string> names;
        for (const Line& line : lines)
            if (line.isSection)
                names.push_back(line.section);
        return copyList(names, buffer, size);
    }
    if (!key) {
        std::vector<std::string> names;
        std::size_t begin = 0, end = 0;
        if (findSection(lines, section, begin, end))
            for (std::size_t i = begin + 1; i < end; ++i)
                if (lines[i].isKey)
                    names.push_back(lines[i].key);
        return copyList(names, buffer, size);
    }
    if (const Line* line = findKey(lines, section, key))
        return copyOut(line->value, buffer, size);
    return copyOut(std::string(trim(defaultValue ? defaultValue : "")), buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName) {
        errno = EINVAL;
        return FALSE;
    }
    std::vector<Line> lines = readLines(fileName);
    std::size_t begin = 0, end = 0;
    const bool haveSection = findSection(lines, section, begin, end);
    // A null key removes the section: its header and everything up to the next header, comments
    // included.
    if (!key) {
        if (haveSection)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
        return writeLines(fileName, lines) ? TRUE : FALSE;
    }
    const std::string text = std::string(key) + "=" + (value ? value : "");
    if (!haveSection) {
        // A null value means delete, and there is nothing to delete, so this succeeds without
        // touching the file.
        if (!value)
            return TRUE;
        lines.push_back(parseLine("[" + std::string(section) + "]"));
        lines.push_back(parseLine(text));
        return writeLines(fileName, lines) ? TRUE : FALSE;
    }
    // Ends up just after the section's last key line. With the header at 2, keys at 3 and 4 and a
    // blank line at 5, a new key goes in at 5 and the blank line stays below it. Without keys it
    // follows the header.
    std::size_t insertAt = begin + 1;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (!lines[i].isKey)
            continue;
        if (sameName(lines[i].key, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and any spacing
            // or quotes of the old line go.
            if (value)
                lines[i] = parseLine(text);
            else
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return writeLines(fileName, lines) ? TRUE : FALSE;
        }
        insertAt = i + 1;
    }
    if (!value)
        return TRUE;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), parseLine(text));
    return writeLines(fileName, lines) ? TRUE : FALSE;
}
