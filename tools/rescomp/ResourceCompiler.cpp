// Compiles a resource manifest into a C++ source that registers the bytes of
// every resource with the resource store at start-up.
//
//   tavorin_rescomp MANIFEST OUTPUT.cpp DEPFILE

#include "platform/resources/DialogDescription.h"
#include "platform/resources/Resources.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TEntry
{
    std::string type;
    bool named{false};
    int32_t id{0};
    std::string name;
    std::vector<std::string> alsoNamed; // further names of the same bytes
    std::vector<uint8_t> bytes;
};

// A C++ string literal's body.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool IsPng(const std::vector<uint8_t>& b)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 8 && std::equal(kSignature, kSignature + 8, b.begin());
}

bool IsTextType(const std::string& t) { return t == "SSTR" || t == "SALR" || t == "SMNU" || t == "SHLP"; }

std::string Directory(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: tavorin_rescomp MANIFEST OUTPUT.cpp DEPFILE\n";
        return 2;
    }
    const std::string manifest = argv[1], output = argv[2], depfile = argv[3];
    std::ifstream in(manifest);
    if (!in) {
        std::cerr << manifest << ": cannot be read\n";
        return 1;
    }
    std::vector<TEntry> entries;
    std::vector<std::string> inputs{manifest};
    std::set<std::string> seen;
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        std::cerr << manifest << ":" << lineNumber << ": " << what << "\n";
        return 1;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> std::quoted(s);)
            w.push_back(s);
        if (w.empty() || w[0][0] == '#' || w[0].rfind("//", 0) == 0)
            continue;
        if (w.size() < 3)
            return fail("TYPE ID FILE [options]");
        TEntry e;
        // Options: "hotspot X Y" (cursors); "name TEXT", also found under that name (a name with
        // blanks in double quotes).
        long hotspotX = 0, hotspotY = 0;
        bool hasHotspot = false;
        for (size_t i = 3; i < w.size();) {
            if (w[i] == "hotspot" && i + 2 < w.size()) {
                try {
                    hotspotX = std::stol(w[i + 1]);
                    hotspotY = std::stol(w[i + 2]);
                } catch (const std::exception&) {
                    return fail("hotspot X Y");
                }
                hasHotspot = true;
                i += 3;
            } else if (w[i] == "name" && i + 1 < w.size() && !w[i + 1].empty()) {
                if (!seen.insert(w[0] + "/" + w[i + 1]).second)
                    return fail("listed twice: " + w[0] + " " + w[i + 1]);
                e.alsoNamed.push_back(w[i + 1]);
                i += 2;
            } else {
                return fail("unexpected options");
            }
        }
        e.type = w[0];
        if (e.type.size() != 4)
            return fail("a type has four characters");
        try {
            size_t used = 0;
            const long id = std::stol(w[1], &used);
            if (used != w[1].size() || id < -32768 || id > 32767)
                throw std::invalid_argument("");
            e.id = int32_t(id);
        } catch (const std::exception&) {
            e.named = true;
            e.name = w[1];
        }
        if (!seen.insert(e.type + "/" + w[1]).second)
            return fail("listed twice: " + e.type + " " + w[1]);
        const std::string path = w[2][0] == '/' ? w[2] : Directory(manifest) + "/" + w[2];
        inputs.push_back(path);
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, bytes))
            return fail(path + ": cannot be read");
        if (IsTextType(e.type)) {
            std::vector<NSResources::TTextEntry> list;
            std::string why;
            if (!NSResources::ParseTextList(bytes.data(), bytes.size(), list, &why))
                return fail(path + ": " + why);
            e.bytes = std::move(bytes);
        } else if (e.type == "DLOG") {
            NSResources::TDialogTemplate dialog;
            std::string why;
            if (!NSResources::CompileDialogDescription(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), dialog, &why))
                return fail(path + ": " + why);
            e.bytes = NSResources::WriteDialogTemplate(dialog);
        } else if (e.type == "PNGF" || e.type == "ICON" || e.type == "CURS") {
            if (!IsPng(bytes))
                return fail(path + ": not a PNG file");
            if (e.type == "CURS") {
                const long x = hotspotX, y = hotspotY;
                if (x < 0 || y < 0 || x > 65535 || y > 65535)
                    return fail("hot spot out of range");
                e.bytes = {uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)};
                e.bytes.insert(e.bytes.end(), bytes.begin(), bytes.end());
            } else {
                e.bytes = std::move(bytes);
            }
        } else {
            e.bytes = std::move(bytes);
        }
        if (e.type != "CURS" && hasHotspot)
            return fail("a hot spot is for cursors");
        entries.push_back(std::move(e));
    }

    std::ostringstream cpp;
    cpp << "// Generated by tavorin_rescomp from " << manifest << "; do not edit.\n";
    cpp << "#include \"platform/resources/Resources.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        cpp << "const uint8_t kData" << i << "[] = {";
        const auto& b = entries[i].bytes;
        for (size_t k = 0; k < b.size(); ++k)
            cpp << (k % 24 == 0 ? "\n\t" : " ") << unsigned(b[k]) << ",";
        if (b.empty())
            cpp << "0";
        cpp << "\n};\n";
    }
    cpp << "\nconst NSResources::TResource kResources[] = {\n";
    size_t count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TEntry& e = entries[i];
        cpp << "\t{ \"" << e.type << "\", " << e.id << ", ";
        if (e.named)
            cpp << "\"" << Escaped(e.name) << "\"";
        else
            cpp << "nullptr";
        cpp << ", kData" << i << ", " << e.bytes.size() << " },\n";
        ++count;
        for (const std::string& name : e.alsoNamed) {
            cpp << "\t{ \"" << e.type << "\", 0, \"" << Escaped(name) << "\", kData" << i << ", " << e.bytes.size()
                << " },\n";
            ++count;
        }
    }
    if (entries.empty())
        cpp << "\t{ \"\", 0, nullptr, nullptr, 0 },\n";
    cpp << "};\n\nconst NSResources::TResourceBundle kBundle { kResources, " << count << " };\n";
    cpp << "[[maybe_unused]] const bool kRegistered = NSResources::RegisterBundle(&kBundle);\n\n} // namespace\n";

    // Rewrite only what changed, so that nothing rebuilds without need.
    std::vector<uint8_t> old;
    const std::string text = cpp.str();
    if (!ReadFile(output, old) || std::string(old.begin(), old.end()) != text) {
        std::ofstream out(output, std::ios::binary);
        out << text;
        if (!out)
            return fail(output + ": cannot be written");
    }
    std::ofstream dep(depfile);
    dep << output << ":";
    for (const std::string& p : inputs)
        dep << " \\\n  " << p;
    dep << "\n";
    return dep ? 0 : 1;
}
