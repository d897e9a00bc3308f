// scriptc: checks an object script as the studio compiles it, and can show its 386 code, the
// compiler's listing, or run the native code against objects with given property values.
#include "studio/script/TCodeGenerator386.h"
#include "studio/script/TKeywordTable.h"
#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptSandbox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const usage =
    "usage: scriptc [--objects NAME,NAME...] [--hex] [--listing]\n"
    "               [--run [--set NAME.PROPERTY=VALUE]... [--cycles N]] FILE|-\n"
    "       scriptc --help | --version\n"
    "Compiles an object script as the studio does; prints the error and exits 1 when it fails.\n"
    "Statements begin with $; text outside them is comment.\n"
    "  --objects  the objects of the page, the script's own object first\n"
    "  --hex      print the 386 code bytes\n"
    "  --listing  print the code generator's listing and dump\n"
    "  --run      run the native code; reads answer the --set values (0 when unset), every\n"
    "             write is printed as NAME.PROPERTY=VALUE and is seen by later reads\n"
    "  --set      one property value; repeat for more\n"
    "  --cycles   how many times to run (default 1)\n";

// A --set argument after checking: code is the keyword table's symbol for the property, the form
// in which the sandbox takes it.
struct Setting {
    std::string object;
    int code;
    std::int32_t value;
};

struct Options {
    std::vector<std::string> objects;
    bool hex = false;
    bool listing = false;
    bool run = false;
    // Kept as raw text, because --objects may follow --set on the command line and the names can
    // be checked only once all arguments are read.
    std::vector<std::string> settings;
    long cycles = 1;
    std::string file;
};

// Returns 2 for wrong usage, so that callers can return its result directly; 1 is left for scripts
// that don't compile.
int fail(const std::string& message)
{
    std::cerr << "scriptc: " << message << " (see scriptc --help)\n";
    return 2;
}

// Always gives at least one name and keeps empty ones, so "A,,B" gives three and B stays third.
// Positions matter, since the objects' positions are the references in the code.
std::vector<std::string> splitNames(const std::string& list)
{
    std::vector<std::string> names;
    std::string::size_type from = 0;
    for (;;) {
        const auto comma = list.find(',', from);
        // Without a further comma the count is huge, and substr cuts it to the rest of the list.
        names.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos)
            return names;
        from = comma + 1;
    }
}

// Takes a whole decimal number within low to high. value is set even when the result is false, so
// use it only after true.
bool parseNumber(const std::string& text, long long low, long long high, long long& value)
{
    // strtoll would read an empty text as 0 and stop at its end, which looks like success.
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // errno catches numbers too large for long long, and the test of end catches leftovers: "12x"
    // stops at the x and is refused.
    return errno == 0 && *end == 0 && value >= low && value <= high;
}

// NAME.PROPERTY=VALUE with a known object and a keyword as property; empty error text on success.
std::string parseSetting(const std::string& text, const TScriptSandbox& sandbox, Setting& setting)
{
    const auto equals = text.find('=');
    // The last dot before the equals sign separates the two names, so in "A.B.X=5" the object is
    // A.B and the property X. Dots in the value don't count.
    const auto dot = text.rfind('.', equals);
    if (equals == std::string::npos || dot == std::string::npos)
        return "--set needs NAME.PROPERTY=VALUE: " + text;
    setting.object = text.substr(0, dot);
    const std::string property = text.substr(dot + 1, equals - dot - 1);
    // A reference of 0 means that the sandbox doesn't know the name.
    if (sandbox.reference(setting.object) == 0)
        return "--set names no object of --objects: " + setting.object;
    const TKeywordTable& keywords = TKeywordTable::instance();
    const TScriptSymbol code = keywords.find(property);
    if (code == symbol_error)
        return "--set names no property: " + property;
    setting.code = code;
    long long value = 0;
    if (!parseNumber(text.substr(equals + 1), INT32_MIN, INT32_MAX, value))
        return "--set needs a 32-bit decimal value: " + text;
    setting.value = static_cast<std::int32_t>(value);
    return {};
}

bool readSource(const std::string& file, std::string& text)
{
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return !std::cin.bad();
    }
    // Binary mode leaves the line ends as they are in the file.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The studio's message box text, with the terminal's line break, after the tool and the file.
void printCompileError(const std::string& file, std::string text)
{
    // Only the first line break is converted; the text is taken by value so that it can be edited
    // here.
    const auto crlf = text.find("\r\n");
    if (crlf != std::string::npos)
        text.replace(crlf, 2, "\n");
    std::cout << "scriptc: " << (file == "-" ? "standard input" : file) << ": " << text << "\n";
}

