// Writes the Unicode tables of the Windows text back end (utils/unicode_tables.cpp) from the
// Unicode Character Database files (Debian's unicode-data, /usr/share/unicode):
//   generate_unicode_tables <folder with the data files> <output header>
// Built and run by the build with the host's compiler; needs nothing but the C++ library.
//
// What it takes from each file:
//   UnicodeData.txt           general category (letters L*, decimal digits Nd), simple case mappings
//   SpecialCasing.txt         unconditional full lower- and upper-case mappings
//   CaseFolding.txt           full case folding (status C and F)
//   DerivedCoreProperties.txt Cased and Case_Ignorable (for the final-sigma rule)
//   PropList.txt              White_Space
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

using CodePoints = std::vector<char32_t>;
using Mapping = std::map<char32_t, CodePoints>;
// One flag per code point.
using Property = std::vector<bool>;

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The fields of a data line without its comment; empty for a comment or blank line.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    const std::string data = line.substr(0, line.find('#'));
    if (trim(data).empty()) {
        return fields;
    }
    std::stringstream in(data);
    std::string field;
    while (std::getline(in, field, ';')) {
        fields.push_back(trim(field));
    }
    return fields;
}

char32_t parse_code_point(const std::string& hex) {
    const unsigned long value = std::stoul(hex, nullptr, 16);
    if (value > kMaxCodePoint) {
        throw std::runtime_error("code point out of range: " + hex);
    }
    return static_cast<char32_t>(value);
}

CodePoints parse_code_points(const std::string& text) {
    CodePoints out;
    std::stringstream in(text);
    std::string hex;
    while (in >> hex) {
        out.push_back(parse_code_point(hex));
    }
    return out;
}

// "0041" or "0041..005A".
std::pair<char32_t, char32_t> parse_range(const std::string& text) {
    const auto dots = text.find("..");
    if (dots == std::string::npos) {
        const char32_t c = parse_code_point(text);
        return {c, c};
    }
    return {parse_code_point(text.substr(0, dots)), parse_code_point(text.substr(dots + 2))};
}

class DataFile {
public:
    DataFile(const std::string& folder, const std::string& name) : m_name(name), m_in(folder + "/" + name) {
        if (!m_in) {
            throw std::runtime_error("cannot open " + folder + "/" + name);
        }
    }
    // The next data line's fields; false at the end of the file.
    bool next(std::vector<std::string>& fields) {
        std::string line;
        while (std::getline(m_in, line)) {
            if (m_version.empty() && line.rfind("# " + m_name.substr(0, m_name.size() - 4) + "-", 0) == 0) {
                m_version = line.substr(line.find('-') + 1);
                m_version = m_version.substr(0, m_version.rfind(".txt"));
            }
            fields = fields_of(line);
            if (!fields.empty()) {
                return true;
            }
        }
        return false;
    }
    const std::string& version() const { return m_version; }

private:
    std::string m_name;
    std::ifstream m_in;
    std::string m_version;
};

struct Tables {
    std::string version;
    Property letters = Property(kMaxCodePoint + 1);
    Property digits = Property(kMaxCodePoint + 1);
    Property white_space = Property(kMaxCodePoint + 1);
    Property cased = Property(kMaxCodePoint + 1);
    Property case_ignorable = Property(kMaxCodePoint + 1);
    Mapping fold;
    Mapping lower;
    Mapping upper;
};

void read_unicode_data(const std::string& folder, Tables& tables) {
    DataFile file(folder, "UnicodeData.txt");
    std::vector<std::string> f;
    char32_t range_first = 0;
    while (file.next(f)) {
        if (f.size() < 14) {
            throw std::runtime_error("short line in UnicodeData.txt");
        }
        const char32_t c = parse_code_point(f[0]);
        const std::string& name = f[1];
        const std::string& category = f[2];
        char32_t first = c;
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
            range_first = c;
            continue;
        }
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0) {
            first = range_first;
        }
        for (char32_t x = first; x <= c; ++x) {
            tables.letters[x] = category[0] == 'L';
            tables.digits[x] = category == "Nd";
        }
        // Ranges carry no case mappings.
        if (!f[12].empty()) {
            tables.upper[c] = {parse_code_point(f[12])};
        }
        if (!f[13].empty()) {
            tables.lower[c] = {parse_code_point(f[13])};
        }
    }
}

void read_special_casing(const std::string& folder, Tables& tables) {
    DataFile file(folder, "SpecialCasing.txt");
    std::vector<std::string> f;
    while (file.next(f)) {
        // code; lower; title; upper; [condition list;] — conditional mappings (final sigma,
        // language rules) are left to the code or not used at all.
        if (f.size() >= 5 && !f[4].empty()) {
            continue;
        }
        const char32_t c = parse_code_point(f[0]);
        tables.lower[c] = parse_code_points(f[1]);
        tables.upper[c] = parse_code_points(f[3]);
    }
}

void read_case_folding(const std::string& folder, Tables& tables) {
    DataFile file(folder, "CaseFolding.txt");
    std::vector<std::string> f;
    while (file.next(f)) {
        // C and F together are the full folding; S duplicates C-less simple cases, T is Turkic.
        if (f[1] == "C" || f[1] == "F") {
            tables.fold[parse_code_point(f[0])] = parse_code_points(f[2]);
        }
    }
    tables.version = file.version();
}