// Sixteen bytes to a line, with a line break after the last byte: 18 bytes give a line of 16 and
// one of 2. With a size of 0 nothing is printed.
void printHex(const std::uint8_t* code, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        std::printf("%02X%c", code[i], (i % 16 == 15 || i + 1 == size) ? '\n' : ' ');
    }
}

// Returns 0 to go on, or the exit code for main. Arguments are handled from left to right, so a
// wrong one before --help is reported instead of the help.
int parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value matches none of the branches that need one and ends as an
        // unexpected argument. When there is a next argument it is taken as the value, even if it
        // begins with a dash.
        const bool hasValue = i + 1 < argc;
        if (arg == "--objects" && hasValue) {
            options.objects = splitNames(argv[++i]);
        } else if (arg == "--hex") {
            options.hex = true;
        } else if (arg == "--listing") {
            options.listing = true;
        } else if (arg == "--run") {
            options.run = true;
        } else if (arg == "--set" && hasValue) {
            options.settings.emplace_back(argv[++i]);
        } else if (arg == "--cycles" && hasValue) {
            long long cycles = 0;
            // The upper limit fits a 32-bit long, so the cast below loses nothing. A count of 0
            // compiles the script but runs nothing.
            if (!parseNumber(argv[++i], 0, 1000000000, cycles))
                return fail(std::string("--cycles needs a count: ") + argv[i]);
            options.cycles = static_cast<long>(cycles);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "scriptc (HMI Korvo) " << HMIKORVO_VERSION << "\n";
            std::exit(0);
        } else if ((arg == "-" || arg[0] != '-') && options.file.empty()) {
            options.file = arg;
        } else {
            return fail("unexpected argument: " + arg);
        }
    }
    if (options.file.empty())
        return fail("no script file");
    if (!options.run && (!options.settings.empty() || options.cycles != 1))
        return fail("--set and --cycles need --run");
    return 0;
}

} // namespace

// Compiles up to twice: first with its own generator for errors, listing and code bytes, then with
// --run in the sandbox that executes the script. Exit codes are 0 for success, 1 for a script that
// doesn't compile and 2 for wrong usage or an unreadable file.
int main(int argc, char** argv)
{
    Options options;
    if (const int bad = parseOptions(argc, argv, options))
        return bad;
    std::string text;
    if (!readSource(options.file, text)) {
        std::cerr << "scriptc: cannot read " << options.file << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    // Without a page the script's own object is "me", as the guide's examples call it.
    if (options.objects.empty())
        options.objects.push_back("me");
    TScriptSandbox sandbox(options.objects);
    std::vector<Setting> settings;
    // Checked before compiling, so a wrong --set ends the program before any listing or code is
    // printed.
    for (const std::string& s : options.settings) {
        Setting setting;
        const std::string error = parseSetting(s, sandbox, setting);
        if (!error.empty())
            return fail(error);
        settings.push_back(setting);
    }

    // The 386 code as the studio's generator emits it; references are the objects' positions.
    TScriptCompiler compiler(sandbox.context(),
                             std::make_unique<TCodeGenerator386>(options.listing ? &std::cout : nullptr));
    const TScriptToken result = compiler.compile(text.c_str());
    if (result.isError()) {
        printCompileError(options.file, compiler.errorText(options.objects.front(), result));
        return 1;
    }
    // Without a "$" the whole text is comment: most likely the author forgot it.
    const std::string_view source(text.c_str());
    // A blank script gives no warning. The warning goes to the error stream and leaves the exit
    // code alone.
    if (source.find_first_not_of(" \t\r\n") != std::string_view::npos &&
        source.find('$') == std::string_view::npos)
        std::cerr << "scriptc: warning: the script holds text but no statement (statements begin with $)\n";
    // The listing goes through std::cout and the code bytes through printf. Flushing before and
    // after the bytes keeps the output in order.
    std::cout.flush();
    if (options.hex)
        printHex(compiler.code(), compiler.codeSize());
    std::fflush(stdout);

    if (!options.run)
        return 0;

    if (sandbox.compile(text.c_str()).isError()) {
        printCompileError(options.file, sandbox.errorText());
        return 1;
    }
    // Applied once, after the sandbox has compiled and before the first cycle; later cycles don't
    // get the values again.
    for (const Setting& s : settings)
        sandbox.set(s.object, s.code, s.value);
    for (long cycle = 0; cycle < options.cycles; ++cycle) {
        // Without this the writes of earlier cycles would be printed again.
        sandbox.clearWrites();
        sandbox.run();
        for (const TScriptSandbox::Write& w : sandbox.writes())
            std::cout << w.object << '.' << TKeywordTable::name(w.code) << '=' << w.value << '\n';
    }
    return 0;
}