void read_property(const std::string& folder, const std::string& file_name, const std::string& property,
                   Property& out) {
    DataFile file(folder, file_name);
    std::vector<std::string> f;
    bool found = false;
    while (file.next(f)) {
        if (f.size() >= 2 && f[1] == property) {
            const auto [first, last] = parse_range(f[0]);
            for (char32_t x = first; x <= last; ++x) {
                out[x] = true;
            }
            found = true;
        }
    }
    if (!found) {
        throw std::runtime_error("no " + property + " in " + file_name);
    }
}

// Drops the identity mappings a simple mapping may name.
void drop_identities(Mapping& mapping) {
    for (auto it = mapping.begin(); it != mapping.end();) {
        it = (it->second.size() == 1 && it->second[0] == it->first) ? mapping.erase(it) : std::next(it);
    }
}

void write_ranges(std::ostream& out, const char* name, const Property& property) {
    out << "inline constexpr Range " << name << "[] = {\n";
    int on_line = 0;
    for (char32_t c = 0; c <= kMaxCodePoint; ++c) {
        if (!property[c]) {
            continue;
        }
        char32_t last = c;
        while (last < kMaxCodePoint && property[last + 1]) {
            ++last;
        }
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "{0x%04X, 0x%04X},", static_cast<unsigned>(c),
                      static_cast<unsigned>(last));
        out << (on_line == 0 ? "    " : " ") << buffer;
        if (++on_line == 5) {
            out << '\n';
            on_line = 0;
        }
        c = last;
    }
    out << (on_line == 0 ? "" : "\n") << "};\n";
}

// Mappings share one pool of code points; each entry names its slice.
void write_mapping(std::ostream& out, const char* name, const Mapping& mapping, CodePoints& pool) {
    out << "inline constexpr Mapping " << name << "[] = {\n";
    int on_line = 0;
    for (const auto& [c, to] : mapping) {
        if (pool.size() + to.size() > 0xFFFF || to.size() > 0xFF) {
            throw std::runtime_error("mapping pool too large");
        }
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "{0x%04X, %zu, %zu},", static_cast<unsigned>(c), pool.size(), to.size());
        pool.insert(pool.end(), to.begin(), to.end());
        out << (on_line == 0 ? "    " : " ") << buffer;
        if (++on_line == 5) {
            out << '\n';
            on_line = 0;
        }
    }
    out << (on_line == 0 ? "" : "\n") << "};\n";
}

void write_header(const std::string& path, const Tables& tables) {
    std::ostringstream out;
    out << "// Generated by tools/unicode/generate_unicode_tables.cpp from the Unicode " << tables.version
        << " data files. Do not edit.\n"
           "#pragma once\n\n"
           "#include <cstdint>\n\n"
           "namespace lumivane::unicode::table_data {\n\n"
           "// Inclusive ranges, sorted, not touching.\n"
           "struct Range {\n    char32_t first;\n    char32_t last;\n};\n"
           "// A code point's mapping: `length` code points of kPool from `offset`.\n"
           "struct Mapping {\n    char32_t code_point;\n    std::uint16_t offset;\n    std::uint8_t length;\n};\n\n"
        << "inline constexpr char kUnicodeVersion[] = \"" << tables.version << "\";\n\n";
    write_ranges(out, "kLetters", tables.letters);
    write_ranges(out, "kDigits", tables.digits);
    write_ranges(out, "kWhiteSpace", tables.white_space);
    write_ranges(out, "kCased", tables.cased);
    write_ranges(out, "kCaseIgnorable", tables.case_ignorable);
    CodePoints pool;
    write_mapping(out, "kFold", tables.fold, pool);
    write_mapping(out, "kLower", tables.lower, pool);
    write_mapping(out, "kUpper", tables.upper, pool);
    out << "inline constexpr char32_t kPool[] = {\n";
    for (std::size_t i = 0; i < pool.size(); ++i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%04X,", static_cast<unsigned>(pool[i]));
        out << (i % 10 == 0 ? "    " : " ") << buffer << (i % 10 == 9 || i + 1 == pool.size() ? "\n" : "");
    }
    out << "};\n\n} // namespace lumivane::unicode::table_data\n";

    // Written whole through a temporary file, so an interrupted build never leaves half a table.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot rename " + temporary + " to " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: generate_unicode_tables <unicode data folder> <output header>\n";
        return 2;
    }
    try {
        const std::string folder = argv[1];
        Tables tables;
        read_unicode_data(folder, tables);
        read_special_casing(folder, tables);
        read_case_folding(folder, tables);
        read_property(folder, "DerivedCoreProperties.txt", "Cased", tables.cased);
        read_property(folder, "DerivedCoreProperties.txt", "Case_Ignorable", tables.case_ignorable);
        read_property(folder, "PropList.txt", "White_Space", tables.white_space);
        drop_identities(tables.lower);
        drop_identities(tables.upper);
        write_header(argv[2], tables);
    } catch (const std::exception& e) {
        std::cerr << "generate_unicode_tables: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
